#include "virtual_clock.h"

#include <gtest/gtest.h>

namespace kavri::sim {
namespace {

// Friday 18 December 2026, 23:59:59.999: a step of a millisecond turns the day, the month's
// day, the week's day, the hour and the minute.
constexpr LocalTime kLastMillisecond{2026, 12, 5, 18, 23, 59, 59, 999};
constexpr LocalTime kNextDay{2026, 12, 6, 19, 0, 0, 0, 0};

// Each read gives the moment it is read at, after a step of the clock and after a time set
// without one, however often the moment before was read.
TEST(VirtualClock, ReadsTheMomentItIsReadAt) {
    VirtualClock clock;
    EXPECT_EQ(clock.localTime(), (LocalTime{1970, 1, 4, 1, 0, 0, 0, 0}));
    clock.setLocalTime(kLastMillisecond);
    EXPECT_EQ(clock.localTime(), kLastMillisecond);
    EXPECT_EQ(clock.localTime(), kLastMillisecond);
    clock.advanceBy(1);
    EXPECT_EQ(clock.localTime(), kNextDay);
    clock.setLocalTime(kLastMillisecond);
    EXPECT_EQ(clock.localTime(), kLastMillisecond);
    clock.setLocalTime(kNextDay);
    EXPECT_EQ(clock.localTime(), kNextDay);
    clock.advanceBy(60000);
    EXPECT_EQ(clock.localTime(), (LocalTime{2026, 12, 6, 19, 0, 1, 0, 0}));
}

} // namespace
} // namespace kavri::sim
