#include "ink.h"
#include "render/framebuffer.h"

#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kavri::sim {
namespace {

using test::inkOf;

constexpr uint32_t kBackground = 0x102030;
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
// The width of this clip does not fit in int32_t, so code that computes right minus left in 32
// bits would overflow on it.
constexpr Rect kEverywhere{kMin, kMin, kMax, kMax};

struct Drawn {
    int32_t x;
    int32_t y;
    uint32_t rgb;
};

// Every pixel is kBackground except exactly those listed.
void expectOnly(const Framebuffer& fb, const std::vector<Drawn>& drawn) {
    // The expected picture is itself drawn with setPixel, which ignores points outside, so a
    // listed pixel that lies off the framebuffer goes unnoticed instead of failing.
    Framebuffer expected(fb.width(), fb.height(), kBackground);
    for (const Drawn& pixel : drawn) {
        expected.setPixel(pixel.x, pixel.y, pixel.rgb);
    }
    for (int32_t y = 0; y < fb.height(); ++y) {
        for (int32_t x = 0; x < fb.width(); ++x) {
            // A failed assertion ends only this helper, at the first wrong pixel; the calling test
            // runs on.
            ASSERT_EQ(fb.pixel(x, y), expected.pixel(x, y)) << "at " << x << "," << y;
        }
    }
}

// The pixels of `area`, each coloured by pixel(x, y).
template <typename Pixel> std::vector<Drawn> drawnOver(const Rect& area, Pixel pixel) {
    std::vector<Drawn> drawn;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        for (int32_t x = area.left; x < area.right; ++x) {
            drawn.push_back({x, y, pixel(x, y)});
        }
    }
    return drawn;
}

TEST(Framebuffer, StartsFilledAndAnswersZeroOutsideItself) {
    Framebuffer fb(3, 2, 0xAB123456);
    EXPECT_EQ(fb.pixels().size(), 6u);
    EXPECT_EQ(fb.pixel(2, 1), 0x123456u); // no alpha byte kept
    EXPECT_EQ(fb.pixel(3, 0), 0u);
    EXPECT_EQ(fb.pixel(-1, 0), 0u);
    EXPECT_EQ(fb.pixel(0, 2), 0u);
}

TEST(Framebuffer, IgnoresPixelsSetOutsideItself) {
    Framebuffer fb(3, 2, kBackground);
    // With kMin and kMax, a 32-bit y * width + x would overflow if it were computed before the
    // bounds check.
    for (const auto& [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {kMin, kMax}}) {
        fb.setPixel(x, y, 0xFFFFFF);
    }
    fb.setPixel(1, 1, 0x654321);
    expectOnly(fb, {{1, 1, 0x654321}});
}

TEST(Framebuffer, RefusesSidesOutsideItsCap) {
    for (const auto& [width, height] :
         {std::pair{-1, 10}, {10, -1}, {Framebuffer::kMaxSide + 1, 1}, {1, kMax}}) {
        EXPECT_THROW(Framebuffer(width, height), std::invalid_argument) << width << "x" << height;
    }
    EXPECT_EQ(Framebuffer(0, 0).pixels().size(), 0u);
}

struct FillCase {
    const char* name;
    Rect rect;
    Rect clip;
    Rect expected; // the filled pixels on a 10 x 8 framebuffer
};

class FillTest : public testing::TestWithParam<FillCase> {};

TEST_P(FillTest, FillsExactlyTheVisiblePart) {
    const FillCase& c = GetParam();
    Framebuffer fb(10, 8, kBackground);
    fb.fill(c.rect, 0x00FF00, c.clip);
    expectOnly(fb, drawnOver(c.expected, [](int32_t, int32_t) { return 0x00FF00u; }));
}

