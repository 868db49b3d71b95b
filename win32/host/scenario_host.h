// Carries out a checked scenario on the real library under the host's Today screen, as the
// simulated phone's runner does on its phone; the device is a folder standing for the phone's
// root "\".
#pragma once

#include "host_trace.h"
#include "scenario.h"
#include "today_screen.h"

#include <optional>
#include <string>
#include <vector>

namespace kavri::host {

// The commands only the simulated phone can carry out, with the reason; checked before a run.
std::optional<std::string> simulatorOnly(const app::ScenarioCommand& command);

class ScenarioHost {
  public:
    ScenarioHost(std::wstring deviceFolder, std::wstring outFolder, std::wstring programFolder,
                 HostTrace& trace);

    bool open();
    // Stops at a command that cannot be carried out, with its line.
    std::optional<app::ScenarioError> run(const app::Scenario& scenario);
    void stop() { screen_.stop(); }
    const std::vector<std::wstring>& shots() const { return shots_; }

  private:
    std::optional<std::string> carryOut(const app::ScenarioCommand& command);
    std::optional<std::string> options(const app::ScenarioCommand& command);
    std::optional<std::string> shot(const app::ScenarioCommand& command);
    std::optional<std::string> needsItem(const app::ScenarioCommand& command) const;
    std::optional<std::string> insideItem(const app::ScenarioCommand& command, POINT point) const;
    std::optional<std::string> write(const std::string& path, const std::string& bytes);
    std::optional<std::string> start(bool enabled);
    void setModule(const std::string& devicePath);
    void placeCompanion(bool present);
    std::wstring hostPath(const std::string& devicePath) const;

    std::wstring device_;
    std::wstring out_;
    std::wstring programs_;
    HostTrace& trace_;
    TodayScreen screen_;
    std::string modulePath_ = "\\Program Files\\Kavri\\KavriToday.dll";
    bool companionPresent_ = true;
    int pendingWidth_ = 240;
    int pendingHeight_ = 320;
    std::wstring pendingLocale_ = L"en-US";
    std::vector<HWND> systemWindows_;
    std::vector<std::wstring> shots_;
};

} // namespace kavri::host
