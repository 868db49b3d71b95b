#include "sim/window_manager.h"

#include <gtest/gtest.h>

namespace kavri::sim {
namespace {

struct Invalidation {
    Rect rect;
    bool erase;
};

struct PendingCase {
    const char* name;
    Invalidation first;
    Invalidation second;
    Rect region;
    bool erase;
};

// As on the phone, a window's pending region is the union of its invalidations, and it is
// erased when any of them asked for an erase, whatever the order.
const PendingCase kPending[] = {
    {"EraseThenKeep", {{0, 0, 10, 10}, true}, {{20, 5, 30, 15}, false}, {0, 0, 30, 15}, true},
    {"KeepThenErase", {{20, 5, 30, 15}, false}, {{0, 0, 10, 10}, true}, {0, 0, 30, 15}, true},
    {"KeepThenKeep", {{0, 0, 10, 10}, false}, {{20, 5, 30, 15}, false}, {0, 0, 30, 15}, false},
};

// One window of a class without a procedure, on a phone of its own.
struct ProbeWindow {
    VirtualClock clock;
    WindowManager windows{clock, 240, 320};
    WindowHandle window = WindowHandle::None;

    ProbeWindow() {
        if (windows.registerClass(WindowClass{u"probe", 0, nullptr})) {
            window = windows.createWindow(
                WindowCreation{0, u"probe", u"", 0, 0, 0, 100, 50, WindowHandle::None, 0});
        }
    }
};

class PendingPaint : public testing::TestWithParam<PendingCase> {};

TEST_P(PendingPaint, UnitesRegionsAndKeepsAnyErase) {
    ProbeWindow probe;
    auto& windows = probe.windows;
    const WindowHandle window = probe.window;
    ASSERT_NE(window, WindowHandle::None);
    bool erase = false;
    ASSERT_TRUE(windows.takeInvalid(window, erase)); // the creation's own paint

    const auto& pending = GetParam();
    windows.invalidate(window, &pending.first.rect, pending.first.erase);
    windows.invalidate(window, &pending.second.rect, pending.second.erase);
    const auto region = windows.takeInvalid(window, erase);
    ASSERT_TRUE(region);
    EXPECT_EQ(*region, pending.region);
    EXPECT_EQ(erase, pending.erase);
    EXPECT_FALSE(windows.takeInvalid(window, erase));
}

INSTANTIATE_TEST_SUITE_P(Invalidations, PendingPaint, testing::ValuesIn(kPending),
                         [](const auto& info) { return std::string(info.param.name); });

// As on the platform: a timer that fell due while the thread was busy comes once the thread is
// idle, ticks missed meanwhile come as one, and the next keeps the timer's own beat.
TEST(Timers, ALateTickComesWhenIdleAndKeepsTheBeat) {
    ProbeWindow probe;
    auto& windows = probe.windows;
    const WindowHandle window = probe.window;
    ASSERT_NE(window, WindowHandle::None);
    std::vector<int64_t> ticks;
    const auto tick = [&](WindowHandle, uint32_t, uintptr_t, uint32_t time) {
        ticks.push_back(time);
    };
    ASSERT_TRUE(windows.setTimer(window, 2, 1000, tick));
    ASSERT_TRUE(windows.setTimer(window, 1, 300, nullptr));
    EXPECT_EQ(windows.timerDue(window, 2), 1000);
    EXPECT_EQ(windows.timerDue(window, 1), 300);

    windows.killTimer(window, 1);
    probe.clock.advanceBy(2400); // busy past two ticks
    windows.runUntilIdle();
    EXPECT_EQ(ticks, (std::vector<int64_t>{2400}));
    EXPECT_EQ(windows.timerDue(window, 2), 3000);
    windows.advance(1500);
    EXPECT_EQ(ticks, (std::vector<int64_t>{2400, 3000}));
    EXPECT_EQ(windows.timerDue(window, 2), 4000);
    EXPECT_EQ(windows.timerDue(window, 1), std::nullopt);
    EXPECT_FALSE(windows.timerRunning(window, 1));
    EXPECT_TRUE(windows.timerRunning(window, 2));
}

// Timers fire in the order they fall due, and timers due at the same moment in the order they
// were set, whichever order they lie in.
TEST(Timers, FireInTheOrderTheyFallDueThenInTheOrderSet) {
    ProbeWindow probe;
    auto& windows = probe.windows;
    const WindowHandle window = probe.window;
    ASSERT_NE(window, WindowHandle::None);
    std::vector<uintptr_t> fired;
    const auto tick = [&](WindowHandle, uint32_t, uintptr_t id, uint32_t) { fired.push_back(id); };
    ASSERT_TRUE(windows.setTimer(window, 5, 1000, tick));
    ASSERT_TRUE(windows.setTimer(window, 3, 600, tick));
    ASSERT_TRUE(windows.setTimer(window, 4, 1000, tick));
    ASSERT_TRUE(windows.setTimer(window, 1, 1000, tick));
    // Set again: its place among equals is that of the new setting.
    ASSERT_TRUE(windows.setTimer(window, 5, 1000, tick));
    windows.advance(1000);
    EXPECT_EQ(fired, (std::vector<uintptr_t>{3, 4, 1, 5}));
    fired.clear();
    probe.clock.advanceBy(1500); // all of them late at once
    windows.runUntilIdle();
    EXPECT_EQ(fired, (std::vector<uintptr_t>{3, 4, 1, 5}));
}

} // namespace
} // namespace kavri::sim
