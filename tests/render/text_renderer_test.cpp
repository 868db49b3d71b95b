#include "ink.h"
#include "render/font_fallback.h"
#include "render/font_locator.h"
#include "render/text_renderer.h"
#include "scoped_env.h"
#include "support_errors.h"
#include "temp_dir.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kavri::sim {
namespace {

namespace fs = std::filesystem;
using test::inkOf;
using test::inside;

constexpr uint32_t kBackground = 0xFFFFFF;
constexpr uint32_t kInk = 0x000000;
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
// Stands for no clip at all. Its width, kMax - kMin, does not fit in an int32_t, which is why the
// limits test also passes it as the text's rect.
constexpr Rect kEverywhere{kMin, kMin, kMax, kMax};
// The clipping tests need this to be wider than their rects even at the smallest size. It has 56
// characters, which is also the width synthetic bold adds to it.
const std::u16string kLongText = u"Kavri Today: the quick brown fox jumps over the lazy dog";

// The test parameter is the pixel height of the font; normal() and bold() pair it with the weights
// 400 and 700.
class TextRendererTest : public testing::TestWithParam<int32_t> {
  protected:
    // One renderer serves the whole suite, so whatever it keeps between calls carries over from
    // test to test and no result may depend on their order.
    static void SetUpTestSuite() { renderer_ = TextRenderer::create(); }
    static void TearDownTestSuite() { renderer_.reset(); }

    // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use
    // renderer_ without checking it again.
    void SetUp() override { ASSERT_NE(renderer_, nullptr) << "no usable font file found"; }

    FontSpec normal() const { return {GetParam(), 400}; }
    FontSpec bold() const { return {GetParam(), 700}; }

    test::Ink drawn(std::u16string_view text, const Rect& rect, uint32_t format,
                    const FontSpec& font, const Rect& clip = kEverywhere) const {
        return inkOf(draw(text, rect, format, font, clip), kBackground);
    }

    // Each call starts from a fresh 200 x 100 framebuffer, so two results can be compared pixel by
    // pixel. The height that drawText returns is dropped here; tests that need it call the
    // renderer themselves.
    Framebuffer draw(std::u16string_view text, const Rect& rect, uint32_t format,
                     const FontSpec& font, const Rect& clip = kEverywhere) const {
        Framebuffer fb(200, 100, kBackground);
        renderer_->drawText(fb, text, rect, format, font, kInk, clip);
        return fb;
    }

