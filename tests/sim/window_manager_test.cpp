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

class PendingPaint : public testing::TestWithParam<PendingCase> {};

TEST_P(PendingPaint, UnitesRegionsAndKeepsAnyErase) {
    VirtualClock clock;
    WindowManager windows(clock, 240, 320);
    ASSERT_TRUE(windows.registerClass(WindowClass{u"probe", 0, nullptr}));
    const WindowHandle window = windows.createWindow(
        WindowCreation{0, u"probe", u"", 0, 0, 0, 100, 50, WindowHandle::None, 0});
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

} // namespace
} // namespace kavri::sim
