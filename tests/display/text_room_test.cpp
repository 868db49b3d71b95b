// Texts that are wider than their estimate: each is clipped one blank column before the text to
// its right on the same line, so that no ink touches another's.
#include "display/display_test_support.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

using display_test::largeScreen;
using display_test::phoneSettings;
using display_test::SimSession;
using display_test::smallScreen;
using display_test::writeDocument;

const std::string longMode =
    writeDocument("KavriModes\\KavriMode3.txt", {"Mode Name : A rather long mode name here"});
const std::string longOperator = "operator \"Kavri Mobile Networks Limited\" 47815\n";
const std::string red = "colors \"#FF0000\" \"#316AC5\" \"#FFFFFF\"\n";

struct ClipCase {
    const char* name;
    sim::ScreenConfig screen;
    std::string setup;
    std::string text;  // the clipped text
    int32_t clipRight; // right edge of its rectangle
    int32_t gapColumn; // a column left blank before its neighbour, -1 when it has none
};

class TextRoom : public ::testing::TestWithParam<ClipCase> {};

TEST_P(TextRoom, EndsOneColumnBeforeItsNeighbour) {
    const ClipCase& c = GetParam();
    SimSession session(c.screen);
    session.run("clock 2026-12-05 18:09\n" + red + longOperator + longMode + c.setup + "start");
    const auto texts = display_test::opsOfKind(display_test::repaint(session), "text");
    const auto found = std::find_if(texts.begin(), texts.end(),
                                    [&](const auto& op) { return op["text"] == c.text; });
    ASSERT_NE(found, texts.end()) << c.text;
    EXPECT_EQ((*found)["rect"][2], c.clipRight);
    if (c.gapColumn < 0) {
        return;
    }
    const sim::Picture item = session.host().itemScreenshot();
    const int32_t top = (*found)["rect"][1];
    const int32_t lineHeight = 16 * (c.screen.dpiX >= 192 ? 2 : 1);
    for (int32_t y = top; y < std::min(item.height, top + lineHeight); ++y) {
        const uint32_t pixel = item.pixels[static_cast<size_t>(y * item.width + c.gapColumn)];
        EXPECT_NE(pixel & 0xFFFFFFu, 0xFF0000u) << "ink at " << c.gapColumn << "," << y;
    }
}

// At 240 x 96 dpi: the signal stands at 120 - 30 = 90, the short date at 115, the time at 180,
// "Signal : 73%" at 156. At 480 x 192: 180, 230, 360, 312.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextRoom,
    ::testing::Values(
        ClipCase{"OneLineModeNameBeforeTheSignal", smallScreen,
                 phoneSettings({"DefaultMode : 3", "KavriOneLine : 1"}),
                 "A rather long mode name here", 89, 89},
        // Without the signal the mode name keeps to its own area, which a pick repaints.
        ClipCase{"OneLineModeNameInItsArea", smallScreen,
                 phoneSettings({"DefaultMode : 3", "KavriOneLine : 1", "KavriTodaySignal : 0"}),
                 "A rather long mode name here", 90, 90},
        ClipCase{"OneLineSignalBeforeTheDate", smallScreen,
                 phoneSettings({"DefaultMode : 3", "KavriOneLine : 1"}), "73%", 114, -1},
        ClipCase{"OneLineOperatorWithoutDate", smallScreen,
                 phoneSettings({"DefaultMode : 3", "KavriOneLine : 1", "KavriTodayDate : 0"}),
                 "Kavri Mobile Networks Limited  73%", 240, -1},
        ClipCase{"OneLineDateBeforeTheTime", smallScreen,
                 phoneSettings({"DefaultMode : 3", "KavriOneLine : 1"}), "12/5/2026", 179, 179},
        ClipCase{"OperatorBeforeTheSignal", smallScreen, phoneSettings({"DefaultMode : 3"}),
                 "Kavri Mobile Networks Limited", 155, 155},
        ClipCase{"DateBeforeTheTime", smallScreen, phoneSettings({"DefaultMode : 3"}), "12/5/2026",
                 179, 179},
        ClipCase{"ModeTextToTheEdge", smallScreen,
                 phoneSettings({"DefaultMode : 3", "KavriTodayIcon : 0"}),
                 "Mode : A rather long mode name here", 240, -1},
        ClipCase{"OneLineModeNameAt192", largeScreen,
                 phoneSettings({"DefaultMode : 3", "KavriOneLine : 1"}),
                 "A rather long mode name here", 178, 178},
        ClipCase{"OperatorAt192", largeScreen, phoneSettings({"DefaultMode : 3"}),
                 "Kavri Mobile Networks Limited", 310, 310}),
    display_test::CaseName());

} // namespace
} // namespace kavri
