// The whole item as the user sees it, each layout at both densities, against reviewed reference
// pictures.
#include "display/display_test_support.h"
#include "support/screenshot_compare.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

using display_test::modeDocuments;
using display_test::phoneSettings;

struct ShotCase {
    const char* name;
    // Joined directly to "start" in the script, so it has to end with a line break of its own.
    std::string setup; // documents written before the start
    bool selected;
};

struct Density {
    // Ends both the reference picture's name and the test's name, so it must differ between
    // densities.
    const char* suffix;
    sim::ScreenConfig screen;
};

class ItemScreenshot : public ::testing::TestWithParam<std::tuple<ShotCase, Density>> {};

TEST_P(ItemScreenshot, MatchesItsReference) {
    const auto& [shot, density] = GetParam();
    display_test::SimSession session(density.screen);
    // Clock, operator and signal are fixed before the start, because the item draws them and the
    // picture must come out the same on each run.
    session.run("clock 2026-12-05 18:09\noperator \"Kavri Net\" 47815\n" + shot.setup + "start");
    if (shot.selected) {
        session.run("select");
    }
    const sim::Picture picture = session.host().itemScreenshot();
    // The size checks don't stop the test, so a wrong size still gets its picture compared.
    EXPECT_EQ(picture.width, density.screen.width);
    EXPECT_EQ(picture.height, session.state().itemHeight);
    // For example, "item_text" at the second density looks up "item_text_192".
    EXPECT_TRUE(test::matchesReference(picture, std::string(shot.name) + "_" + density.suffix));
}

const ShotCase shots[] = {
    {"item_icons", phoneSettings({"DefaultMode : 3"}) + modeDocuments(5), false},
    {"item_icons_selected", phoneSettings({"DefaultMode : 2"}) + modeDocuments(5), true},
    {"item_text", phoneSettings({"DefaultMode : 3", "KavriTodayIcon : 0"}) + modeDocuments(5),
     false},
    {"item_one_line", phoneSettings({"DefaultMode : 4", "KavriOneLine : 1"}) + modeDocuments(5),
     false},
    {"item_too_many_modes", phoneSettings({"DefaultMode : 3"}) + modeDocuments(7), false},
};

// Five shots times two densities make ten tests, each with its own reference.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ItemScreenshot,
    ::testing::Combine(::testing::ValuesIn(shots),
                       ::testing::Values(Density{"96", display_test::smallScreen},
                                         Density{"192", display_test::largeScreen})),
    [](const auto& testCase) {
        // GoogleTest accepts only letters, digits and underscores here, and names must be unique.
        return std::string(std::get<0>(testCase.param).name) + "_" +
               std::get<1>(testCase.param).suffix;
    });

} // namespace
} // namespace kavri
