// One simulated day of the item on the simulated phone: the status timer ticks every 25 s, the
// signal level moves every ten minutes, and once an hour the user picks a mode, by a tap in the
// text display or by a navigation step confirmed with the action key in the icon row. Reports the
// wall time per simulated day, the share of the item's pixels that each status tick repaints,
// and for a simulated week of the icon row the ratio of wall time to simulated time.
#include "platform/messages.h"
#include "scenario.h"
#include "scenario_runner.h"
#include "scratch_folder.h"
#include "sim_checks.h"
#include "sim_engine.h"
#include "sim_phone.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

namespace kavri {
namespace {

constexpr int64_t statusPeriod = 25000;
constexpr int periodsPerHour = 3600 * 1000 / statusPeriod;
constexpr int periodsPerLevelChange = 600 * 1000 / statusPeriod;

using sim::ScratchFolder;

enum class Pick { TextDisplayTap, NavigationAndAction };

// The area of the item that the paints streaming past redraw, read from their clip.
class PaintedArea : public trace::Sink {
  public:
    void write(std::string_view event, std::string_view line) override {
        const size_t clip = line.find("\"clip\":[");
        if (event != "paint" || clip == std::string_view::npos) {
            return;
        }
        int left = 0, top = 0, right = 0, bottom = 0;
        if (std::sscanf(std::string(line.substr(clip + 8, 64)).c_str(), "%d,%d,%d,%d", &left, &top,
                        &right, &bottom) == 4) {
            area += static_cast<double>(right - left) * (bottom - top);
        }
    }
    double area = 0;
};

// A started item on a fresh phone, its first status tick due one period from now.
class SimulatedDay {
  public:
    explicit SimulatedDay(Pick pick)
        : pick_(pick), phone_(folder_.path() / "device"), engine_(phone_),
          runner_(engine_, phone_.trace, folder_.path() / "out") {
        std::string setup = "clock 2026-12-05 00:00:05\noperator \"Kavri Net\" 40000\nstart\n";
        if (pick == Pick::TextDisplayTap) {
            setup += "write \"KavriModes\\\\KavriPhone.txt\" "
                     "\"<DefaultMode : 3>\\r\\n<KavriTodayIcon : 0>\\r\\n\"\nstart\n";
        } else {
            setup += "select\n";
        }
        scenario::Scenario scenario;
        if (const auto error =
                scenario::parseScenario(setup, "setup", app::simChecks(), scenario)) {
            throw std::runtime_error(error->text());
        }
        // As kavri-sim run decides it: the days look back on nothing the watcher keeps.
        engine_.watch(app::needsWatching(scenario));
        if (const auto failure = runner_.run(scenario)) {
            throw std::runtime_error(failure->text());
        }
        const Rect client = phone_.windowManager.clientRect(engine_.host().itemWindow());
        itemArea_ = static_cast<double>(client.right - client.left) * (client.bottom - client.top);
        phone_.trace.setSink(&painted_);
    }

    ~SimulatedDay() { phone_.trace.setSink(nullptr); }
    SimulatedDay(const SimulatedDay&) = delete;
    SimulatedDay& operator=(const SimulatedDay&) = delete;

    // The trace as `kavri-sim run` writes it, to a stream that keeps nothing; or no trace at all.
    void traceToNowhere() { phone_.trace.setSink(&nowhere_); }
    void traceNothing() {
        phone_.trace.setSink(nullptr);
        phone_.trace.setObserver(nullptr);
    }

    // Runs 24 hours; returns the summed share of the item repainted by the status ticks.
    double runDay() {
        double repainted = 0;
        for (int period = 0; period < 24 * periodsPerHour; ++period) {
            if (period % periodsPerLevelChange == 0) {
                level_ = level_ == 40000 ? 20000 : 40000;
                phone_.deviceTelephony.radio.signalLevel = level_;
            }
            int64_t left = statusPeriod;
            if (period % periodsPerHour == 0) {
                left -= pickMode();
            }
            painted_.area = 0;
            phone_.windowManager.advance(left);
            repainted += painted_.area / itemArea_;
        }
        return repainted;
    }

    static constexpr int ticksPerDay = 24 * periodsPerHour;

  private:
    // Picks the next mode and lets the pick commit; returns the virtual time it took.
    int64_t pickMode() {
        constexpr int64_t settle = 4000; // past the commit, 3000 ms after the step
        sim::TodayHost& host = engine_.host();
        phone_.windowManager.advance(1000);
        if (pick_ == Pick::TextDisplayTap) {
            host.tap(Point{100, 45}, false);
        } else {
            host.key(keys::Right);
            host.action(std::nullopt);
        }
        phone_.windowManager.advance(settle);
        return 1000 + settle;
    }

    Pick pick_;
    ScratchFolder folder_;
    sim::SimPhone phone_;
    app::SimEngine engine_;
    scenario::ScenarioRunner runner_;
    PaintedArea painted_;
    std::ostream discard_{nullptr};
    trace::StreamSink nowhere_{discard_};
    double itemArea_ = 1;
    uint32_t level_ = 40000;
};

void simulatedDay(benchmark::State& state, Pick pick) {
    SimulatedDay day(pick);
    double repainted = 0;
    for (auto _ : state) {
        repainted += day.runDay();
    }
    const double ticks = static_cast<double>(state.iterations()) * SimulatedDay::ticksPerDay;
    state.counters["status_ticks_per_day"] = SimulatedDay::ticksPerDay;
    state.counters["repainted_share_per_tick"] = repainted / ticks;
}

// The thread's own processor time: the share holds on a machine shared with other work.
double processorSeconds() {
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) * 1e-9;
}

// Seven days of the icon row; the ratio is the wall time over the simulated time. Each day is
// followed by the same day on a second phone without any trace: the trace's share is the
// processor time it adds. A day of each runs first, so that neither pays for first uses.
void simulatedWeek(benchmark::State& state) {
    SimulatedDay day(Pick::NavigationAndAction);
    day.traceToNowhere();
    SimulatedDay untraced(Pick::NavigationAndAction);
    untraced.traceNothing();
    day.runDay();
    untraced.runDay();
    std::chrono::steady_clock::duration wall{};
    double traced = 0;
    double bare = 0;
    for (auto _ : state) {
        for (int weekday = 0; weekday < 7; ++weekday) {
            const auto start = std::chrono::steady_clock::now();
            const double processorAtStart = processorSeconds();
            day.runDay();
            const double between = processorSeconds();
            wall += std::chrono::steady_clock::now() - start;
            traced += between - processorAtStart;
            state.PauseTiming();
            untraced.runDay();
            bare += processorSeconds() - between;
            state.ResumeTiming();
        }
    }
    const double weeks = static_cast<double>(state.iterations());
    const double simulatedSeconds = 7 * 24 * 3600.0 * weeks;
    const double wallSeconds = std::chrono::duration<double>(wall).count();
    state.counters["wall_s_per_week"] = wallSeconds / weeks;
    state.counters["wall_to_simulated"] = wallSeconds / simulatedSeconds;
    // On a busy machine the processor time tells what the wall time would be on an idle one.
    state.counters["cpu_s_per_week"] = traced / weeks;
    state.counters["trace_share"] = traced > 0 ? (traced - bare) / traced : 0;
}

BENCHMARK(simulatedWeek)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_CAPTURE(simulatedDay, text_display_taps, Pick::TextDisplayTap)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(simulatedDay, navigation_and_action, Pick::NavigationAndAction)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kavri