    static std::unique_ptr<TextRenderer> renderer_;
};

std::unique_ptr<TextRenderer> TextRendererTest::renderer_;

// Sizes with embedded bitmaps in both Tahoma faces (9, 12), in the regular face only (8), and
// none (24).
INSTANTIATE_TEST_SUITE_P(Sizes, TextRendererTest, testing::Values(8, 9, 12, 24),
                         [](const auto& instance) {
                             return "px" + std::to_string(instance.param);
                         });

struct PlacementCase {
    const char* name;
    uint32_t format;
    Rect rect;
    Rect clip;
};

// The off-screen case aligns to the right so that the end of the text, near x = 100, lands on the
// framebuffer although its rect starts at x = -40.
const PlacementCase kPlacements[] = {
    {"left", TextLeft, {10, 10, 120, 60}, kEverywhere},
    {"center", TextCenter, {10, 10, 120, 60}, kEverywhere},
    {"right", TextRight, {10, 10, 120, 60}, kEverywhere},
    {"vcenter", TextCenter | TextVCenter | TextSingleLine, {10, 10, 120, 60}, kEverywhere},
    {"bottom", TextRight | TextBottom | TextSingleLine, {10, 10, 120, 60}, kEverywhere},
    {"clip_inside_rect", TextLeft, {10, 10, 120, 60}, {30, 12, 70, 20}},
    {"clip_across_rect", TextCenter, {10, 10, 120, 60}, {0, 0, 60, 100}},
    {"off_screen", TextRight, {-40, -5, 100, 30}, kEverywhere},
    {"no_clip_inside_clip", TextLeft | TextNoClip, {10, 10, 40, 60}, {5, 5, 150, 90}},
};

TEST_P(TextRendererTest, InkStaysInsideTheRectAndTheClip) {
    for (const PlacementCase& c : kPlacements) {
        const test::Ink ink = drawn(kLongText, c.rect, c.format, normal(), c.clip);
        // TextNoClip lifts the limit of the rect but not that of the clip. The last case may
        // therefore reach all of {5, 5, 150, 90}, while clip_across_rect is held to the overlap
        // {10, 10, 60, 60}. The framebuffer's own size limits both.
        const Rect allowed = intersection(
            (c.format & TextNoClip) != 0 ? c.clip : intersection(c.rect, c.clip), {0, 0, 200, 100});
        EXPECT_GT(ink.count, 0) << c.name;
        EXPECT_TRUE(inside(ink.bounds, allowed)) << c.name;
    }
}

TEST_P(TextRendererTest, ClipsAWideTextAtTheRightEdgeWithoutChangingIt) {
    const Rect rect{10, 10, 60, 60};
    const Framebuffer clipped = draw(kLongText, rect, TextLeft, normal());
    const Framebuffer whole = draw(kLongText, rect, TextLeft | TextNoClip, normal());
    // Makes sure the text really runs past x = 60; otherwise the comparison below would say
    // nothing about clipping.
    EXPECT_GT(inkOf(whole, kBackground).bounds.right, rect.right);
    for (int32_t y = 0; y < whole.height(); ++y) {
        for (int32_t x = 0; x < whole.width(); ++x) {
            // Left of the rect's right edge both drawings must agree, so clipping may not shift or
            // reshape a glyph. From x = 60 on only background may remain.
            const uint32_t expected = x < rect.right ? whole.pixel(x, y) : kBackground;
            // The fatal assertion stops at the first wrong pixel instead of reporting up to 20,000
            // of them.
            ASSERT_EQ(clipped.pixel(x, y), expected) << "at " << x << "," << y;
        }
    }
}

TEST_P(TextRendererTest, StartsAtTheRectsTop) {
    const Rect rect{5, 20, 190, 100};
    const test::Ink ink = drawn(u"Hgjy", rect, TextLeft | TextNoClip, normal());
    EXPECT_GE(ink.bounds.top, rect.top);
    // The ink has to begin within the first line, and the next check leaves 2 pixels for the blank
    // space at the left of the H.
    EXPECT_LT(ink.bounds.top, rect.top + renderer_->lineHeight(normal()));
    EXPECT_LE(ink.bounds.left - rect.left, 2);
}

TEST_P(TextRendererTest, AlignsHorizontally) {
    const Rect rect{0, 0, 181, 40};
    const test::Ink centred = drawn(u"HIH", rect, TextCenter, normal());
    const test::Ink right = drawn(u"HIH", rect, TextRight, normal());
    // Comparing the sums of the edges avoids halving: ink centred in 0 to 181 has left + right =
    // 181. A difference of 4 in the sum is 2 pixels off the middle. The text reads the same both
    // ways, so its ink has its middle close to that of its measured width.
    EXPECT_NEAR(centred.bounds.left + centred.bounds.right, rect.left + rect.right, 4);
    EXPECT_NEAR(right.bounds.right, rect.right, 2);
    EXPECT_LE(right.bounds.right, rect.right);
}

// As the platform does: half the rect's height less half the line's, each cut on its own, so
// that an odd line height sits a pixel lower than the halved difference would put it.
// Centred text starts at the midpoint less half the measured width, with the sum halved as the
// platform does; a text wider than its rect is cut on both sides.
TEST_P(TextRendererTest, CentresByTheMeasuredWidth) {
    // The last is 3 pixels narrower than its text: halving the sum puts it a pixel further left
    // than adding half the difference to the left edge would.
    const int32_t narrower = renderer_->measureWidth(u"WWWW iiii", normal()) - 3;
    // The cases cover a text close to the rect's width, a rect away from the origin, a text far
    // wider than its rect, and a difference that is odd and negative.
    const struct {
        std::u16string_view text;
        Rect rect;
    } cases[] = {{u"Use smaller icons or less modes", {0, 0, 181, 40}},
                 {u"WWWW iiii", {7, 3, 130, 40}},
                 {kLongText, {1, 0, 40, 40}},
                 {u"WWWW iiii", {5, 0, 5 + narrower, 40}}};
    for (const auto& c : cases) {
        const int32_t width = renderer_->measureWidth(c.text, normal());
        // In the last case, with w for the width, this is (5 + 5 + w - 3 - w) / 2 = 7 / 2 = 3.
        // Adding half the difference to the left edge would give 5 + (-3) / 2 = 4, as integer
        // division cuts towards zero.
        const int32_t left = (c.rect.left + c.rect.right - width) / 2;
        Framebuffer centred(200, 100, kBackground);
        renderer_->drawText(centred, c.text, c.rect, TextCenter, normal(), kInk, kEverywhere);
        Framebuffer placed(200, 100, kBackground);
        // The worked-out start can lie left of c.rect, so the drawing's own rect cannot do the
        // cutting. TextNoClip turns that off, and c.rect goes in as the clip to cut both sides as
        // the centred drawing does.
        renderer_->drawText(placed, c.text, {left, c.rect.top, c.rect.right, c.rect.bottom},
                            TextLeft | TextNoClip, normal(), kInk, c.rect);
        EXPECT_GT(inkOf(centred, kBackground).count, 0);
        EXPECT_TRUE(std::ranges::equal(centred.pixels(), placed.pixels())) << c.rect.left;
    }
}

TEST_P(TextRendererTest, CentresASingleLineVertically) {
    const Rect rect{0, 10, 200, 90};
    const int32_t height = renderer_->lineHeight(normal());
    // 80 is the rect's height. A line height of 15 gives 40 - 7 = 33, where (80 - 15) / 2 would
    // give 32.
    const int32_t offset = 80 / 2 - height / 2;
    Framebuffer centred(200, 100, kBackground);
    const int32_t returned = renderer_->drawText(centred, u"Hg", rect, TextVCenter | TextSingleLine,
                                                 normal(), kInk, kEverywhere);
    const Framebuffer atTop = draw(u"Hg", {0, 10 + offset, 200, 90}, TextLeft, normal());
    EXPECT_TRUE(std::ranges::equal(centred.pixels(), atTop.pixels()));
    // For vertically centred text the return value runs from the rect's top to the line's bottom,
    // not just over the line: with a line height of 15 it is 33 + 15 = 48.
    EXPECT_EQ(returned, offset + height);
    const test::Ink ink = inkOf(centred, kBackground);
    // A rough check that does not rest on the offset worked out above. The tolerance on the sum
    // lets the ink's middle lie half a line from the rect's.
    EXPECT_NEAR(ink.bounds.top + ink.bounds.bottom, rect.top + rect.bottom, height);
}

TEST_P(TextRendererTest, PlacesASingleLineAtTheBottom) {
    const Rect rect{0, 10, 200, 90};
    const int32_t height = renderer_->lineHeight(normal());
    const Framebuffer bottom = draw(u"Hg", rect, TextBottom | TextSingleLine, normal());
    // The line's bottom meets the rect's: a line height of 15 puts its top at 90 - 15 = 75.
    const Framebuffer atTop = draw(u"Hg", {0, 90 - height, 200, 90}, TextLeft, normal());
    EXPECT_TRUE(std::ranges::equal(bottom.pixels(), atTop.pixels()));
}

TEST_P(TextRendererTest, IgnoresVerticalPlacementWithoutSingleLine) {
    const Rect rect{0, 10, 200, 90};
    // Neither vertical flag may move the text unless TextSingleLine is set too, so the result is
    // the same as plain text at the top.
    const Framebuffer placed = draw(u"Hg", rect, TextVCenter | TextBottom, normal());
    const Framebuffer atTop = draw(u"Hg", rect, TextLeft, normal());
    EXPECT_TRUE(std::ranges::equal(placed.pixels(), atTop.pixels()));
}

TEST_P(TextRendererTest, ReturnsTheLineHeight) {
    Framebuffer fb(200, 100, kBackground);
    const int32_t height = renderer_->lineHeight(normal());
    // The range is loose because the font depends on the host: a 12-pixel font may have a line
    // height from 12 to 24.
    EXPECT_GE(height, GetParam());
    EXPECT_LE(height, 2 * GetParam());
    EXPECT_EQ(
        renderer_->drawText(fb, u"Hg", {0, 0, 200, 100}, TextLeft, normal(), kInk, kEverywhere),
        height);
}

TEST_P(TextRendererTest, MeasuresWiderForLongerTexts) {
    const std::u16string text = u"Kavri Today";
    int32_t previous = renderer_->measureWidth(u"", normal());
    EXPECT_EQ(previous, 0);
    // Each prefix must be strictly wider than the one before, so every character, the blank
    // included, has to add at least one pixel.
    for (size_t length = 1; length <= text.size(); ++length) {
        const int32_t width = renderer_->measureWidth(text.substr(0, length), normal());
        EXPECT_GT(width, previous) << length;
        previous = width;
    }
    // After the loop, previous holds the width of the whole text at the test's own size.
    EXPECT_GT(renderer_->measureWidth(text, {2 * GetParam(), 400}), previous);
}

TEST_P(TextRendererTest, DrawsBoldWithHeavierStrokes) {
    const std::u16string_view date = u"12/18/2026";
    const Rect rect{0, 0, 200, 100};
    const int64_t boldInk = drawn(date, rect, TextLeft, bold()).count;
    const int64_t normalInk = drawn(date, rect, TextLeft, normal()).count;
    // Bold must have more than 1.2 times the ink, written in whole numbers: with 100 normal
    // pixels, 120 bold ones fail (1200 > 1200) and 121 pass.
    EXPECT_GT(boldInk * 10, normalInk * 12) << "bold " << boldInk << " normal " << normalInk;
}

TEST_P(TextRendererTest, DrawsBoldWiderOrDarker) {
    const std::u16string_view text = u"Kavri Today";
    const Rect rect{0, 0, 200, 100};
    const int32_t boldWidth = renderer_->measureWidth(text, bold());
    const int32_t normalWidth = renderer_->measureWidth(text, normal());
    // Bold text cut off at the framebuffer's edge would lose ink and spoil the comparison of the
    // counts.
    ASSERT_LT(boldWidth, rect.right); // nothing clipped
    const int64_t boldInk = drawn(text, rect, TextLeft, bold()).count;
    const int64_t normalInk = drawn(text, rect, TextLeft, normal()).count;
    EXPECT_GE(boldWidth, normalWidth);
    EXPECT_GE(boldInk, normalInk);
    // Either gain alone may be absent at a given size, so neither is required by itself, but at
    // least one must show.
    EXPECT_TRUE(boldWidth > normalWidth || boldInk > normalInk)
        << "width " << boldWidth << " ink " << boldInk;
}

TEST_P(TextRendererTest, KeepsCachedGlyphsOfSizesAndWeightsApart) {
    const int32_t first = renderer_->measureWidth(kLongText, normal());
    const Framebuffer firstDrawing = draw(kLongText, {0, 0, 200, 100}, TextLeft, normal());
    // These calls ask for the same characters at another size and another weight. If cached glyphs
    // were told apart by character alone, the repeated measuring and drawing below would pick up
    // the wrong ones.
    EXPECT_NE(renderer_->measureWidth(kLongText, {GetParam() + 5, 400}), first);
    EXPECT_NE(renderer_->measureWidth(kLongText, bold()), first);
    EXPECT_EQ(renderer_->measureWidth(kLongText, normal()), first);
    const Framebuffer again = draw(kLongText, {0, 0, 200, 100}, TextLeft, normal());
    EXPECT_TRUE(std::ranges::equal(again.pixels(), firstDrawing.pixels()));
}

TEST(TextRendererCache, GivesTheSameResultsAfterItHasBeenEmptied) {
    const auto renderer = TextRenderer::create();
    ASSERT_NE(renderer, nullptr);
    std::u16string manyGlyphs; // Latin, Greek and Cyrillic: hundreds of glyphs per size
    // The range holds 1,248 code units. At 17 sizes and 2 weights one pass of measureAll asks for
    // 42,432 glyphs, so a cache with room for fewer entries has to drop some on the way.
    for (char16_t unit = 0x20; unit < 0x500; ++unit) {
        manyGlyphs.push_back(unit);
    }
    const auto measureAll = [&] {
        std::vector<int32_t> widths;
        for (int32_t size = 8; size <= 24; ++size) {
            widths.push_back(renderer->measureWidth(manyGlyphs, {size, 400}));
            widths.push_back(renderer->measureWidth(manyGlyphs, {size, 700}));
        }
        return widths;
    };
    const auto drawAll = [&] {
        Framebuffer fb(400, 40, kBackground);
        // Right alignment brings the end of the long string into the 400 visible pixels.
        renderer->drawText(fb, manyGlyphs, {0, 0, 400, 40}, TextRight, {24, 700}, kInk,
                           kEverywhere);
        // The pixels are copied out because the framebuffer ends with the lambda.
        return std::vector<uint32_t>(fb.pixels().begin(), fb.pixels().end());
    };
    const std::vector<int32_t> widths = measureAll();
    const std::vector<uint32_t> drawing = drawAll();
    // Two blank drawings would be equal as well, so the first must hold at least one pixel of the
    // full ink colour.
    EXPECT_NE(std::ranges::count(drawing, kInk), 0);
    // The second measuring comes after both a full pass and a drawing, and the second drawing
    // after two full passes. Glyphs that had to be loaded again must give the same advances and
    // the same pixels.
    EXPECT_EQ(measureAll(), widths);
    EXPECT_EQ(drawAll(), drawing);
}

// A few large glyphs empty the cache by their ink alone: the small glyphs found before are
// looked up again afresh, not where they lay.
TEST(TextRendererCache, FindsGlyphsAgainAfterLargeOnesEmptiedIt) {
    const auto renderer = TextRenderer::create();
    ASSERT_NE(renderer, nullptr);
    const FontSpec small{12, 400};
    const auto drawSmall = [&] {
        Framebuffer fb(400, 40, kBackground);
        renderer->drawText(fb, kLongText, {0, 0, 400, 40}, TextLeft, small, kInk, kEverywhere);
        return std::vector<uint32_t>(fb.pixels().begin(), fb.pixels().end());
    };
    const int32_t width = renderer->measureWidth(kLongText, small);
    const std::vector<uint32_t> drawing = drawSmall();
    std::u16string large; // some 190 glyphs of up to 256 x 256 pixels
    for (char16_t unit = u'!'; unit <= 0xFF; ++unit) {
        if (unit < 0x7F || unit > 0xA0) {
            large.push_back(unit);
        }
    }
    EXPECT_GT(renderer->measureWidth(large, {TextRenderer::kMaxPixelHeight, 700}), width);
    EXPECT_EQ(renderer->measureWidth(kLongText, small), width);
    EXPECT_EQ(drawSmall(), drawing);
}

TEST_P(TextRendererTest, DrawsNothingForAnEmptyText) {
    Framebuffer fb(200, 100, kBackground);
    // With these flags a text that is not empty returns its vertical offset plus the line height;
    // an empty one must return 0 in spite of them.
    EXPECT_EQ(renderer_->drawText(fb, u"", {0, 0, 200, 100},
                                  TextCenter | TextVCenter | TextSingleLine, normal(), kInk,
                                  kEverywhere),
              0);
    EXPECT_EQ(inkOf(fb, kBackground).count, 0);
}

TEST_P(TextRendererTest, DrawsUnpairedSurrogatesAsMissingGlyphs) {
    const Rect rect{10, 10, 190, 90};
    // A lone high half, a lone low half, a low half between letters, two high halves, and a low
    // half followed by a high one, which is the wrong order for a pair.
    const std::u16string unpaired[] = {
        {0xD800}, {0xDFFD}, {u'a', 0xDC00, u'b'}, {0xD800, 0xD800}, {0xDFFD, 0xDBFF}};
    for (const std::u16string& text : unpaired) {
        const test::Ink ink = drawn(text, rect, TextCenter, normal());
        EXPECT_TRUE(inside(ink.bounds, rect) || ink.count == 0);
    }
    // One code point that no font has (U+10FFFD) measures as one missing glyph, not two.
    const int32_t missing = renderer_->measureWidth(std::u16string{0xDBFF}, normal());
    EXPECT_GT(missing, 0);
    EXPECT_EQ(renderer_->measureWidth(u"\U0010FFFD", normal()), missing);
    // In UTF-16 U+10FFFD is the pair 0xDBFF 0xDFFD and counts once. Two high halves cannot form a
    // pair, so each counts as a missing glyph of its own.
    EXPECT_EQ(renderer_->measureWidth(std::u16string{0xDBFF, 0xDBFF}, normal()), 2 * missing);
}

TEST(TextRendererLimits, ClampsPixelHeightsAndSurvivesExtremeRects) {
    const auto renderer = TextRenderer::create();
    ASSERT_NE(renderer, nullptr);
    const int32_t cap = TextRenderer::kMaxPixelHeight;
    EXPECT_EQ(renderer->lineHeight({kMax, 400}), renderer->lineHeight({cap, 400}));
    // A height below 1 is raised to 1; -12 is not read as a height of 12, as GDI's negative font
    // heights would be.
    EXPECT_EQ(renderer->lineHeight({-12, 400}), renderer->lineHeight({1, 400}));
    Framebuffer fb(50, 40, kBackground);
    for (const uint32_t format : {uint32_t{TextLeft}, TextCenter | TextVCenter | TextSingleLine,
                                  TextRight | TextBottom | TextSingleLine}) {
        // The first rect spans the whole int32_t range and the second is inverted, with each edge
        // at the opposite end of it. Widths, midpoints and offsets worked out from either do not
        // fit in 32 bits.
        renderer->drawText(fb, kLongText, kEverywhere, format, {kMax, 700}, kInk, kEverywhere);
        renderer->drawText(fb, kLongText, {kMax, kMax, kMin, kMin}, format | TextNoClip, {12, 400},
                           kInk, kEverywhere);
    }
    // All six calls draw into the same framebuffer, and it is enough that one of them leaves ink.
    // For the others the test is that they return.
    EXPECT_GT(inkOf(fb, kBackground).count, 0);
}

// A font folder of one test: the usable DejaVu Sans of the host linked in, or skipped without it.
class FontFolderTest : public testing::Test {
  protected:
    void SetUp() override {
        const std::vector<fs::path> dirs = standardFontDirs();
        // There is no break, so the last family whose regular file has this name is used.
        for (const FontFiles& family : findFontFamilies(dirs)) {
            if (family.regular.filename() == "DejaVuSans.ttf") {
                dejaVu_ = family.regular;
            }
        }
        if (dejaVu_.empty()) {
            // A skip in SetUp also skips the test body, so the tests can rely on dejaVu_ being
            // set.
            GTEST_SKIP() << "DejaVuSans.ttf not installed";
        }
    }

