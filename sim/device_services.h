// The phone's locale and time, telephony and shell services.
#pragma once

#include "locale/locale_formatter.h"
#include "platform/locale_service.h"
#include "platform/shell_service.h"
#include "platform/telephony_service.h"
#include "virtual_clock.h"
#include "window_manager.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kavri::sim {

class DeviceLocale : public LocaleService {
  public:
    explicit DeviceLocale(VirtualClock& clock);

    LocalTime localTime() override { return clock_.localTime(); }
    size_t formatDate(const LocalTime& time, DateForm form, std::span<char16_t> buffer) override;
    size_t formatTime(const LocalTime& time, bool withoutSeconds,
                      std::span<char16_t> buffer) override;

    // False for a locale without a picture table.
    bool setLocale(std::string_view bcp47Name);
    const std::string& localeName() const { return name_; }

  private:
    // The last few texts of each kind, each with the fields of the time it read: a tick formats
    // the same few minutes over and over (the one shown and the new one for their sizes, then
    // for the paint, and the Start bar's).
    struct Formatted {
        bool known = false;
        LocalTime fields;
        std::u16string text;
    };
    struct RecentTexts {
        std::array<Formatted, 4> texts;
        size_t next = 0; // the one to take for the next new time
    };

    // ICU's names are read at the first text formatted: a run that formats none never pays.
    const LocaleFormatter& formatter();
    const std::u16string& formatted(LocaleText kind, const LocalTime& time);

    VirtualClock& clock_;
    std::string name_ = "en-US";
    std::optional<LocaleFormatter> formatter_;
    std::array<RecentTexts, 4> formatted_; // by LocaleText
};

// The radio as the telephony layer reports it.
struct RadioState {
    // The index in this list is the device id, and its length is the device count reported by
    // initialize. An empty list makes each call that checks a device id fail.
    std::vector<std::u16string> lineNames{u"Cellular Line"};
    // No value makes currentOperator fail, which differs from an operator with an empty name.
    std::optional<std::u16string> operatorName;
    // Passed on by deviceStatus as it stands, with no range check.
    uint32_t signalLevel = 0;
};

// Needs no order of calls beyond an open line for deviceStatus and currentOperator; the connection
// handle passed to the other calls is not checked.
class DeviceTelephony : public TelephonyService {
  public:
    // Read anew at each call, so a change made here shows in the next answer without reopening a
    // line.
    RadioState radio;

    int32_t initialize(LineAppHandle& lineApp, std::u16string_view appName, uint32_t& deviceCount,
                       uint32_t& apiVersion, uint32_t options) override;
    int32_t negotiateApiVersion(LineAppHandle lineApp, uint32_t deviceId, uint32_t lowVersion,
                                uint32_t highVersion, uint32_t& version) override;
    int32_t deviceCaps(LineAppHandle lineApp, uint32_t deviceId, uint32_t apiVersion,
                       uint32_t extVersion, std::span<uint8_t> caps) override;
    int32_t openLine(LineAppHandle lineApp, uint32_t deviceId, LineHandle& line,
                     uint32_t apiVersion, uint32_t extVersion, uint32_t privileges,
                     uint32_t mediaModes) override;
    int32_t negotiateExtVersion(LineAppHandle lineApp, uint32_t deviceId, uint32_t apiVersion,
                                uint32_t lowVersion, uint32_t highVersion,
                                uint32_t& extVersion) override;
    int32_t deviceStatus(LineHandle line, LineDevStatus& status) override;
    int32_t currentOperator(LineHandle line, LineOperator& lineOperator) override;
    int32_t closeLine(LineHandle line) override;
    int32_t shutdown(LineAppHandle lineApp) override;

    // These counts fall only through shutdown and closeLine, so they show what a caller has left
    // open.
    size_t openConnections() const { return connections_; }
    size_t openLines() const { return lines_; }

  private:
    // Accepts whichever handle is not None while at least one line is open; it does not tell one
    // line from another, or an open one from one already closed.
    bool knownLine(LineHandle line) const { return line != LineHandle::None && lines_ > 0; }
    size_t connections_ = 0;
    size_t lines_ = 0;
    // Shared by connections and lines, and never reused.
    uintptr_t nextHandle_ = 1;
};

// The public fields are both settings and results: stylusHeld, uiFontPixels and taskBarHeight
// steer the answers, while taskBarHidden and upDownRegistered record what callers asked for. The
// clock and the window manager must outlive it.
class DeviceShell : public ShellService {
  public:
    DeviceShell(VirtualClock& clock, WindowManager& windows) : clock_(clock), windows_(windows) {}

    int32_t recognizeGesture(const GestureQuery& query) override;
    std::optional<int32_t> callUiMetrics(int32_t metric, std::span<uint8_t> buffer,
                                         uint32_t* requiredSize) override;
    bool initDialog(WindowHandle dialog, uint32_t mask, uint32_t flags) override;
    bool fullScreen(WindowHandle window, uint32_t flags) override;
    bool initCommonControls(uint32_t size, uint32_t classes) override;

    // While the stylus is held down, the gesture recogniser reports tap-and-hold.
    bool stylusHeld = false;
    // Virtual time: a recognised hold moves the clock by this much without real waiting.
    static constexpr int64_t holdMilliseconds = 1000;
    // The shell's UI metrics function is exported by newer phones only.
    std::optional<int32_t> uiFontPixels;
    // Taken off the screen height by initDialog, even while taskBarHidden is set.
    int32_t taskBarHeight = 26;
    bool taskBarHidden = false;
    bool upDownRegistered = false;

  private:
    VirtualClock& clock_;
    WindowManager& windows_;
};

} // namespace kavri::sim
