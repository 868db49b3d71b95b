// What a repaint of the item and a layout refresh cost on the simulated phone. Each repaint is
// also given as a multiple of one memcpy of the item's pixels, timed in the same run, with the
// heap allocations it makes.
#include "allocation_count.h"
#include "display/layout.h"
#include "expect.h"
#include "scenario_runner.h"
#include "scratch_folder.h"
#include "sim_checks.h"
#include "sim_engine.h"
#include "sim_phone.h"

#include <benchmark/benchmark.h>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavri {
namespace {

// The thread's own processor time: the ratios hold on a machine shared with other work.
struct Clock {
    using duration = std::chrono::nanoseconds;
    static std::chrono::time_point<Clock, duration> now() {
        timespec spent{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
        return std::chrono::time_point<Clock, duration>(std::chrono::seconds(spent.tv_sec) +
                                                        std::chrono::nanoseconds(spent.tv_nsec));
    }
};

// Nanoseconds of one memcpy of `bytes`, the best of several rounds.
double memcpyNanoseconds(size_t bytes) {
    std::vector<uint8_t> from(bytes, 0x5A);
    std::vector<uint8_t> to(bytes);
    constexpr int copies = 2000;
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < copies; ++i) {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        best = std::min(
            best, std::chrono::duration<double, std::nano>(Clock::now() - start).count() / copies);
    }
    return best;
}

// A device folder of its own, removed afterwards.
using sim::ScratchFolder;

// A phone with the item started on the documents that the scenario lines write.
class StartedItem {
  public:
    StartedItem(sim::ScreenConfig screen, const std::string& setup)
        : phone_(folder_.path() / "device", screen), engine_(phone_),
          runner_(engine_, phone_.trace, folder_.path() / "out") {
        scenario::Scenario scenario;
        const std::string text = "clock 2026-12-05 18:09\noperator \"Net\" 47815\n" + setup;
        if (scenario::parseScenario(text, "bench", app::simChecks(), scenario)) {
            throw std::runtime_error("the bench scenario does not parse");
        }
        // As kavri-sim run decides it: the paints are looked back on by no line.
        engine_.watch(app::needsWatching(scenario));
        if (runner_.run(scenario)) {
            throw std::runtime_error("the bench scenario does not run");
        }
    }
    sim::SimPhone& phone() { return phone_; }
    ItemState& state() { return engine_.host().library()->state(); }
    WindowHandle window() { return engine_.host().itemWindow(); }