    std::unique_ptr<TextRenderer> createIn(const std::vector<fs::path>& dirs) const {
        return TextRenderer::create(dirs);
    }

    // As a member it is created with the fixture, when gtest already knows the running test, and
    // each test gets a folder of its own.
    test::TempDir temp_;
    fs::path dejaVu_;
};

TEST_F(FontFolderTest, FindsNoFontInAnEmptyOrDamagedFolder) {
    EXPECT_EQ(createIn({temp_.path()}), nullptr);
    temp_.write("tahoma.ttf", "not a font");
    // One file is too short to be a font and the other has a plausible size but only zero bytes.
    // Both must be passed over, and with folders given by the caller the answer is nullptr rather
    // than an exception.
    temp_.write("DejaVuSans.ttf", std::string(4096, '\0'));
    EXPECT_EQ(createIn({temp_.path()}), nullptr);
}

TEST_F(FontFolderTest, PassesOverADamagedFileAndEmboldensAMissingBold) {
    temp_.write("tahoma.ttf", "not a font");
    // The link lies one folder down while only the top folder is given, so the search has to go
    // into subfolders.
    const fs::path linked = temp_.link("fonts/DejaVuSans.ttf", dejaVu_);
    const auto renderer = createIn({temp_.path()});
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->fontPath(400), linked.string());
    // Without a bold file both weights name the regular one, and the heavier strokes checked below
    // come from emboldening it.
    EXPECT_EQ(renderer->fontPath(700), linked.string());
    Framebuffer normal(200, 40, kBackground);
    Framebuffer bold(200, 40, kBackground);
    renderer->drawText(normal, kLongText, {0, 0, 200, 40}, TextLeft, {12, 400}, kInk, kEverywhere);
    renderer->drawText(bold, kLongText, {0, 0, 200, 40}, TextLeft, {12, 700}, kInk, kEverywhere);
    EXPECT_GT(inkOf(bold, kBackground).count, inkOf(normal, kBackground).count);
}