// In past_the_edges, {8, 6, 40, 40} is cut to 10 x 8 and fills x 8 to 9 and y 6 to 7, four pixels.
// Inverted rectangles and clips count as empty and are not turned round. The names become part of
// the test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillTest,
    testing::Values(FillCase{"inside", {2, 1, 5, 4}, kEverywhere, {2, 1, 5, 4}},
                    FillCase{"negative_corner", {-3, -2, 2, 3}, kEverywhere, {0, 0, 2, 3}},
                    FillCase{"past_the_edges", {8, 6, 40, 40}, kEverywhere, {8, 6, 10, 8}},
                    FillCase{"extreme_rect", kEverywhere, kEverywhere, {0, 0, 10, 8}},
                    FillCase{"clipped", {0, 0, 10, 8}, {3, 2, 6, 7}, {3, 2, 6, 7}},
                    FillCase{"clip_elsewhere", {0, 0, 3, 3}, {5, 5, 9, 9}, {0, 0, 0, 0}},
                    FillCase{"inverted_rect", {5, 5, 2, 2}, kEverywhere, {0, 0, 0, 0}},
                    FillCase{"inverted_clip", {0, 0, 10, 8}, {6, 6, 1, 1}, {0, 0, 0, 0}}),
    [](const auto& instance) { return instance.param.name; });

// A 3 x 2 picture: A K B / Z C K, K the magenta key, Z red with alpha 0.
constexpr uint32_t kA = 0xFF112233;
constexpr uint32_t kB = 0xFF445566;
constexpr uint32_t kC = 0x80778899; // partial alpha is drawn as it is
// Stored row by row from the top. The key pixels carry alpha 0xFF while kMagenta has none, so the
// key must be compared without the top byte.
const std::vector<uint32_t> kPicture{kA, 0xFFFF00FF, kB, 0x00FF0000, kC, 0xFFFF00FF};

struct CopyCase {
    const char* name;
    int32_t x, y, w, h, sx, sy;
    Rect clip;
    std::vector<Drawn> expected;
};

class CopyTransparentTest : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyTransparentTest, DrawsOnlyTheVisibleOpaquePixelsOfTheSource) {
    const CopyCase& c = GetParam();
    Framebuffer fb(6, 5, kBackground);
    fb.copyTransparent(c.x, c.y, c.w, c.h, keyedPicture(kPicture, 3, 2, kMagenta), c.sx, c.sy,
                       c.clip);
    expectOnly(fb, c.expected);
}

// In negative_x the picture starts at column -2, so only its column 2 shows: B lands at 0,0 and
// the key below it is skipped. In negative_source_offset, source pixel 0,0 lands at 2,1. A size
// beyond the source does not repeat it. In extreme_position the sum of position and size exceeds
// int32_t, and nothing may be drawn.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyTransparentTest,
    testing::Values(
        CopyCase{"whole",
                 1,
                 1,
                 3,
                 2,
                 0,
                 0,
                 kEverywhere,
                 {{1, 1, 0x112233}, {3, 1, 0x445566}, {2, 2, 0x778899}}},
        CopyCase{"larger_than_source",
                 1,
                 1,
                 50,
                 50,
                 0,
                 0,
                 kEverywhere,
                 {{1, 1, 0x112233}, {3, 1, 0x445566}, {2, 2, 0x778899}}},
        CopyCase{"smaller_than_source", 1, 1, 1, 1, 0, 0, kEverywhere, {{1, 1, 0x112233}}},
        CopyCase{"negative_x", -2, 0, 3, 2, 0, 0, kEverywhere, {{0, 0, 0x445566}}},
        CopyCase{"negative_y", 1, -1, 3, 2, 0, 0, kEverywhere, {{2, 0, 0x778899}}},
        CopyCase{"source_offset", 0, 0, 3, 2, 1, 1, kEverywhere, {{0, 0, 0x778899}}},
        CopyCase{"negative_source_offset",
                 0,
                 0,
                 5,
                 5,
                 -2,
                 -1,
                 kEverywhere,
                 {{2, 1, 0x112233}, {4, 1, 0x445566}, {3, 2, 0x778899}}},
        CopyCase{"clipped", 1, 1, 3, 2, 0, 0, {2, 0, 6, 5}, {{3, 1, 0x445566}, {2, 2, 0x778899}}},
        CopyCase{"past_the_edge", 4, 4, 3, 2, 0, 0, kEverywhere, {{4, 4, 0x112233}}},
        CopyCase{"negative_size", 1, 1, -3, -2, 0, 0, kEverywhere, {}},
        CopyCase{"extreme_position", kMax, kMax, kMax, kMax, kMin, kMin, kEverywhere, {}}),
    [](const auto& instance) { return instance.param.name; });

