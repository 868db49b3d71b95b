// The simulated phone as a scenario engine: its Today screen, virtual clock and radio.
#pragma once

#include "expect.h"
#include "scenario_engine.h"
#include "sim_phone.h"
#include "today_host.h"

#include <nlohmann/json_fwd.hpp>

namespace kavri::app {

class SimEngine : public scenario::ScenarioEngine {
  public:
    // Keeps a reference to the phone, which must outlive the engine, as the destructor still uses
    // its trace.
    explicit SimEngine(sim::SimPhone& phone);
    ~SimEngine() override;
    // Not copyable: the trace holds the address of one engine's expectations, and a copy's
    // destructor would end the observing for the first.
    SimEngine(const SimEngine&) = delete;
    SimEngine& operator=(const SimEngine&) = delete;

    void setScreen(const scenario::ScreenSetting& screen) override;
    void setLocale(const std::string& name) override { pendingLocale_ = name; }
    void setClock(const LocalTime& time) override;
    void setModulePath(std::u16string_view devicePath) override;
    scenario::Failure setOperator(const std::optional<std::u16string>& name,
                                  uint32_t level) override;
    scenario::Failure setLines(const std::vector<std::u16string>& names) override;
    scenario::Failure writeFile(std::u16string_view devicePath,
                                std::span<const uint8_t> bytes) override;
    scenario::Failure deleteFile(std::u16string_view devicePath) override;
    scenario::Failure importRegistry(const std::filesystem::path& regFile) override;
    scenario::Failure addWindow(std::u16string_view title) override;
    scenario::Failure setCompanion(bool present) override;
    void setColours(const scenario::ColourSetting& colours) override;

    scenario::Failure start(bool enabled) override;
    void stop() override { host_.stop(); }
    bool libraryLoaded() const override { return host_.started(); }
    std::optional<scenario::WindowSize> itemWindowSize() const override;
    void wait(int64_t milliseconds) override;
    scenario::Failure inspect() override;
    scenario::Failure shot(bool itemOnly, const std::filesystem::path& file) override;

    void tap(Point point, bool hold) override { host_.tap(point, hold); }
    std::variant<Point, std::string> locate(const scenario::TapTarget& target) const override;
    void select() override { host_.select(); }
    void deselect() override { host_.deselect(); }
    void key(uintptr_t virtualKey) override { host_.key(virtualKey); }
    void action(std::optional<Point> point) override { host_.action(point); }
    void refresh() override { host_.refreshFromOtherProgram(); }
    void clearCache() override { host_.clearCache(); }
    void query() override { host_.query(); }

    scenario::Failure openOptions() override;
    bool optionsOpen() const override { return host_.optionsOpen(); }
    scenario::Failure clickOption(std::u16string_view labelKey) override;
    scenario::Failure typeOption(std::u16string_view text) override;
    scenario::Failure optionsArrow(bool up) override;
    void optionsOk() override { host_.optionsOk(); }

    std::optional<std::string> expect(const scenario::ScenarioCommand& command,
                                      const scenario::ExpectPlaces& places) override;
    void settle() override;

    // Whether the expectations watch the trace (they do at first), decided before a run from the
    // whole scenario (needsWatching): a line read later may look back on any paint. Unwatched,
    // a line that looks back fails.
    void watch(bool watching);

    sim::SimPhone& phone() { return phone_; }
    sim::TodayHost& host() { return host_; }

  private:
    void applyPendingSettings();

    sim::SimPhone& phone_;
    sim::TodayHost host_;
    sim::ScreenConfig pendingScreen_;
    std::string pendingLocale_ = "en-US";
    Expectations expectations_;
    bool watching_ = true;
};

// Every field of the item's state, under its name.
nlohmann::json stateJson(const ItemState& state);

} // namespace kavri::app
