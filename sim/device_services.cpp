#include "device_services.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace kavri::sim {

namespace {

constexpr int32_t failed = -1;

// Compared as bytes: a record is its fields alone.
static_assert(std::has_unique_object_representations_v<LocalTime>);
bool sameRecord(const LocalTime& a, const LocalTime& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Counts in UTF-16 units with the closing null, so "9:41" needs 5. An empty buffer only asks for
// that size; one that is too short gives 0 and is left untouched.
size_t copyWithNull(std::u16string_view text, std::span<char16_t> buffer) {
    const size_t needed = text.size() + 1;
    if (buffer.empty()) {
        return needed;
    }
    if (buffer.size() < needed) {
        return 0;
    }
    std::copy(text.begin(), text.end(), buffer.begin());
    buffer[text.size()] = u'\0';
    return needed;
}

} // namespace

DeviceLocale::DeviceLocale(VirtualClock& clock) : clock_(clock) {}

// Creation here serves the starting locale only, since setLocale stores a name together with its
// finished formatter. Missing ICU data for that locale throws.
const LocaleFormatter& DeviceLocale::formatter() {
    if (!formatter_) {
        formatter_ = LocaleFormatter::create(name_);
        if (!formatter_) {
            throw std::runtime_error("no ICU data for the locale " + name_);
        }
    }
    return *formatter_;
}

bool DeviceLocale::setLocale(std::string_view bcp47Name) {
    auto formatter = LocaleFormatter::create(bcp47Name);
    if (!formatter) {
        return false;
    }
    formatter_ = std::move(formatter);
    name_ = std::string(bcp47Name);
    for (RecentTexts& recent : formatted_) {
        for (Formatted& text : recent.texts) {
            text.known = false;
        }
    }
    return true;
}

const std::u16string& DeviceLocale::formatted(LocaleText kind, const LocalTime& time) {
    const LocaleFormatter& pictures = formatter();
    RecentTexts& recent = formatted_[static_cast<size_t>(kind)];
    const LocalTime fields = pictures.fieldsRead(kind, time);
    for (const Formatted& known : recent.texts) {
        if (known.known && sameRecord(known.fields, fields)) {
            return known.text;
        }
    }
    Formatted& made = recent.texts[recent.next];
    recent.next = (recent.next + 1) % recent.texts.size();
    made.known = false;
    pictures.text(kind, fields, made.text);
    made.fields = fields;
    made.known = true;
    return made.text;
}

size_t DeviceLocale::formatDate(const LocalTime& time, DateForm form, std::span<char16_t> buffer) {
    const LocaleText kind = form == DateForm::Long ? LocaleText::LongDate : LocaleText::ShortDate;
    return copyWithNull(formatted(kind, time), buffer);
}

size_t DeviceLocale::formatTime(const LocalTime& time, bool withoutSeconds,
                                std::span<char16_t> buffer) {
    const LocaleText kind = withoutSeconds ? LocaleText::TimeWithoutSeconds : LocaleText::Time;
    return copyWithNull(formatted(kind, time), buffer);
}

int32_t DeviceTelephony::initialize(LineAppHandle& lineApp, std::u16string_view,
                                    uint32_t& deviceCount, uint32_t& apiVersion, uint32_t) {
    lineApp = static_cast<LineAppHandle>(nextHandle_++);
    deviceCount = static_cast<uint32_t>(radio.lineNames.size());
    // The version goes both ways: the caller's value comes back capped, so 0x30000 becomes 0x20000
    // while 0x10004 stays.
    apiVersion = std::min<uint32_t>(apiVersion, 0x20000);
    ++connections_;
    return 0;
}

int32_t DeviceTelephony::negotiateApiVersion(LineAppHandle, uint32_t deviceId, uint32_t lowVersion,
                                             uint32_t highVersion, uint32_t& version) {
    // A caller whose lowest version lies above 0x20000 has no version in common with this layer;
    // the output is then left alone.
    if (deviceId >= radio.lineNames.size() || lowVersion > 0x20000) {
        return failed;
    }
    version = std::min<uint32_t>(highVersion, 0x20000);
    return 0;
}

// Writes the fixed header and, if there is room, the line's name with its null directly behind it.
// For "Cellular Line" that is 14 units, so 28 bytes on top of the header.
int32_t DeviceTelephony::deviceCaps(LineAppHandle, uint32_t deviceId, uint32_t, uint32_t,
                                    std::span<uint8_t> caps) {
    if (deviceId >= radio.lineNames.size() || caps.size() < sizeof(LineDevCaps)) {
        return failed;
    }
    const auto& name = radio.lineNames[deviceId];
    LineDevCaps header;
    // The header is copied out and back because a byte span need not be aligned for the struct.
    // Reading it first also keeps the caller's dwTotalSize and the fields not set here.
    std::memcpy(&header, caps.data(), sizeof header);
    const auto nameBytes = static_cast<uint32_t>((name.size() + 1) * sizeof(char16_t));
    header.dwNeededSize = static_cast<uint32_t>(sizeof(LineDevCaps)) + nameBytes;
    header.dwLineNameOffset = sizeof(LineDevCaps);
    header.dwLineNameSize = nameBytes;
    // Both the size the caller declares and the real span must hold the name; the second check
    // keeps the copy inside the buffer.
    const bool fits =
        header.dwTotalSize >= header.dwNeededSize && caps.size() >= header.dwNeededSize;
    if (fits) {
        std::memcpy(caps.data() + sizeof(LineDevCaps), name.c_str(), nameBytes);
        header.dwUsedSize = header.dwNeededSize;
    } else {
        // A short buffer still succeeds: dwNeededSize tells the caller how much to bring next
        // time, and the zero name size says that no name was written.
        header.dwUsedSize = sizeof(LineDevCaps);
        header.dwLineNameSize = 0;
    }
    std::memcpy(caps.data(), &header, sizeof header);
    return 0;
}

int32_t DeviceTelephony::openLine(LineAppHandle, uint32_t deviceId, LineHandle& line, uint32_t,
                                  uint32_t, uint32_t, uint32_t) {
    if (deviceId >= radio.lineNames.size()) {
        return failed;
    }
    // Lines and connections draw from the same counter, so their handles never share a number.
    line = static_cast<LineHandle>(nextHandle_++);
    ++lines_;
    return 0;
}

int32_t DeviceTelephony::negotiateExtVersion(LineAppHandle, uint32_t, uint32_t, uint32_t lowVersion,
                                             uint32_t, uint32_t& extVersion) {
    extVersion = lowVersion;
    return 0;
}

int32_t DeviceTelephony::deviceStatus(LineHandle line, LineDevStatus& status) {
    if (!knownLine(line)) {
        return failed;
    }
    status.dwSignalLevel = radio.signalLevel;
    return 0;
}

int32_t DeviceTelephony::currentOperator(LineHandle line, LineOperator& lineOperator) {
    if (!knownLine(line) || !radio.operatorName) {
        return failed;
    }
    // Zeroed field by field: the record's few stores cost less than a string instruction over
    // the whole of it.
    lineOperator.dwIndex = 0;
    lineOperator.dwValidFields = 0;
    lineOperator.dwStatus = 0;
    const size_t count =
        std::min(radio.operatorName->size(), std::size(lineOperator.lpszLongName) - 1);
    std::fill(std::copy_n(radio.operatorName->begin(), count, lineOperator.lpszLongName),
              std::end(lineOperator.lpszLongName), u'\0');
    std::fill(std::begin(lineOperator.lpszShortName), std::end(lineOperator.lpszShortName), u'\0');
    std::fill(std::begin(lineOperator.lpszNumName), std::end(lineOperator.lpszNumName), u'\0');
    return 0;
}

// Succeeds even for None or a surplus close. The check against zero keeps the unsigned count from
// wrapping round.
int32_t DeviceTelephony::closeLine(LineHandle line) {
    if (line != LineHandle::None && lines_ > 0) {
        --lines_;
    }
    return 0;
}

// Follows the same rule as closeLine and leaves the count of open lines as it is.
int32_t DeviceTelephony::shutdown(LineAppHandle lineApp) {
    if (lineApp != LineAppHandle::None && connections_ > 0) {
        --connections_;
    }
    return 0;
}

int32_t DeviceShell::recognizeGesture(const GestureQuery&) {
    // A plain tap returns at once, without moving the clock.
    if (!stylusHeld) {
        return 0;
    }
    // The recogniser returns once the stylus has been held long enough.
    clock_.advanceBy(holdMilliseconds);
    return gesture::ContextMenu;
}

std::optional<int32_t> DeviceShell::callUiMetrics(int32_t metric, std::span<uint8_t> buffer,
                                                  uint32_t* requiredSize) {
    if (!uiFontPixels) {
        return std::nullopt;
    }
    // A buffer below 4 bytes gets the needed size, if the caller asked for it, and the result 0.
    if (buffer.size() < sizeof(int32_t)) {
        if (requiredSize != nullptr) {
            *requiredSize = sizeof(int32_t);
        }
        return 0;
    }
    // Only metric 2 writes to the buffer; others also return 0 but leave it unchanged.
    if (metric == 2) {
        std::memcpy(buffer.data(), &*uiFontPixels, sizeof(int32_t));
    }
    return 0;
}

// With a task bar of 26 on a screen 320 high, the page starts at 26 and is 294 high.
bool DeviceShell::initDialog(WindowHandle dialog, uint32_t, uint32_t) {
    // A full-screen page sits at the left edge just below the task bar.
    windows_.moveWindow(dialog, 0, taskBarHeight, windows_.screenWidth(),
                        windows_.screenHeight() - taskBarHeight, true);
    return true;
}

bool DeviceShell::fullScreen(WindowHandle, uint32_t flags) {
    // Set afresh by each call: flags without this bit show the bar again.
    taskBarHidden = (flags & 0x02) != 0;
    return true;
}

bool DeviceShell::initCommonControls(uint32_t size, uint32_t classes) {
    if (size != 8) {
        return false;
    }
    // Registration lasts: a later call without the bit does not undo it.
    upDownRegistered = upDownRegistered || (classes & 0x10) != 0;
    return true;
}

} // namespace kavri::sim