TEST(Framebuffer, CopiesNothingFromASourceSmallerThanItsSize) {
    Framebuffer fb(6, 5, kBackground);
    fb.copyTransparent(0, 0, 3, 3, keyedPicture(kPicture, 3, 3, kMagenta), 0, 0, kEverywhere);
    fb.copyTransparent(0, 0, 3, 2, keyedPicture(kPicture, -3, -2, kMagenta), 0, 0, kEverywhere);
    fb.copyTransparent(0, 0, 3, 2, KeyedPicture{3, 2, {kA & 0xFFFFFF}}, 0, 0, kEverywhere);
    expectOnly(fb, {});
}

TEST(Framebuffer, KeysAPictureOnItsColourAlone) {
    constexpr uint32_t out = KeyedPicture::kLeftOut;
    const std::vector<uint32_t> picture{0xFFFF00FF, 0x01FF00FF, 0x00FF00FF, 0x00123456,
                                        0x01123456, 0xFFFF00FE, 0xFF000000, 0x80FFFFFF};
    const KeyedPicture keyed = keyedPicture(picture, 4, 2, 0xABFF00FF);
    EXPECT_EQ(keyed.width, 4);
    EXPECT_EQ(keyed.height, 2);
    EXPECT_EQ(keyed.pixels,
              (std::vector<uint32_t>{out, out, out, out, 0x123456, 0xFF00FE, 0x000000, 0xFFFFFF}));
    EXPECT_TRUE(keyedPicture(picture, 4, 3, 0xFF00FF).pixels.empty());
}

// A pixel that tells where it lies.
uint32_t numbered(int32_t x, int32_t y) {
    return static_cast<uint32_t>(0x0100 * y + x + 1);
}

Framebuffer numberedSource(int32_t width, int32_t height) {
    Framebuffer source(width, height);
    for (const Drawn& pixel : drawnOver({0, 0, width, height}, numbered)) {
        source.setPixel(pixel.x, pixel.y, pixel.rgb);
    }
    return source;
}

