// The real library under the host's Today screen as a scenario engine: the same runner as the
// simulated phone's carries out each command here; the device is a folder standing for the
// phone's root "\".
#pragma once

#include "scenario.h"
#include "scenario_engine.h"
#include "today_screen.h"

#include <optional>
#include <string>
#include <vector>

namespace kavri::host {

// The commands only the simulated phone can carry out, with the reason; checked before a run.
std::optional<std::string> simulatorOnly(const scenario::ScenarioCommand& command);

class ScenarioHost : public scenario::ScenarioEngine {
  public:
    // deviceFolder comes without a closing backslash and programFolder with one, because names are
    // appended to them directly. The trace must outlive the host.
    ScenarioHost(std::wstring deviceFolder, std::wstring programFolder, trace::Trace& trace);

    // Call this once before the commands; false means that the host window could not be made.
    bool open();
    // The files in the order they were taken; a shot that failed is not among them.
    const std::vector<std::wstring>& shots() const { return shots_; }

    void setScreen(const scenario::ScreenSetting& screen) override;
    void setLocale(const std::string& name) override;
    void setClock(const LocalTime& time) override;
    void setModulePath(std::u16string_view devicePath) override;
    scenario::Failure setOperator(const std::optional<std::u16string>& name,
                                  uint32_t level) override;
    scenario::Failure setLines(const std::vector<std::u16string>& names) override;
    scenario::Failure writeFile(std::u16string_view devicePath,
                                std::span<const uint8_t> bytes) override;
    scenario::Failure deleteFile(std::u16string_view devicePath) override;
    scenario::Failure importRegistry(const std::filesystem::path&) override;
    scenario::Failure addWindow(std::u16string_view title) override;
    scenario::Failure setCompanion(bool present) override;
    void setColours(const scenario::ColourSetting& colours) override;

    scenario::Failure start(bool enabled) override;
    void stop() override { screen_.stop(); }
    const std::optional<std::string>& contractFault() const { return screen_.contractFault(); }
    bool libraryLoaded() const override { return screen_.started(); }
    std::optional<scenario::WindowSize> itemWindowSize() const override;
    void wait(int64_t milliseconds) override;
    scenario::Failure inspect() override;
    scenario::Failure shot(bool itemOnly, const std::filesystem::path& file) override;

    void tap(Point point, bool hold) override;
    void select() override { screen_.select(); }
    void deselect() override { screen_.deselect(); }
    void key(uintptr_t virtualKey) override { screen_.key(virtualKey); }
    void action(std::optional<Point> point) override;
    void refresh() override { screen_.refreshFromOtherProgram(); }
    void clearCache() override { screen_.clearCache(); }
    void query() override { screen_.query(); }

    scenario::Failure openOptions() override;
    bool optionsOpen() const override { return screen_.dialog() != nullptr; }
    scenario::Failure clickOption(std::u16string_view labelKey) override;
    scenario::Failure typeOption(std::u16string_view text) override;
    scenario::Failure optionsArrow(bool up) override;
    void optionsOk() override { screen_.optionsOk(); }

    std::optional<std::string> expect(const scenario::ScenarioCommand& command,
                                      const scenario::ExpectPlaces& places) override;
    void settle() override { screen_.settle(); }

  private:
    void setModule(const std::string& devicePath);
    void placeCompanion(bool present);
    void placeControlPanel();
    void applyPendingSettings();
    std::wstring hostPath(const std::string& devicePath) const;

    std::wstring device_;
    std::wstring programs_;
    trace::Trace& trace_;
    TodayScreen screen_;
    // A full device path with a leading backslash. Its folder is also where bare device names are
    // looked up.
    std::string modulePath_ = "\\Program Files\\Kavri\\KavriToday.dll";
    // Remembered so that a changed module path puts the companion beside the new library, or
    // leaves it absent there.
    bool companionPresent_ = true;
    // Size and locale wait in these fields until applyPendingSettings finds neither item nor
    // dialog running.
    int pendingWidth_ = 240;
    int pendingHeight_ = 320;
    std::wstring pendingLocale_ = L"en-US";
    std::vector<HWND> systemWindows_;
    std::vector<std::wstring> shots_;
};

} // namespace kavri::host