TEST_F(FontFolderTest, ADamagedTahomaInAnEarlyFolderFallsToALaterFoldersFont) {
    temp_.write("early/tahoma.ttf", "not a font");
    temp_.write("early/tahomabd.ttf", "not a font");
    const fs::path linked = temp_.link("late/DejaVuSans.ttf", dejaVu_);
    // The folders are given in order of preference. Both Tahoma files in the first are damaged, so
    // that folder has to be given up as a whole.
    const auto renderer = createIn({temp_.path() / "early", temp_.path() / "late"});
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->fontPath(400), linked.string());
}

// A bold file counts only as a bold design: one whose outlines are the regular's (here the
// regular file itself under the bold name) is left for the synthetic bold.
TEST_F(FontFolderTest, TakesABoldFileOnlyWhenItsOutlinesDiffer) {
    const fs::path regular = temp_.link("same/DejaVuSans.ttf", dejaVu_);
    temp_.link("same/DejaVuSans-Bold.ttf", dejaVu_);
    const auto renderer = createIn({temp_.path() / "same"});
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->fontPath(700), regular.string());
    // Synthetic bold widens each character by one pixel, so the 56 characters of kLongText measure
    // 56 pixels more than in the regular weight.
    EXPECT_EQ(renderer->measureWidth(kLongText, {12, 700}),
              renderer->measureWidth(kLongText, {12, 400}) +
                  static_cast<int32_t>(kLongText.size()));

    const fs::path boldDesign = dejaVu_.parent_path() / "DejaVuSans-Bold.ttf";
    if (!fs::exists(boldDesign)) {
        // The checks above have already run by now; only the part that needs a real bold design is
        // left out.
        GTEST_SKIP() << "DejaVuSans-Bold.ttf not installed";
    }
    temp_.link("bold/DejaVuSans.ttf", dejaVu_);
    const fs::path bold = temp_.link("bold/DejaVuSans-Bold.ttf", boldDesign);
    EXPECT_EQ(createIn({temp_.path() / "bold"})->fontPath(700), bold.string());
}