  private:
    ScratchFolder folder_;
    sim::SimPhone phone_;
    app::SimEngine engine_;
    scenario::ScenarioRunner runner_;
};

std::string document(const std::string& path, const std::string& entries) {
    return "write \"" + path + "\" \"" + entries + "\"\n";
}

std::string modeDocuments(int count) {
    std::string lines;
    for (int mode = 1; mode <= count; ++mode) {
        lines += document("KavriModes\\\\KavriMode" + std::to_string(mode) + ".txt",
                          "<Mode Name : Mode " + std::to_string(mode) + ">\\r\\n");
    }
    return lines;
}

struct Layout {
    const char* settings; // phone document entries
    int modes;
    bool selected;
};

const Layout layouts[] = {
    {"<DefaultMode : 3>", 5, false},                           // icons with date and signal
    {"<DefaultMode : 3>", 5, true},                            // the same, selected
    {"<DefaultMode : 3>\\r\\n<KavriTodayIcon : 0>", 5, false}, // text with date and signal
    {"<DefaultMode : 3>\\r\\n<KavriOneLine : 1>", 5, false},   // one line
    {"<DefaultMode : 3>", 7, false},                           // too many modes
};
const char* const layoutNames[] = {"icons", "icons_selected", "text", "one_line", "too_many"};

std::unique_ptr<StartedItem> startLayout(const benchmark::State& state) {
    const Layout& layout = layouts[state.range(0)];
    const sim::ScreenConfig screen = state.range(1) == 192 ? sim::ScreenConfig{480, 640, 192, 192}
                                                           : sim::ScreenConfig{240, 320, 96, 96};
    auto item = std::make_unique<StartedItem>(
        screen, document("KavriModes\\\\KavriPhone.txt", layout.settings) +
                    modeDocuments(layout.modes) + "start\n" + (layout.selected ? "select\n" : ""));
    return item;
}

// A whole repaint as the phone does it: the item window invalidated with its background, the
// background erase with the watermark, then paintItem.
void paintItemRepaint(benchmark::State& state) {
    auto item = startLayout(state);
    state.SetLabel(std::string(layoutNames[state.range(0)]) + "@" + std::to_string(state.range(1)));
    const Rect client = item->phone().windowManager.clientRect(item->window());
    const auto pixelBytes =
        static_cast<size_t>(client.right - client.left) * (client.bottom - client.top) * 4;
    // The clock is read around the whole loop: reading the thread's time is a system call.
    const size_t before = bench::allocationCount();
    const auto start = Clock::now();
    for (auto _ : state) {
        item->phone().windowManager.invalidate(item->window(), nullptr, true);
        item->phone().windowManager.runUntilIdle();
    }
    const Clock::duration painting = Clock::now() - start;
    const size_t allocated = bench::allocationCount() - before;
    const auto paints = static_cast<double>(state.iterations());
    const double paintNs = std::chrono::duration<double, std::nano>(painting).count() / paints;
    state.counters["x_memcpy"] = paintNs / memcpyNanoseconds(pixelBytes);
    state.counters["allocs_per_paint"] = static_cast<double>(allocated) / paints;
    state.counters["item_pixel_bytes"] = static_cast<double>(pixelBytes);
}

void allLayouts(benchmark::internal::Benchmark* benchmark) {
    for (int density : {96, 192}) {
        for (int layout = 0; layout < static_cast<int>(std::size(layouts)); ++layout) {
            benchmark->Args({layout, density});
        }
    }
}

BENCHMARK(paintItemRepaint)->Apply(allLayouts)->Unit(benchmark::kMicrosecond);

// The clip of the last paint that streamed past, read in place: the sink's own work stays
// small beside the tick's.
class LastClip : public trace::Sink {
  public:
    void write(std::string_view event, std::string_view line) override {
        if (event != "paint") {
            return;
        }
        const size_t clip = line.find("\"clip\":[");
        if (clip == std::string_view::npos) {
            return;
        }
        const char* at = line.data() + clip + 8;
        const char* const end = line.data() + line.size();
        for (int32_t* side : {&rect.left, &rect.top, &rect.right, &rect.bottom}) {
            at = std::from_chars(at, end, *side).ptr + 1;
            if (at >= end) {
                return;
            }
        }
    }
    Rect rect{};
};

// A status tick of the minute's turn, which repaints only the time: the timer's whole work and
// the paint of its clip, against a memcpy of the clip's pixels.
void timeAreaTick(benchmark::State& state) {
    auto item = startLayout(state);
    state.SetLabel(std::string(layoutNames[state.range(0)]) + "@" + std::to_string(state.range(1)));
    LastClip clip;
    item->phone().trace.setSink(&clip);
    constexpr int64_t statusPeriod = 25000;
    LocalTime time = item->phone().clock.localTime();
    time.second = 0;
    const size_t before = bench::allocationCount();
    const auto start = Clock::now();
    for (auto _ : state) {
        // Every tick sees the next minute of the same hour: a time of the same length.
        time.minute = static_cast<uint16_t>((time.minute + 1) % 60);
        item->phone().clock.setLocalTime(time);
        item->phone().windowManager.advance(statusPeriod);
    }
    const Clock::duration ticking = Clock::now() - start;
    const size_t allocated = bench::allocationCount() - before;
    const auto clipBytes = static_cast<size_t>(clip.rect.right - clip.rect.left) *
                           static_cast<size_t>(clip.rect.bottom - clip.rect.top) * 4;
    const auto ticks = static_cast<double>(state.iterations());
    const double tickNs = std::chrono::duration<double, std::nano>(ticking).count() / ticks;
    state.counters["x_memcpy_of_clip"] = tickNs / memcpyNanoseconds(clipBytes);
    state.counters["allocs_per_tick"] = static_cast<double>(allocated) / ticks;
    state.counters["clip_bytes"] = static_cast<double>(clipBytes);
}

BENCHMARK(timeAreaTick)->Args({0, 96})->Args({3, 96})->Unit(benchmark::kMicrosecond);

// Recounts the mode documents, rereads the current mode and measures the icon: the work of a
// refresh message or a pick commit.
void refreshLayoutCall(benchmark::State& state) {
    auto item = startLayout(state);
    state.SetLabel(std::string(layoutNames[state.range(0)]) + "@" + std::to_string(state.range(1)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(refreshLayout(item->phone(), item->state()));
    }
}

BENCHMARK(refreshLayoutCall)->Args({0, 96})->Args({4, 96})->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kavri
