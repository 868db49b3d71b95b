/*
 * Builds the starting texts of the phone, mode, log and call list documents and puts them where
 * loading finds no readable one. firstRunSetup drives the work: it creates the folders, then lets
 * each document try to load its path, and writeDefaultText later chooses the text from that same
 * path, so load has to come before it. The phone document decides whether this is a first start,
 * and the mode documents are only reached when it is. Mode texts come from one table with a column
 * per mode and then receive the notification entries from the registry.
 */
#include "config/default_documents.h"

#include "common/text.h"
#include "config/notification_import.h"

#include <array>

namespace kavri {

namespace {

struct PhoneEntry {
    std::u16string_view key;
    std::u16string_view value;
};

// The order here is the order of the lines in the phone document.
constexpr PhoneEntry phoneEntries[] = {
    {u"DefaultMode", u"3"},    {u"WatchCalendar", u"1"},  {u"WatchPhone", u"1"},
    {u"WatchCellID", u"0"},    {u"SwitchCalendar", u"1"}, {u"SwitchCellID", u"0"},
    {u"SwitchTime", u"1"},     {u"SwitchOption", u"1"},   {u"SwitchMode", u"-1"},
    {u"KavriTodayDPad", u"1"},
};

// The build settings name the digit (KAVRI_DEFAULT_PASSWORD_DIGIT), so no password is built in.
constexpr std::u16string_view passwordDigit = u"" KAVRI_DEFAULT_PASSWORD_DIGIT;
// The digit goes into an entry unescaped, so this check also keeps out a ">" that would end the
// entry early, and an empty setting stops the build.
static_assert(passwordDigit.size() == 1 && passwordDigit[0] >= u'0' && passwordDigit[0] <= u'9',
              "the default password is one decimal digit");

// One setting with its value for modes 1 to 5, where mode m reads values[m - 1]. A row given fewer
// than five values still compiles and leaves the rest empty.
struct ModeRow {
    std::u16string_view key;
    std::array<std::u16string_view, 5> values;
};

constexpr ModeRow modeRows[] = {
    {u"System Volume", {u"1", u"2", u"4", u"5", u"2"}},
    {u"Phone Volume", {u"1", u"2", u"4", u"5", u"2"}},
    {u"Speaker Volume", {u"1", u"2", u"4", u"5", u"3"}},
    {u"All Volume", {u"1", u"1", u"1", u"1", u"1"}},
    {u"Ring Mode", {u"av3w3r", u"v3w3apw3r", u"av0pw3r", u"av0pw3r", u"c50apv3w3c150r"}},
    {u"Ring Tone", {u"mystic ", u"mystic ", u"mystic ", u"mystic ", u"mystic "}},
    {u"Radio State", {u"0", u"1", u"1", u"1", u"1"}},
    {u"BT State", {u"0", u"0", u"0", u"0", u"0"}},
    {u"Headset State", {u"0", u"0", u"0", u"0", u"0"}},
    {u"GPRS State", {u"2", u"2", u"2", u"2", u"2"}},
    {u"Wifi State", {u"2", u"2", u"2", u"2", u"2"}},
    {u"AutoPickUp", {u"0", u"0", u"0", u"0", u"0"}},
    {u"NbRingPickUp", {u"3", u"3", u"3", u"3", u"3"}},
    {u"Sim Code", {u"", u"", u"", u"", u""}},
    {u"Mode Name", {u"Mute", u"Quiet", u"Normal", u"Loud", u"Soft"}},
    {u"Sound", {u"0", u"7", u"7", u"7", u"7"}},
    {u"ProgramToRun", {u"", u"", u"", u"", u""}},
    {u"Brightness", {u"5", u"6", u"7", u"8", u"8"}},
    {u"BatteryTimeout", {u"240", u"240", u"240", u"240", u"240"}},
    {u"BacklightOnTap", {u"1", u"1", u"1", u"1", u"1"}},
    {u"PowerBatt", {u"120", u"120", u"120", u"120", u"120"}},
    {u"PowerAC", {u"300", u"300", u"300", u"300", u"300"}},
    {u"BacklightOnTapAC", {u"1", u"1", u"1", u"1", u"1"}},
    {u"BatteryTimeoutAC", {u"240", u"240", u"240", u"240", u"240"}},
    {u"BatteryTimeoutUncheckedAC", {u"0", u"0", u"0", u"0", u"0"}},
    {u"ACBrightness", {u"5", u"6", u"7", u"8", u"8"}},
    {u"ModeSound", {u"", u"", u"", u"", u""}},
    {u"ScreenState", {u"5", u"5", u"5", u"5", u"5"}},
    {u"PhoneNumber", {u"", u"", u"", u"", u""}},
    {u"BatteryTimeoutUncheckedBatt", {u"0", u"0", u"0", u"0", u"0"}},
    {u"Switch Time", {u"", u"", u"", u"", u""}},
    {u"Calendar Rule", {u"", u"", u"", u"", u""}},
    {u"AcceptUnknownCall", {u"0", u"0", u"0", u"0", u"0"}},
    {u"MuteCall", {u"0", u"0", u"0", u"0", u"0"}},
    {u"BlockAcceptCall", {u"1", u"1", u"1", u"1", u"1"}},
    {u"SpeakerPhone", {u"0", u"0", u"0", u"0", u"0"}},
    {u"PasswordState", {u"2", u"2", u"2", u"2", u"2"}},
    {u"PasswordValue", {passwordDigit, passwordDigit, passwordDigit, passwordDigit, passwordDigit}},
    {u"PasswordTimeout", {u"0", u"0", u"0", u"0", u"0"}},
    {u"EnableVolume", {u"1", u"1", u"1", u"1", u"1"}},
    {u"EnableRing", {u"1", u"1", u"1", u"1", u"1"}},
    {u"EnableNotifs", {u"1", u"1", u"1", u"1", u"1"}},
    {u"EnableRadioBT", {u"1", u"1", u"1", u"1", u"1"}},
    {u"EnableProgrammedSwitches", {u"1", u"1", u"1", u"1", u"1"}},
    {u"Enablesound", {u"1", u"1", u"1", u"1", u"1"}},
    {u"EnableOutlook", {u"1", u"1", u"1", u"1", u"1"}},
    {u"EnableProgramRun", {u"1", u"1", u"1", u"1", u"1"}},
    {u"EnableBckLightBatt", {u"1", u"1", u"1", u"1", u"1"}},
    {u"EnableBckLightAC", {u"1", u"1", u"1", u"1", u"1"}},
    {u"EnablePower", {u"1", u"1", u"1", u"1", u"1"}},
    {u"EnableTransfer", {u"0", u"0", u"0", u"0", u"0"}},
};
constexpr size_t modeRowCount = std::size(modeRows);
// modeRowOrder refers to rows by number, so a row added or removed before row 32 shifts what 26
// and 30 to 32 mean. A changed count stops the build here as a reminder to adjust those numbers
// too.
static_assert(modeRowCount == 51);

// Row numbers from 1; mode 2 writes rows 30 to 32 right after row 26.
constexpr std::array<size_t, modeRowCount> modeRowOrder(int32_t mode) {
    // Each row number is stored exactly once, which fills the array in both cases. For mode 2 the
    // order runs 25, 26, 30, 31, 32, 27, 28, 29, 33, so "Switch Time" comes before "ModeSound";
    // other modes keep the table order.
    std::array<size_t, modeRowCount> order{};
    size_t next = 0;
    for (size_t row = 1; row <= modeRowCount; ++row) {
        const bool movedUp = row >= 30 && row <= 32;
        // These three rows were already stored when row 26 was handled, and storing them again
        // would run past the end of the array.
        if (mode == 2 && movedUp) {
            continue;
        }
        order[next++] = row;
        if (mode == 2 && row == 26) {
            order[next++] = 30;
            order[next++] = 31;
            order[next++] = 32;
        }
    }
    return order;
}

// The value is inserted as it stands, so it must not hold a ">" or a line break. An empty value
// still leaves a space after the colon, as in "<Sim Code : >", which keeps the entry apart from
// those where the ">" directly follows the colon.
std::u16string entryLine(std::u16string_view key, std::u16string_view value) {
    return u"\t<" + std::u16string(key) + u" : " + std::u16string(value) + u">\n";
}

bool contains(std::u16string_view text, std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
}

// Any load result other than 1 leads to the default text. The result of save is not looked at, so
// a failed write does not stop the setup of the remaining documents.
void writeDefaultIfUnread(std::u16string_view path, FileService& files, RegistryService& registry) {
    ConfigDocument document(files);
    if (document.load(path) != 1) {
        writeDefaultText(document, registry);
        document.save();
    }
}

} // namespace

// Mode 3 gives the module folder followed by "\KavriModes\KavriMode3.txt". The mode is not checked
// against a range.
std::u16string modeDocumentPath(std::u16string_view moduleFolder, int32_t mode) {
    return std::u16string(moduleFolder) + std::u16string(paths::modeDocumentPrefix) +
           decimalText(mode) + u".txt";
}

std::u16string phoneDefaultText() {
    std::u16string text = u"<Brimwick>\n";
    for (const auto& entry : phoneEntries) {
        text += entryLine(entry.key, entry.value);
    }
    return text + u"<\\Brimwick>";
}

// The mode must be 1 to 5: it is turned into a column index without a check, and 0 would wrap to a
// huge index.
std::u16string modeDefaultText(int32_t mode) {
    std::u16string text = u"<Mode>\n";
    const auto column = static_cast<size_t>(mode - 1);
    for (const size_t row : modeRowOrder(mode)) {
        text += entryLine(modeRows[row - 1].key, modeRows[row - 1].values[column]);
    }
    // addNotification looks for the start of this closing tag when the text holds no notification
    // yet, so changing the tag means changing that anchor as well.
    return text + u"<\\Mode>";
}

std::u16string_view logDefaultText() {
    return u"Log File\n\n";
}

std::u16string_view callListDefaultText() {
    return u"Call Numbers List\n\n\t<ContactsList : >\n\t<NumbersList : >\n\t<ConvertedNumbersList "
           u": >\n";
}

// The search covers the whole path, folders included. The folder "KavriModes" does not count as a
// mode document because a digit must follow "KavriMode". A path that matches none of the names
// leaves the text as it was.
int32_t writeDefaultText(ConfigDocument& document, RegistryService& registry) {
    const std::u16string path(document.path());
    if (contains(path, u"KavriPhone")) {
        document.replaceText(phoneDefaultText());
    } else {
        for (int32_t mode = 1; mode <= 5; ++mode) {
            if (contains(path, u"KavriMode" + decimalText(mode))) {
                document.replaceText(modeDefaultText(mode));
                // The default text must be in place first, since addNotification does nothing on
                // an empty text and needs a tag to insert at.
                importNotifications(document, registry);
                break;
            }
        }
    }
    if (contains(path, u"KavriLog")) {
        document.replaceText(logDefaultText());
    }
    if (contains(path, u"KavriList")) {
        document.replaceText(callListDefaultText());
    }
    return 0;
}

int32_t firstRunSetup(std::u16string_view moduleFolder, FileService& files,
                      RegistryService& registry) {
    const std::u16string folder(moduleFolder);
    // This runs at every start, before any document is saved into these folders.
    for (const auto tail : paths::dataFolders) {
        files.createFolder(folder + std::u16string(tail));
    }
    // The log is handled ahead of the phone check, so a missing log is written on later starts
    // too.
    writeDefaultIfUnread(folder + std::u16string(paths::logDocument), files, registry);
    {
        ConfigDocument phone(files);
        if (phone.load(folder + std::u16string(paths::phoneDocument)) == 1 ||
            phone.lastOpen() == OpenResult::Unreadable) {
            // Settings that exist but cannot be read now are not a first start.
            return 0;
        }
        writeDefaultText(phone, registry);
        phone.save();
    }
    // This is reached only when the phone document was missing. A mode document deleted later is
    // therefore not restored while the phone document exists, and one that loads here keeps its
    // text.
    for (int32_t mode = 1; mode <= 5; ++mode) {
        writeDefaultIfUnread(modeDocumentPath(folder, mode), files, registry);
    }
    return 1;
}

} // namespace kavri
