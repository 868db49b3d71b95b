// The UI font metric: the shell's answer where it has the function, else the system font's.
#include "display/display_test_support.h"
#include "display/ui_metric.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>

namespace kavri {
namespace {

using display_test::smallScreen;

struct MetricCase {
    const char* name;
    sim::ScreenConfig screen;
    int32_t metric;
    int32_t expected; // the preset 777 when nothing is written
};

class UiMetricFallback : public ::testing::TestWithParam<MetricCase> {};

// The simulated phone's system font is 12 pixels high (lfHeight -12) at 96 dpi.
TEST_P(UiMetricFallback, AnswersFromTheSystemFont) {
    const MetricCase& c = GetParam();
    test::TempFolder folder;
    sim::SimPhone phone(folder.path(), c.screen);
    std::array<uint8_t, 8> buffer{};
    const int32_t preset = 777;
    std::memcpy(buffer.data(), &preset, sizeof preset);
    std::memcpy(buffer.data() + 4, &preset, sizeof preset);
    uint32_t required = 55;

    EXPECT_EQ(getUiMetric(phone, c.metric, std::span(buffer).first(4), &required), 0);
    int32_t written = 0;
    std::memcpy(&written, buffer.data(), sizeof written);
    EXPECT_EQ(written, c.expected);
    int32_t beyond = 0;
    std::memcpy(&beyond, buffer.data() + 4, sizeof beyond);
    EXPECT_EQ(beyond, preset) << "wrote past the 4-byte buffer";
    EXPECT_EQ(required, 55u) << "a large enough buffer leaves requiredSize alone";
}

INSTANTIATE_TEST_SUITE_P(
    Metrics, UiMetricFallback,
    ::testing::Values(MetricCase{"PixelsAt96", smallScreen, 2, 12},
                      // 12 x 7200 / 96
                      MetricCase{"HundredthsOfPointAt96", smallScreen, 1, 900},
                      // 12 x 7200 / 131 = 659.5, toward zero
                      MetricCase{"HundredthsOfPointAtVertical131", {240, 320, 96, 131}, 1, 659},
                      MetricCase{"ScalePercent", smallScreen, 3, 100},
                      MetricCase{"MetricZeroWritesNothing", smallScreen, 0, 777},
                      MetricCase{"MetricFourWritesNothing", smallScreen, 4, 777},
                      MetricCase{"NegativeMetricWritesNothing", smallScreen, -1, 777}),
    display_test::CaseName());

TEST(UiMetricFallbackBuffer, TooSmallABufferAsksForFourBytes) {
    test::TempFolder folder;
    sim::SimPhone phone(folder.path());
    for (const size_t size : {0u, 1u, 3u}) {
        std::array<uint8_t, 4> buffer{9, 9, 9, 9};
        uint32_t required = 0;
        EXPECT_EQ(getUiMetric(phone, 2, std::span(buffer).first(size), &required), 0);
        EXPECT_EQ(required, 4u) << size;
        EXPECT_EQ(buffer, (std::array<uint8_t, 4>{9, 9, 9, 9})) << size;
    }
    std::array<uint8_t, 2> small{};
    EXPECT_EQ(getUiMetric(phone, 2, small, nullptr), 0);
}

TEST(UiMetric, ThePlatformFunctionAnswersWhenTheShellExportsIt) {
    test::TempFolder folder;
    sim::SimPhone phone(folder.path());
    phone.deviceShell.uiFontPixels = 17;
    int32_t pixels = 12;
    std::array<uint8_t, 4> buffer{};
    std::memcpy(buffer.data(), &pixels, sizeof pixels);
    EXPECT_EQ(getUiMetric(phone, 2, buffer, nullptr), 0);
    std::memcpy(&pixels, buffer.data(), sizeof pixels);
    EXPECT_EQ(pixels, 17);
}

} // namespace
} // namespace kavri
