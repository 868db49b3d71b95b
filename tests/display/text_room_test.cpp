// Texts that are wider than their estimate: each ends one blank column before the text to its
// right on the same line, so that no ink touches another's; a signal text moves left instead.
#include "display/display_test_support.h"
#include "display/line_texts.h"

#include <gtest/gtest.h>
#include <optional>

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
        // "73%" is 26 wide, 2 more than its place at 90 leaves before the date: it moves left to
        // 88 (179 at 192 dpi), and the mode name ends one column before it.
        ClipCase{"OneLineModeNameBeforeTheSignal", smallScreen,
                 phoneSettings({"DefaultMode : 3", "KavriOneLine : 1"}),
                 "A rather long mode name here", 87, 87},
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
                 "A rather long mode name here", 177, 177},
        ClipCase{"OperatorAt192", largeScreen, phoneSettings({"DefaultMode : 3"}),
                 "Kavri Mobile Networks Limited", 310, 310}),
    display_test::CaseName());

} // namespace
} // namespace kavri

namespace kavri {
namespace {

// A text of a paint, with the place the trace gives it.
struct DrawnText {
    std::string text;
    int32_t left, top, right, weight, size;
};

// Dates, times and signal levels carry digits (or read "No signal"); names do not.
bool isStatus(const std::string& text) {
    return text == "No signal" ||
           std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int32_t measuredWidth(SimSession& session, const DrawnText& text) {
    auto& drawing = session.phone().screenDrawing;
    const WindowHandle window = session.state().itemWindow;
    const DeviceContext context = drawing.beginPaint(window);
    const FontHandle font = drawing.createFont(FontDescription{-text.size, text.weight, u"Tahoma"});
    const FontHandle previous = drawing.selectFont(context, font);
    const int32_t width = drawing.textExtent(context, sim::fromUtf8(text.text)).width;
    drawing.selectFont(context, previous);
    drawing.deleteFont(font);
    drawing.endPaint(window, context);
    return width;
}

struct MarginCase {
    sim::ScreenConfig screen;
    std::string layout;
    int margin;
    bool settingsIcon;
};

std::string nameOf(const MarginCase& c) {
    return std::to_string(c.screen.width) + "x" + std::to_string(c.screen.dpiX) + " " + c.layout +
           " margin " + std::to_string(c.margin) + (c.settingsIcon ? "" : " no settings icon");
}

// At every margin the options offer (up to 100) and larger ones stored by hand: no text starts
// in the settings column or left of the item, texts of one line keep a blank column between
// them, no text touches a picture, and no date, time or level is cut.
TEST(LargeMargins, NoTextTouchesAnotherOrAPictureAndNoStatusIsCut) {
    std::vector<MarginCase> cases;
    for (const auto screen : {smallScreen, largeScreen, sim::ScreenConfig{176, 220, 192, 192}}) {
        for (const std::string layout :
             {"KavriOneLine : 1", "KavriTodayIcon : 1", "KavriTodayIcon : 0"}) {
            for (const int margin : {0, 100, 150, 400}) {
                cases.push_back({screen, layout, margin, true});
            }
            cases.push_back({screen, layout, 100, false});
        }
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(nameOf(c));
        SimSession session(c.screen);
        session.run(
            "clock 2026-12-05 18:09\noperator \"Kavri Net\" 65535\n" +
            phoneSettings(
                {"DefaultMode : 3", c.layout, "KavriTodayMarginRight : " + std::to_string(c.margin),
                 c.settingsIcon ? "KavriTodaySettingsIcon : 1" : "KavriTodaySettingsIcon : 0"}) +
            display_test::modeDocuments(5) + "start");
        const auto ops = display_test::repaint(session);
        const int32_t s = c.screen.dpiX >= 192 ? 2 : 1;
        const int32_t firstLeft = c.settingsIcon ? 28 * s : 0;
        std::vector<DrawnText> texts;
        for (const auto& op : display_test::opsOfKind(ops, "text")) {
            if (op["format"] == "center") {
                continue; // the too-many-modes text has the mode area to itself
            }
            texts.push_back({op["text"], op["rect"][0], op["rect"][1], op["rect"][2], op["weight"],
                             op["size"]});
        }
        for (const auto& text : texts) {
            EXPECT_GE(text.left, firstLeft) << text.text;
            EXPECT_LE(text.right, c.screen.width) << text.text;
            if (isStatus(text.text)) {
                EXPECT_LE(text.left + measuredWidth(session, text), text.right) << text.text;
            }
            for (const auto& other : texts) {
                if (&other != &text && other.top == text.top && other.left >= text.left) {
                    EXPECT_LT(text.right, other.left) << text.text << " and " << other.text;
                }
            }
            // A picture is copied into a rectangle of its size times the density over 96, of
            // which it fills its own size.
            for (const auto& image : display_test::opsOfKind(ops, "image")) {
                const int32_t x = image["x"], y = image["y"];
                const int32_t w = image["w"].get<int32_t>() * 96 / c.screen.dpiX;
                const int32_t h = image["h"].get<int32_t>() * 96 / c.screen.dpiY;
                const bool sameRows = text.top < y + h && y < text.top + 16 * s;
                EXPECT_FALSE(sameRows && text.left < x + w && x < text.right)
                    << text.text << " over " << image.dump();
            }
        }
    }
}

// A paint of the started item's window over `area`, with the normal font, for placing lines.
class LinePaint {
  public:
    explicit LinePaint(Rect area) {
        session_.run(phoneSettings({"DefaultMode : 3"}) + display_test::modeDocuments(5) + "start");
        DrawingService& drawing = session_.phone().drawing();
        painting::PaintRun& paint = run_.emplace(session_.phone(), session_.state());
        paint.client = Rect{0, 0, 240, 70};
        paint.area = area;
        paint.context = drawing.beginPaint(session_.host().itemWindow());
        paint.baseFont = drawing.systemFont();
        paint.normalFont = paint.makeFont(400);
    }
    ~LinePaint() {
        session_.phone().drawing().deleteFont(run_->normalFont);
        session_.phone().drawing().endPaint(session_.host().itemWindow(), run_->context);
    }
    painting::PaintRun& run() { return *run_; }

  private:
    SimSession session_{smallScreen};
    std::optional<painting::PaintRun> run_;
};

// A deferred text is given its forms only where they matter: where the paint may draw it, and
// where it is not the leftmost, since the room of the text left of it ends at its form.
TEST(DeferredText, IsMadeOnlyWhereItMayBeDrawnOrGivesRoomToItsLeft) {
    struct Row {
        const char* name;
        bool textOnItsLeft;
        Rect area;
        bool made;
        int32_t leftRoomEnd; // of the text on its left; 0 without one
    };
    const Row rows[] = {
        {"leftmost, out of the area", false, {0, 0, 50, 20}, false, 0},
        {"leftmost, reached", false, {150, 0, 200, 20}, true, 0},
        {"before a text, out of the area", true, {0, 0, 50, 20}, true, 99},
    };
    for (const Row& row : rows) {
        LinePaint paint(row.area);
        painting::PaintRun& run = paint.run();
        painting::Line line;
        line.push_back(painting::deferredText(100, nullptr));
        if (row.textOnItsLeft) {
            line.push_back(painting::nameText(u"Net", 30, run.normalFont, nullptr));
        }
        int made = 0;
        painting::placeLine(run, line, 2, [&made, &run](painting::LineText& text) {
            ++made;
            text.font = run.normalFont;
            text.forms = painting::TextForms{u"18:10"};
        });
        EXPECT_EQ(made, row.made ? 1 : 0) << row.name;
        EXPECT_EQ(line[0].chosen, row.made ? 0 : -1) << row.name;
        if (row.textOnItsLeft) {
            EXPECT_EQ(line[1].right, row.leftRoomEnd) << row.name;
        }
    }
}

// The line as shown is placed only as far as its places are asked: a text's place is where a
// placement of the whole line puts it, with the forms of the texts right of it chosen, and its
// own only where it moves left.
TEST(ShownLine, APlaceAskedIsTheWholePlacementsWithNoFormChosenLeftOfIt) {
    LinePaint paint(Rect{0, 0, 50, 20});
    painting::PaintRun& run = paint.run();
    const auto line = [&run] {
        painting::Line texts;
        texts.push_back(painting::nameText(u"Net", 30, run.normalFont, nullptr));
        texts.push_back(painting::statusText({u"18:10"}, 100, run.normalFont, nullptr));
        // Too wide for its room from 200: it moves left to end there.
        texts.push_back(painting::signalText(painting::PaintText(u"Signal : 73%"), 200,
                                             run.normalFont, nullptr));
        return texts;
    };
    const auto noFill = [](painting::LineText&) {};
    painting::Line whole = line();
    painting::placeLine(run, whole, 2, noFill);
    ASSERT_LT(whole[2].left, 200);
    ASSERT_EQ(whole[1].right, whole[2].left - 1);

    painting::Line asked = line();
    painting::Placement places(run, asked, 2, noFill);
    const painting::LineText& signal = places.placeOf(asked[2]);
    EXPECT_EQ(signal.left, whole[2].left) << "the moving text's own form";
    EXPECT_EQ(signal.right, whole[2].right);
    const painting::LineText& status = places.placeOf(asked[1]);
    EXPECT_EQ(status.left, 100);
    EXPECT_EQ(status.right, whole[1].right) << "the room before the signal's form";
    EXPECT_EQ(status.chosen, -1) << "no form of its own";
    EXPECT_EQ(asked[0].chosen, -1) << "nothing left of what was asked";
    EXPECT_EQ(places.placeOf(asked[0]).right, whole[0].right);
}

} // namespace
} // namespace kavri