TEST_F(FontFolderTest, SearchesTheFolderNamedByTheEnvironmentFirst) {
    const fs::path linked = temp_.link("DejaVuSans.ttf", dejaVu_);
    const test::ScopedEnv fontDir("KAVRI_FONT_DIR", temp_.path().string());
    // No folders are passed, so the variable decides where the search begins. fontDir has to stay
    // alive across this call, since its destructor puts the old value back.
    const auto renderer = TextRenderer::create();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->fontPath(400), linked.string());
}

TEST_F(FontFolderTest, ReportsAnEnvironmentFolderWithoutAUsableFont) {
    temp_.write("tahoma.ttf", "not a font");
    const test::ScopedEnv fontDir("KAVRI_FONT_DIR", temp_.path().string());
    try {
        // Unlike createIn on a folder without fonts, this must throw: a folder named by the user
        // is not quietly replaced by the system's fonts. The message has to name the folder.
        TextRenderer::create();
        ADD_FAILURE() << "no error for a folder without a usable font";
    } catch (const DeviceError& error) {
        EXPECT_NE(std::string(error.what()).find(temp_.path().string()), std::string::npos)
            << error.what();
    }
}

// Searches Wine's folder alone, so that no other installed font can take Tahoma's place in the
// exact numbers below. Callers treat nullptr as a reason to skip.
std::unique_ptr<TextRenderer> winesTahoma() {
    const std::array<fs::path, 1> wine{"/usr/share/wine/fonts"};
    return fs::exists(wine[0] / "tahoma.ttf") ? TextRenderer::create(wine) : nullptr;
}