TEST(Framebuffer, CopiesTheAreaOfASourceOfTheSameCoordinates) {
    struct {
        const char* name;
        int32_t sourceWidth, sourceHeight;
        Rect area;
        Rect clip;
        Rect expected; // the copied pixels on a 6 x 5 framebuffer
    } const cases[] = {
        {"whole_rows", 6, 5, {0, 1, 6, 4}, kEverywhere, {0, 1, 6, 4}},
        {"part_of_rows", 6, 5, {2, 1, 5, 3}, kEverywhere, {2, 1, 5, 3}},
        {"clipped", 6, 5, {0, 0, 6, 5}, {1, 2, 4, 3}, {1, 2, 4, 3}},
        {"narrower_source", 4, 5, {0, 0, 6, 5}, kEverywhere, {0, 0, 4, 5}},
        {"wider_source", 9, 3, {0, 1, 9, 5}, kEverywhere, {0, 1, 6, 3}},
        {"past_the_edges", 6, 5, {-3, -2, 40, 40}, kEverywhere, {0, 0, 6, 5}},
        {"empty_source", 0, 0, {0, 0, 6, 5}, kEverywhere, {0, 0, 0, 0}},
        {"inverted_area", 6, 5, {5, 4, 1, 1}, kEverywhere, {0, 0, 0, 0}},
        {"extreme_area", 6, 5, kEverywhere, kEverywhere, {0, 0, 6, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Framebuffer fb(6, 5, kBackground);
        fb.copyArea(numberedSource(c.sourceWidth, c.sourceHeight), c.area, c.clip);
        expectOnly(fb, drawnOver(c.expected, numbered));
    }
}

TEST(Framebuffer, BlendsBySourceAlpha) {
    Framebuffer fb(4, 1, 0x000000);
    const std::vector<uint32_t> source{0x00FFFFFF, 0xFFFFFFFF, 0x80FFFFFF, 0xFF00FF00};
    fb.blend(0, 0, source, 4, 1, {0, 0, 3, 1});
    EXPECT_EQ(fb.pixel(0, 0), 0x000000u); // alpha 0 leaves the screen
    EXPECT_EQ(fb.pixel(1, 0), 0xFFFFFFu); // alpha 255 replaces it
    EXPECT_EQ(fb.pixel(2, 0), 0x808080u); // 128 of 255 towards white
    EXPECT_EQ(fb.pixel(3, 0), 0x000000u); // outside the clip
}

TEST(Framebuffer, BlendsOnlyTheVisiblePartOfAPictureOffTheEdge) {
    Framebuffer fb(2, 2, kBackground);
    const std::vector<uint32_t> source(9, 0xFF0000FF);
    // The picture covers x -2 to 0 and y -1 to 1, which leaves column 0 of both rows visible.
    fb.blend(-2, -1, source, 3, 3, kEverywhere);
    expectOnly(fb, {{0, 0, 0x0000FF}, {0, 1, 0x0000FF}});
}

TEST(Framebuffer, FillsWhereTheMaskIsSet) {
    Framebuffer fb(3, 3, kBackground);
    const std::vector<uint8_t> mask{1, 0, 1, 1};
    const LaneMask laned = laneMask(mask, 2, 2);
    fb.fillMask(-1, 1, laned, 0xABCDEF, kEverywhere);
    fb.fillMask(1, 0, laned, 0x123456, {0, 0, 3, 1});
    fb.fillMask(0, 0, laneMask(mask, 2, 3), 0xFFFFFF, kEverywhere); // mask too small: refused
    expectOnly(fb, {{0, 2, 0xABCDEF}, {1, 0, 0x123456}});
}

TEST(Framebuffer, LaysAMaskOutInWholeLanes) {
    struct Case {
        std::vector<uint8_t> mask;
        int32_t width;
        int32_t height;
        LaneMask laned;
    };
    constexpr uint32_t S = LaneMask::kSet;
    const Case cases[] = {
        {{0, 7, 7, 0, 1}, 5, 1, {5, 1, 8, {0, S, S, 0, S, 0, 0, 0}}},
        {{1, 1, 1, 1}, 2, 2, {2, 2, 8, {S, S, 0, 0, 0, 0, 0, 0, S, S, 0, 0, 0, 0, 0, 0}}},
        {{0, 1, 1, 0}, 2, 2, {2, 2, 8, {0, S, 0, 0, 0, 0, 0, 0, S, 0, 0, 0, 0, 0, 0, 0}}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 1},
         9,
         1,
         {9, 1, 16, {0, 0, 0, 0, 0, 0, 0, 0, S, 0, 0, 0, 0, 0, 0, 0}}},
        {{0, 0, 0, 0}, 4, 1, {}}, // nothing set
        {{1, 1, 1}, 2, 2, {}},    // smaller than its size
        {{1, 1}, -1, -2, {}},     // a negative size
        {{}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        const LaneMask laned = laneMask(c.mask, c.width, c.height);
        EXPECT_EQ(laned, c.laned) << c.width << " x " << c.height;
    }
}

// A mask of 11 columns at x = -2: rows set at 0..4, at 1, at 0..4, and across its whole width.
LaneMask edgeMask() {
    std::vector<uint8_t> mask(4 * 11, 0);
    const auto setRow = [&mask](int32_t row, int32_t left, int32_t right) {
        std::fill(mask.begin() + row * 11 + left + 2, mask.begin() + row * 11 + right + 2, 1);
    };
    setRow(0, 0, 5);
    setRow(1, 1, 2);
    setRow(2, 0, 5);
    setRow(3, -2, 9);
    return laneMask(mask, 11, 4);
}

TEST(Framebuffer, CutsAMaskAtTheClipAndTheEdges) {
    const LaneMask mask = edgeMask();
    Framebuffer fb(5, 5, kBackground);
    fb.fillMask(-2, 0, mask, 0x111111, {1, 1, 4, 3});
    expectOnly(fb, {{1, 1, 0x111111}, {1, 2, 0x111111}, {2, 2, 0x111111}, {3, 2, 0x111111}});
    Framebuffer edges(3, 5, kBackground);
    edges.fillMask(-2, 1, mask, 0x222222, kEverywhere);
    std::vector<Drawn> drawn = drawnOver({0, 1, 3, 2}, [](int32_t, int32_t) { return 0x222222u; });
    for (const Drawn& pixel : drawnOver({0, 3, 3, 5}, [](int32_t, int32_t) { return 0x222222u; })) {
        drawn.push_back(pixel);
    }
    drawn.push_back({1, 2, 0x222222});
    expectOnly(edges, drawn);
    for (const auto& [x, y] : {std::pair{kMax, 0}, {kMin, 0}, {0, kMax}, {0, kMin}}) {
        Framebuffer far(2, 2, kBackground);
        far.fillMask(x, y, mask, 0x333333, kEverywhere);
        expectOnly(far, {});
    }
}

// Whole lanes are set where they end on the row, the pixels between the mask's own left as they
// were; at the right edge and at the bottom row, where they would not end on the row, only the
// mask's own columns are touched.
TEST(Framebuffer, SetsOnlyTheMasksOwnPixelsInWholeLanesAndAtTheEdges) {
    const std::vector<uint8_t> mask{1, 0, 1, 0, 1, 0};
    const LaneMask laned = laneMask(mask, 3, 2);
    ASSERT_EQ(laned.stride, LaneMask::kLanes);
    Framebuffer fb(12, 4, kBackground);
    fb.fillMask(1, 0, laned, 0x444444, kEverywhere);  // whole lanes: 1 + 8 <= 12
    fb.fillMask(9, 2, laned, 0x555555, kEverywhere);  // at the right edge of the bottom rows
    fb.fillMask(10, 0, laned, 0x666666, kEverywhere); // cut by the right edge
    expectOnly(fb, {{1, 0, 0x444444},
                    {3, 0, 0x444444},
                    {2, 1, 0x444444},
                    {9, 2, 0x555555},
                    {11, 2, 0x555555},
                    {10, 3, 0x555555},
                    {10, 0, 0x666666},
                    {11, 1, 0x666666}});
}

TEST(Framebuffer, IntersectsRectangles) {
    EXPECT_EQ(intersection({0, 0, 10, 10}, {5, -5, 20, 5}), (Rect{5, 0, 10, 5}));
    // Only emptiness is checked for rectangles that do not meet, not particular numbers.
    const Rect apart = intersection({0, 0, 2, 2}, {5, 5, 9, 9});
    EXPECT_TRUE(apart.right <= apart.left && apart.bottom <= apart.top);
}

TEST(Framebuffer, ConvertsPlatformColoursToPixels) {
    // Platform colours hold red in the low byte, so this one is 0x563412 and toRgb swaps red and
    // blue.
    EXPECT_EQ(toRgb(rgb(0x12, 0x34, 0x56)), 0x123456u);
    EXPECT_EQ(toRgb(0x00FF0000), 0x0000FFu); // blue
    EXPECT_EQ(toRgb(0x000000FF), 0xFF0000u); // red
    EXPECT_EQ(toRgb(0xFF000000), 0x000000u); // the unused top byte is dropped
}

} // namespace
} // namespace kavri::sim
