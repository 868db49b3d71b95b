// The options page as the user sees it, at both densities, against reviewed reference pictures.
#include "support/screenshot_compare.h"
#include "support/sim_session.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

struct PageCase {
    sim::ScreenConfig screen;
    const char* reference;
};

class OptionsPageScreenshotTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(OptionsPageScreenshotTest, PageMatchesItsReference) {
    test::SimSession session(GetParam().screen);
    session.run("start\noptions open\noptions click \"One Line display\"\noptions up");
    const sim::Picture page = session.host().screenshot();
    // Below the controls the page shows its own background colour, 0x00887B59.
    EXPECT_EQ(page.pixels.back() & 0xFFFFFFu, 0x597B88u);
    EXPECT_TRUE(test::matchesReference(page, GetParam().reference));
}

INSTANTIATE_TEST_SUITE_P(Densities, OptionsPageScreenshotTest,
                         ::testing::Values(PageCase{{240, 320, 96, 96}, "options_96"},
                                           PageCase{{480, 640, 192, 192}, "options_192"}),
                         [](const auto& testCase) {
                             return std::string(testCase.param.reference);
                         });

} // namespace
} // namespace kavri