// Wine's Tahoma Bold draws regular outlines with bold advances beyond its bitmap sizes, so the
// bold date is Tahoma emboldened, as GDI draws it without that file.
TEST(TextRendererFonts, UsesWinesTahomaWhereInstalled) {
    if (!fs::exists("/usr/share/wine/fonts/tahoma.ttf")) {
        GTEST_SKIP() << "fonts-wine not installed";
    }
    const auto renderer = TextRenderer::create(standardFontDirs());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(fs::path(renderer->fontPath(400)).filename(), "tahoma.ttf");
    // Here the standard folders are searched, and yet the bold weight must name the regular file
    // and not a separate bold one.
    EXPECT_EQ(fs::path(renderer->fontPath(700)).filename(), "tahoma.ttf");
}

// Tahoma's line height and ascent as Windows gives them (tmHeight, tmAscent under Wine's GDI):
// the OS/2 table's Windows ascent and descent scaled to the size.
struct WindowsMetricsCase {
    int32_t pixelHeight;
    int32_t lineHeight;
    int32_t ascent;
};

TEST(TextRendererFonts, TakesTahomasLineMetricsAsWindowsDoes) {
    const auto renderer = winesTahoma();
    if (renderer == nullptr) {
        GTEST_SKIP() << "fonts-wine not installed";
    }
    const WindowsMetricsCase cases[] = {
        {8, 10, 8}, {9, 11, 9}, {12, 14, 12}, {16, 19, 16}, {24, 29, 24}};
    for (const WindowsMetricsCase& c : cases) {
        // Bold is emboldened from the same file, so both weights share one set of line metrics.
        for (const int32_t weight : {400, 700}) {
            const FontSpec font{c.pixelHeight, weight};
            EXPECT_EQ(renderer->lineHeight(font), c.lineHeight) << c.pixelHeight;
            Framebuffer fb(100, 60, kBackground);
            renderer->drawText(fb, u"H", {10, 5, 100, 60}, TextLeft, font, kInk, kEverywhere);
            // The bottom bound is one past the last ink row, so it equals the baseline: at 12
            // pixels 5 + 12 = 17.
            EXPECT_EQ(inkOf(fb, kBackground).bounds.bottom, 5 + c.ascent)
                << c.pixelHeight << " weight " << weight; // H stands on the baseline
        }
    }
}

// Widths as Windows measures them (GetTextExtentPoint32 under Wine, the item's own font quality):
// from the hinted outlines, also at the sizes where the embedded bitmaps are drawn with other
// advances; synthetic bold adds a pixel a character.
TEST(TextRendererFonts, MeasuresTahomaAsWindowsDoes) {
    const auto renderer = winesTahoma();
    if (renderer == nullptr) {
        GTEST_SKIP() << "fonts-wine not installed";
    }
    // The bold rows follow from the regular ones by one pixel a character: the 31-character text
    // goes from 181 to 212 at 12 pixels and from 349 to 380 at 24.
    const struct {
        std::u16string_view text;
        FontSpec font;
        int32_t width;
    } cases[] = {
        {u"Use smaller icons or less modes", {11, 400}, 163},
        {u"Use smaller icons or less modes", {12, 400}, 181},
        {u"Use smaller icons or less modes", {12, 700}, 212},
        {u"Use smaller icons or less modes", {16, 400}, 241},
        {u"Use smaller icons or less modes", {18, 400}, 262},
        {u"Use smaller icons or less modes", {24, 400}, 349},
        {u"Use smaller icons or less modes", {24, 700}, 380},
        {u"WWWW", {12, 400}, 44},
        {u"WWWW", {12, 700}, 48},
        {u"iiii", {12, 400}, 12},
        {u"No signal", {12, 400}, 52},
        {u"No signal", {24, 400}, 100},
        {u"12/18/2026", {12, 700}, 76},
        {u"12/18/2026", {24, 700}, 132},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(renderer->measureWidth(c.text, c.font), c.width)
            << c.font.pixelHeight << " px, weight " << c.font.weight;
    }
}

// At the sizes of Tahoma's bitmaps the accents on capitals stay inside the line, as Windows
// draws them.
TEST(TextRendererFonts, KeepsAccentsOnTahomasCapitalsInsideTheLine) {
    const auto renderer = winesTahoma();
    if (renderer == nullptr) {
        GTEST_SKIP() << "fonts-wine not installed";
    }
    const std::u16string_view text = u"\u00C9t\u00E9 \u00D1 \u00D6sterreich";
    const Rect rect{5, 20, 190, 100};
    for (const int32_t size : {9, 12, 16}) {
        for (const int32_t weight : {400, 700}) {
            Framebuffer clipped(200, 100, kBackground);
            Framebuffer whole(200, 100, kBackground);
            renderer->drawText(clipped, text, rect, TextLeft, {size, weight}, kInk, kEverywhere);
            renderer->drawText(whole, text, rect, TextLeft | TextNoClip, {size, weight}, kInk,
                               kEverywhere);
            // The accents must reach the line's first row exactly: higher would leave the line,
            // lower would mean they were cut or moved.
            EXPECT_EQ(inkOf(whole, kBackground).bounds.top, rect.top) << size;
            // Equal drawings with and without the rect's clipping show that no accent was merely
            // cut off at its edge.
            EXPECT_TRUE(std::ranges::equal(clipped.pixels(), whole.pixels()))
                << size << " weight " << weight;
        }
    }
}

// Windows cuts a descender that goes below the font's Windows descent at the line's bottom
// (Tahoma's 12-pixel bitmaps reach one row deeper than its descent of 2).
TEST(TextRendererFonts, CutsDescendersAtTheLinesBottom) {
    const auto renderer = winesTahoma();
    if (renderer == nullptr) {
        GTEST_SKIP() << "fonts-wine not installed";
    }
    for (int32_t size = 8; size <= 24; ++size) {
        for (const int32_t weight : {400, 700}) {
            const FontSpec font{size, weight};
            const Rect rect{4, 10, 200, 100};
            const test::Ink ink = inkOf(
                [&] {
                    Framebuffer fb(200, 100, kBackground);
                    renderer->drawText(fb, u"Hgjy, Friday", rect, TextLeft | TextNoClip, font, kInk,
                                       kEverywhere);
                    return fb;
                }(),
                kBackground);
            // The line's height, not the rect, must do the cutting here, as TextNoClip is set and
            // the rect ends far below. At 12 pixels the line ends at 10 + 14 = 24, so the ink's
            // bottom must lie from 22 to 24. The lower limit catches descenders that are cut too
            // far.
            EXPECT_LE(ink.bounds.bottom, rect.top + renderer->lineHeight(font)) << size;
            EXPECT_GE(ink.bounds.bottom, rect.top + renderer->lineHeight(font) - 2) << size;
        }
    }
}

// GDI's synthetic bold at every size: the bitmap (12) struck twice, the outline (24) grown by a
// 24th of the size; either way one pixel more advance per character.
TEST(TextRendererFonts, DrawsTahomaBoldEmboldenedAtEverySize) {
    const auto renderer = winesTahoma();
    if (renderer == nullptr) {
        GTEST_SKIP() << "fonts-wine not installed";
    }
    const std::u16string_view date = u"12/18/2026";
    for (const int32_t size : {12, 24}) {
        EXPECT_EQ(renderer->measureWidth(date, {size, 700}),
                  renderer->measureWidth(date, {size, 400}) + static_cast<int32_t>(date.size()))
            << size;
    }
    // Ties the sum above to a fixed number: 122 pixels of regular text plus 10 for the ten
    // characters.
    EXPECT_EQ(renderer->measureWidth(date, {24, 700}), 132);
}

TEST(TextRendererFonts, DrawsWhatTahomaLacksFromAnInstalledFont) {
    const auto renderer = winesTahoma();
    FontFallback fallback("Tahoma");
    // The test needs both Wine's Tahoma and another font that holds the character, so it skips if
    // either is absent.
    if (renderer == nullptr || !fallback.find(U'\u5E74', false)) {
        GTEST_SKIP() << "fonts-wine or a font with Japanese characters not installed";
    }
    const FontSpec font{12, 700};
    const std::u16string missing = u"\U0010FFFD";
    Framebuffer japanese(100, 40, kBackground);
    Framebuffer boxes(100, 40, kBackground);
    renderer->drawText(japanese, u"\u5E74", {0, 0, 100, 40}, TextLeft, font, kInk, kEverywhere);
    renderer->drawText(boxes, missing, {0, 0, 100, 40}, TextLeft, font, kInk, kEverywhere);
    // No font has U+10FFFD, so it draws as the missing glyph. A character that no fallback had
    // supplied would look the same.
    EXPECT_FALSE(std::ranges::equal(japanese.pixels(), boxes.pixels()));
    EXPECT_GT(renderer->measureWidth(u"\u5E74", font), renderer->measureWidth(u"1", font));
    // On the system font's baseline: the character stays within the line.
    const test::Ink ink = inkOf(japanese, kBackground);
    EXPECT_GE(ink.bounds.top, 0);
    EXPECT_LE(ink.bounds.bottom, renderer->lineHeight(font));
}

TEST(FontFallbackTest, FindsAFontForACharacterAndNoneForAnUnassignedOne) {
    FontFallback fallback("Tahoma");
    const auto latin = fallback.find(U'A', false);
    ASSERT_TRUE(latin.has_value()) << "fontconfig knows no font with the letter A";
    EXPECT_TRUE(fs::exists(latin->file)) << latin->file;
    // A character without a font must give an empty result, not some default font, for both values
    // of the second argument.
    EXPECT_FALSE(fallback.find(U'\U0010FFFD', false).has_value());
    EXPECT_FALSE(fallback.find(U'\U0010FFFD', true).has_value());
}

} // namespace
} // namespace kavri::sim
