/*
 * Runs decodeBmp on two sources of input: sample files under bmpsuite/ in the test data, and small
 * files that bmpFile composes in memory. Sample files are decoded and compared with PNG
 * renderings, or checked for properties such as size, opacity and the set of colours. Composed
 * files pin down single rules with pixel values worked out by hand. Pixels are 32-bit values with
 * alpha in the top byte, then red, green and blue, stored from the top row. Tests that read sample
 * files begin with the skip macro, while the composed ones run without test data.
 */
#include "imaging/picture.h"
#include "picture_test_support.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kavri::sim {
namespace {

using testing::caseName;
using testing::isOpaque;
using testing::readBytes;
using testing::samePixels;
using testing::testDataFiles;
using testing::testDataPath;

std::optional<Picture> decodeSuiteFile(const std::string& relative) {
    return decodeBmp(readBytes(testDataPath("bmpsuite/" + relative)));
}

// A rendering that cannot be read as PNG becomes a default Picture, so callers never dereference
// an empty optional. The comparison in the calling test then has to expose it.
Picture reference(const std::string& name) {
    return decodePng(readBytes(testDataPath("bmpsuite/html/" + name))).value_or(Picture{});
}

// Plain testing:: means the project's helper namespace inside kavri::sim, so GoogleTest's own
// names need the leading colons.
std::string fileCaseName(const ::testing::TestParamInfo<std::string>& testCase) {
    return caseName(testCase.param);
}

class GoodBmpFile : public ::testing::TestWithParam<std::string> {};
// Without the picture suites there is no file to run it on.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoodBmpFile);

TEST_P(GoodBmpFile, Decodes) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    const auto picture = decodeSuiteFile("g/" + GetParam());
    ASSERT_TRUE(picture.has_value());
    // The cast comes before the multiplication, so the product is computed as size_t and not as
    // int.
    EXPECT_EQ(picture->pixels.size(), static_cast<size_t>(picture->width) * picture->height);
}

// The directory is listed while tests are being registered, before the skip macro in a test body
// could act. An absent directory therefore has to be tolerated as an empty list. The name function
// must give a distinct name for each file, since GoogleTest rejects duplicates within a suite.
INSTANTIATE_TEST_SUITE_P(BmpSuite, GoodBmpFile, ::testing::ValuesIn(testDataFiles("bmpsuite/g")),
                         fileCaseName);

class BadBmpFile : public ::testing::TestWithParam<std::string> {};
// Without the picture suites there is no file to run it on.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BadBmpFile);

TEST_P(BadBmpFile, IsRefused) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    EXPECT_FALSE(decodeSuiteFile("b/" + GetParam()).has_value());
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, BadBmpFile, ::testing::ValuesIn(testDataFiles("bmpsuite/b")),
                         fileCaseName);

// Every questionable file is the same 127 x 64 picture in some encoding: decoded or refused,
// never anything else.
class QuestionableBmpFile : public ::testing::TestWithParam<std::string> {};
// Without the picture suites there is no file to run it on.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(QuestionableBmpFile);

// Both outcomes pass, but a picture that is returned must have the full size. A partly decoded
// file may not come back with fewer rows.
TEST_P(QuestionableBmpFile, DecodesWholeOrIsRefused) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    const auto picture = decodeSuiteFile("q/" + GetParam());
    if (picture) {
        EXPECT_EQ(picture->width, 127);
        EXPECT_EQ(picture->height, 64);
        EXPECT_EQ(picture->pixels.size(), 127u * 64u);
    }
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, QuestionableBmpFile,
                         ::testing::ValuesIn(testDataFiles("bmpsuite/q")), fileCaseName);

// The file path is relative to bmpsuite/ and the reference to bmpsuite/html/. The tolerance goes
// to samePixels unchanged.
struct ReferenceCase {
    std::string file;
    std::string reference;
    // The 8-bit palette files have green 43 where their renderings have 42.
    int tolerance;
};

class BmpAgainstReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(BmpAgainstReference, HasTheRenderedPixels) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    const auto picture = decodeSuiteFile(GetParam().file);
    ASSERT_TRUE(picture.has_value());
    EXPECT_TRUE(samePixels(*picture, reference(GetParam().reference), GetParam().tolerance));
}

// Several files share one rendering: rgb24.bmp, rgb32.bmp and rgb32bf.bmp must all come out as
// rgb24.png. This holds the different encodings to one result.
INSTANTIATE_TEST_SUITE_P(
    BmpSuite, BmpAgainstReference,
    ::testing::Values(
        ReferenceCase{"g/pal1.bmp", "pal1.png", 0}, ReferenceCase{"g/pal1bg.bmp", "pal1bg.png", 0},
        ReferenceCase{"g/pal1wb.bmp", "pal1.png", 0}, ReferenceCase{"g/pal4.bmp", "pal4.png", 0},
        ReferenceCase{"g/pal4rle.bmp", "pal4.png", 0}, ReferenceCase{"g/pal8.bmp", "pal8.png", 1},
        ReferenceCase{"g/pal8-0.bmp", "pal8.png", 1},
        ReferenceCase{"g/pal8nonsquare.bmp", "pal8nonsquare-e.png", 1},
        ReferenceCase{"g/pal8os2.bmp", "pal8.png", 1},
        ReferenceCase{"g/pal8rle.bmp", "pal8.png", 1},
        ReferenceCase{"g/pal8topdown.bmp", "pal8.png", 1},
        ReferenceCase{"g/pal8v4.bmp", "pal8.png", 1}, ReferenceCase{"g/pal8v5.bmp", "pal8.png", 1},
        ReferenceCase{"g/pal8w124.bmp", "pal8w124.png", 1},
        ReferenceCase{"g/pal8w125.bmp", "pal8w125.png", 1},
        ReferenceCase{"g/pal8w126.bmp", "pal8w126.png", 1},
        ReferenceCase{"g/rgb16-565.bmp", "rgb16-565.png", 0},
        ReferenceCase{"g/rgb16-565pal.bmp", "rgb16-565.png", 0},
        ReferenceCase{"g/rgb16.bmp", "rgb16.png", 0}, ReferenceCase{"g/rgb24.bmp", "rgb24.png", 0},
        ReferenceCase{"g/rgb24pal.bmp", "rgb24.png", 0},
        ReferenceCase{"g/rgb32.bmp", "rgb24.png", 0},
        ReferenceCase{"g/rgb32bf.bmp", "rgb24.png", 0},
        ReferenceCase{"q/pal8offs.bmp", "pal8.png", 1},
        ReferenceCase{"q/pal8os2sp.bmp", "pal8.png", 1},
        ReferenceCase{"q/pal8os2v2.bmp", "pal8.png", 1},
        ReferenceCase{"q/pal8os2v2-16.bmp", "pal8.png", 1},
        ReferenceCase{"q/pal8oversizepal.bmp", "pal8.png", 1},
        ReferenceCase{"q/rgb24largepal.bmp", "rgb24.png", 0},
        ReferenceCase{"q/rgb32bf-xbgr.bmp", "rgb24.png", 0},
        ReferenceCase{"q/rgb32h52.bmp", "rgb24.png", 0},
        // 10- and 11-bit channels round one level apart from the rendering.
        ReferenceCase{"q/rgb32-111110.bmp", "rgb24.png", 1}),
    [](const ::testing::TestParamInfo<ReferenceCase>& testCase) {
        // Cases are named after the file, because renderings repeat and would give duplicate test
        // names.
        return caseName(testCase.param.file);
    });

// Opacity is checked on its own first, so a failure shows whether the fourth byte leaked into
// alpha or the colours themselves are wrong.
TEST(BmpDecoder, TreatsTheFourthByteOf32BitPixelsAsPadding) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    const auto picture = decodeSuiteFile("q/rgb32fakealpha.bmp");
    ASSERT_TRUE(picture.has_value());
    EXPECT_TRUE(isOpaque(*picture));
    EXPECT_TRUE(samePixels(*picture, reference("rgb24.png")));
}

TEST(BmpDecoder, KeepsTheAlphaOfAlphaMasks) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    const Picture rendered = reference("rgb24.png");
    // The trace names the file in failure messages. A failed ASSERT leaves the whole test, so
    // later files in the list are then not tried.
    for (const char* file : {"q/rgba32.bmp", "q/rgba32abf.bmp", "q/rgba32h56.bmp"}) {
        SCOPED_TRACE(file);
        const auto picture = decodeSuiteFile(file);
        ASSERT_TRUE(picture.has_value());
        // The loop below indexes both pixel vectors with one counter, so unequal sizes must stop
        // the test here.
        ASSERT_EQ(picture->pixels.size(), rendered.pixels.size());
        std::set<uint32_t> alphas;
        for (size_t i = 0; i < picture->pixels.size(); ++i) {
            const uint32_t pixel = picture->pixels[i];
            alphas.insert(pixel >> 24);
            // Colours are compared only where the pixel is opaque. Elsewhere the rendering has no
            // matching value, and the pixel counts only through its alpha.
            if (pixel >> 24 == 0xFF) {
                EXPECT_EQ(pixel, rendered.pixels[i]) << "pixel " << i;
            }
        }
        // Fully clear, fully opaque and at least one level between must occur. That rules out a
        // decoder that drops the alpha or reduces it to on and off.
        EXPECT_TRUE(alphas.count(0) == 1 && alphas.count(0xFF) == 1 && alphas.size() > 2);
    }
}

// A channel of `bits` bits scaled to 8 takes only the values round(k * 255 / (2^bits - 1)).
bool isOnScale(uint32_t value, uint32_t bits) {
    // The bit count must be at least 1: zero would make this 0 and the last line divide by it.
    const uint32_t maximum = (1u << bits) - 1;
    // Finds the nearest level for the value; adding 127 rounds instead of truncating. With 2 bits
    // the maximum is 3, and 85 gives (255 + 127) / 255 = 1.
    const uint32_t level = (value * maximum + 127) / 255;
    // Scales the level back up and compares. Level 1 of 3 gives (255 + 1) / 3 = 85, so 85 is on
    // the scale; 84 also finds level 1 but is not equal to 85.
    return (level * 255 + maximum / 2) / maximum == value;
}

// The widths describe the masks stored in the file. They are not read from it, so a new case must
// state them correctly.
struct NarrowMaskCase {
    std::string file;
    uint32_t redBits;
    uint32_t greenBits;
    uint32_t blueBits;
    uint32_t alphaBits; // 0: opaque
};

class NarrowMasks : public ::testing::TestWithParam<NarrowMaskCase> {};

TEST_P(NarrowMasks, ScaleEveryChannelToEightBits) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    const NarrowMaskCase& masks = GetParam();
    const auto picture = decodeSuiteFile(masks.file);
    ASSERT_TRUE(picture.has_value());
    std::set<uint32_t> reds;
    for (const uint32_t pixel : picture->pixels) {
        const uint32_t alpha = pixel >> 24;
        // Zero alpha bits are handled apart because isOnScale cannot take them. The ASSERT stops
        // at the first wrong pixel instead of reporting thousands.
        ASSERT_TRUE(masks.alphaBits == 0 ? alpha == 0xFF : isOnScale(alpha, masks.alphaBits));
        ASSERT_TRUE(isOnScale(pixel >> 16 & 0xFF, masks.redBits));
        ASSERT_TRUE(isOnScale(pixel >> 8 & 0xFF, masks.greenBits));
        ASSERT_TRUE(isOnScale(pixel & 0xFF, masks.blueBits));
        reds.insert(pixel >> 16 & 0xFF);
    }
    // Each red level must occur, 4 for two bits and 16 for four. Without this a channel stuck at 0
    // would pass the scale checks above.
    EXPECT_EQ(reds.size(), size_t{1} << masks.redBits);
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, NarrowMasks,
                         ::testing::Values(NarrowMaskCase{"q/rgb16-231.bmp", 2, 3, 1, 0},
                                           NarrowMaskCase{"q/rgba16-4444.bmp", 4, 4, 4, 4}),
                         [](const ::testing::TestParamInfo<NarrowMaskCase>& testCase) {
                             return caseName(testCase.param.file);
                         });

struct RleTransparencyCase {
    std::string file;
    std::string reference;
    int tolerance;
};

class RleTransparency : public ::testing::TestWithParam<RleTransparencyCase> {};

// The rendering has colours where the file skips pixels, so the expected picture is adjusted to
// the decoded one. Positions that came out as 0 are cleared in it, and the remaining pixels must
// match the rendering.
TEST_P(RleTransparency, LeavesSkippedPixelsTransparent) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    const auto picture = decodeSuiteFile(GetParam().file);
    ASSERT_TRUE(picture.has_value());
    Picture expected = reference(GetParam().reference);
    ASSERT_EQ(expected.pixels.size(), picture->pixels.size());
    size_t skipped = 0;
    for (size_t i = 0; i < picture->pixels.size(); ++i) {
        // An opaque black pixel is 0xFF000000, so a value of 0 can only be a transparent one and
        // is not confused with black.
        if (picture->pixels[i] == 0) {
            expected.pixels[i] = 0;
            ++skipped;
        }
    }
    // A decoder that filled the gaps with the rendering's colours would pass the comparison below;
    // this demands at least one gap.
    EXPECT_GT(skipped, 0u);
    EXPECT_TRUE(samePixels(*picture, expected, GetParam().tolerance));
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, RleTransparency,
                         ::testing::Values(RleTransparencyCase{"q/pal4rletrns.bmp", "pal4.png", 0},
                                           RleTransparencyCase{"q/pal8rletrns.bmp", "pal8.png", 1}),
                         [](const ::testing::TestParamInfo<RleTransparencyCase>& testCase) {
                             return caseName(testCase.param.file);
                         });

// Reduces the picture to its distinct values, so position and frequency play no part in the
// comparison.
std::set<uint32_t> coloursOf(const Picture& picture) {
    return {picture.pixels.begin(), picture.pixels.end()};
}

TEST(BmpDecoder, DecodesTwoBitPixels) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    const auto picture = decodeSuiteFile("q/pal2.bmp");
    ASSERT_TRUE(picture.has_value());
    // Set equality works both ways: all four greys must occur and no fifth value may.
    EXPECT_EQ(coloursOf(*picture),
              (std::set<uint32_t>{0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}));
}

TEST(BmpDecoder, DecodesAOneEntryPalette) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    const auto picture = decodeSuiteFile("q/pal1p1.bmp");
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(coloursOf(*picture), (std::set<uint32_t>{0xFF4040FF}));
}

// The test over questionable files accepts either outcome for these two; here only a refusal
// passes.
TEST(BmpDecoder, RefusesEmbeddedJpegAndPng) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    EXPECT_FALSE(decodeSuiteFile("q/rgb24jpeg.bmp").has_value());
    EXPECT_FALSE(decodeSuiteFile("q/rgb24png.bmp").has_value());
}

TEST(BmpDecoder, RefusesAGiantSizeBeforeAllocating) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    const std::vector<uint8_t> bytes = readBytes(testDataPath("bmpsuite/b/reallybig.bmp"));
    // The reset follows the reading of the file, so the input buffer does not count towards the
    // largest allocation.
    testing::resetLargestAllocation();
    EXPECT_FALSE(decodeBmp(bytes).has_value());
    // The limit is 1 MiB, which leaves room for small working buffers but not for the pixels of a
    // giant picture.
    EXPECT_LT(testing::largestAllocation(), size_t{1} << 20);
}

// With the file and image sizes of the header cleared, only the pixel data can tell that the
// file is cut short.
class TruncatedBmp : public ::testing::TestWithParam<std::string> {};

TEST_P(TruncatedBmp, IsRefusedAtEveryLength) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    std::vector<uint8_t> bytes = readBytes(testDataPath("bmpsuite/" + GetParam()));
    // Bytes 2 to 5 hold the file size. Left in place, it would let a decoder refuse a cut by
    // comparing two numbers.
    std::fill_n(bytes.begin() + 2, 4, 0);
    // Byte 14 is the low byte of the info header's size. Only headers of 40 bytes or more have an
    // image size at offset 34; in a shorter header those bytes belong to something else and must
    // stay intact.
    if (bytes[14] >= 40) {
        std::fill_n(bytes.begin() + 34, 4, 0);
    }
    // The altered file must still decode at full length, otherwise the refusals below would prove
    // nothing about the cut.
    ASSERT_TRUE(decodeBmp(bytes).has_value());
    // The cuts run from an empty file to one byte short. Losing just the last byte must be refused
    // too, so a file with unused bytes at its end does not fit this suite.
    for (size_t size = 0; size < bytes.size(); ++size) {
        ASSERT_FALSE(decodeBmp(std::span(bytes).first(size)).has_value()) << size << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, TruncatedBmp,
                         ::testing::Values("g/pal4rle.bmp", "g/pal8rle.bmp", "g/pal8os2.bmp",
                                           "g/rgb24.bmp", "g/rgb16-565.bmp"),
                         fileCaseName);

// A 40-byte-header file with the given palette (0xRRGGBB), bit masks and pixel data.
struct BmpFields {
    // Tests fill this struct by position, so reordering fields or inserting one changes the
    // meaning of their initialisers.
    int32_t width = 4;
    // A negative height marks a picture stored from the top row down.
    int32_t height = 2;
    uint16_t bitsPerPixel = 8;
    // The tests use 0 for plain pixels, 1 for 8-bit runs, 2 for 4-bit runs and 3 for bit masks.
    uint32_t compression = 0;
    std::vector<uint32_t> palette;
    std::vector<uint32_t> masks;
    std::vector<uint8_t> data;
    // When false, the header states 0 colours although the palette is still written.
    bool statesColourCount = true;
};

// Emits the low byte first: 0x1234 in two bytes becomes 34 12. Higher bytes that do not fit are
// dropped, and the count may not exceed 4, since a shift by 32 bits is undefined.
void putLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

std::vector<uint8_t> bmpFile(const BmpFields& fields) {
    // The pixel data starts after 14 bytes of file header, 40 of info header, the masks and the
    // palette. Three palette colours give 54 + 12 = 66.
    const auto offset =
        static_cast<uint32_t>(54 + 4 * fields.masks.size() + 4 * fields.palette.size());
    std::vector<uint8_t> out{'B', 'M'};
    putLittleEndian(out, offset + static_cast<uint32_t>(fields.data.size()), 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, offset, 4);
    putLittleEndian(out, 40, 4);
    // The casts keep the bit pattern of negative sizes, so -2 is written as FE FF FF FF.
    putLittleEndian(out, static_cast<uint32_t>(fields.width), 4);
    putLittleEndian(out, static_cast<uint32_t>(fields.height), 4);
    putLittleEndian(out, 1, 2);
    putLittleEndian(out, fields.bitsPerPixel, 2);
    putLittleEndian(out, fields.compression, 4);
    putLittleEndian(out, static_cast<uint32_t>(fields.data.size()), 4);
    putLittleEndian(out, 2835, 4);
    putLittleEndian(out, 2835, 4);
    putLittleEndian(out,
                    fields.statesColourCount ? static_cast<uint32_t>(fields.palette.size()) : 0, 4);
    putLittleEndian(out, 0, 4);
    for (const uint32_t mask : fields.masks) {
        putLittleEndian(out, mask, 4);
    }
    // Little-endian order turns 0xRRGGBB into blue, green, red and a zero byte, which is the
    // layout of a palette entry.
    for (const uint32_t colour : fields.palette) {
        putLittleEndian(out, colour, 4);
    }
    // The data is copied as given. Callers supply the row padding to 4 bytes and, for a positive
    // height, put the bottom row first.
    out.insert(out.end(), fields.data.begin(), fields.data.end());
    return out;
}

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kBlack = 0xFF000000;
// Stands for a pixel the stream never wrote, as opposed to opaque black.
constexpr uint32_t kClear = 0;

struct RleCase {
    std::string name;
    uint32_t compression;
    // Pairs of count and value; a count of 0 introduces an end of line (0), the end mark (1), a
    // move (2) or a literal of three or more pixels.
    std::vector<uint8_t> stream;
    std::optional<std::vector<uint32_t>> pixels; // 4 x 2 from the top row; nothing: refused
};

class RleStream : public ::testing::TestWithParam<RleCase> {};

TEST_P(RleStream, DecodesOrIsRefused) {
    const RleCase& rle = GetParam();
    const uint16_t bits = rle.compression == 1 ? 8 : 4;
    // The palette is red, green, blue, so index 3 is the first one past it.
    const auto picture = decodeBmp(
        bmpFile({4, 2, bits, rle.compression, {0xFF0000, 0x00FF00, 0x0000FF}, {}, rle.stream}));
    // Refusal must match on both sides. After this line a present picture also means present
    // expected pixels, so both can be dereferenced.
    ASSERT_EQ(picture.has_value(), rle.pixels.has_value());
    if (picture) {
        EXPECT_EQ(*picture, (Picture{4, 2, *rle.pixels}));
    }
}

// Streams fill the bottom row first, while the expected pixels start at the top. In
// DeltaSkipsPixels the move goes one right and one up from the bottom left corner, so the run of
// two reds lands on columns 1 and 2 of the top row. In PaddedLiteral three indices are followed by
// a filler byte that keeps the stream at an even length. LiteralCutShort announces four indices
// with two bytes left.
INSTANTIATE_TEST_SUITE_P(
    BmpDecoder, RleStream,
    ::testing::Values(
        RleCase{"RunsAndEndOfLine",
                1,
                {4, 0, 0, 0, 2, 1, 2, 2, 0, 1},
                std::vector{kGreen, kGreen, kBlue, kBlue, kRed, kRed, kRed, kRed}},
        // An end of line after the top row's pixels ends the picture, and the end mark follows.
        RleCase{"EndOfLineOnTheTopRow",
                1,
                {4, 0, 0, 0, 4, 1, 0, 0, 0, 1},
                std::vector{kGreen, kGreen, kGreen, kGreen, kRed, kRed, kRed, kRed}},
        RleCase{"PaddedLiteral",
                1,
                {0, 3, 0, 1, 2, 0, 1, 2, 0, 0, 0, 1},
                std::vector{kClear, kClear, kClear, kClear, kRed, kGreen, kBlue, kBlue}},
        RleCase{"DeltaSkipsPixels",
                1,
                {0, 2, 1, 1, 2, 0, 0, 1},
                std::vector{kClear, kRed, kRed, kClear, kClear, kClear, kClear, kClear}},
        RleCase{"EarlyEndOfBitmap",
                1,
                {1, 1, 0, 1},
                std::vector{kClear, kClear, kClear, kClear, kGreen, kClear, kClear, kClear}},
        RleCase{"Rle4RunsAlternateAndLiteralsPack",
                2,
                {4, 0x12, 0, 0, 0, 4, 0x21, 0x12, 0, 1},
                std::vector{kBlue, kGreen, kGreen, kBlue, kGreen, kBlue, kGreen, kBlue}},
        RleCase{"EndsBeforeItsEndMark", 1, {4, 0, 0, 0}, std::nullopt},
        RleCase{"RunPastTheRowEnd", 1, {5, 0, 0, 1}, std::nullopt},
        RleCase{"IndexPastThePalette", 1, {1, 3, 0, 1}, std::nullopt},
        RleCase{"Rle4IndexPastThePalette", 2, {2, 0x03, 0, 1}, std::nullopt},
        RleCase{"DeltaPastTheTopRow", 1, {0, 2, 0, 3, 0, 1}, std::nullopt},
        RleCase{"LiteralCutShort", 1, {0, 4, 0, 1}, std::nullopt},
        RleCase{"PixelsAboveTheTopRow", 1, {0, 0, 0, 0, 1, 0, 0, 1}, std::nullopt}),
    [](const ::testing::TestParamInfo<RleCase>& testCase) { return testCase.param.name; });

TEST(BmpDecoder, PadsAPaletteWithoutStatedSizeWithBlack) {
    // One row of two pixels, indices 1 and 7, plus two bytes of padding. With two colours stated,
    // index 7 is out of range.
    BmpFields fields{2, 1, 8, 0, {0xFF0000, 0x00FF00}, {}, {1, 7, 0, 0}};
    EXPECT_FALSE(decodeBmp(bmpFile(fields)).has_value());
    // Only the stated count changes. Index 1 still reads the stored green, while 7 falls on an
    // entry the file does not hold.
    fields.statesColourCount = false;
    const auto picture = decodeBmp(bmpFile(fields));
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->pixels, (std::vector<uint32_t>{kGreen, kBlack}));
}

TEST(BmpDecoder, RefusesTopDownRle) {
    // The stream is a lone end mark, which is accepted with a positive height. The sign of the
    // height is thus what the next line tests.
    EXPECT_TRUE(decodeBmp(bmpFile({4, 2, 8, 1, {0xFF0000}, {}, {0, 1}})).has_value());
    EXPECT_FALSE(decodeBmp(bmpFile({4, -2, 8, 1, {0xFF0000}, {}, {0, 1}})).has_value());
}

struct SizeCase {
    std::string name;
    int32_t width;
    int32_t height;
};

class ImpossibleSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ImpossibleSize, IsRefusedBeforeAllocating) {
    // A 4 x 4 picture at 24 bits needs 48 bytes, so 64 are enough for the zero and negative cases,
    // and their refusal cannot come from missing data.
    const std::vector<uint8_t> bytes =
        bmpFile({GetParam().width, GetParam().height, 24, 0, {}, {}, std::vector<uint8_t>(64)});
    testing::resetLargestAllocation();
    EXPECT_FALSE(decodeBmp(bytes).has_value());
    EXPECT_LT(testing::largestAllocation(), size_t{1} << 20);
}

// The extremes aim at arithmetic: INT32_MIN has no positive counterpart in 32 bits, and the
// product of the largest sides does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(BmpDecoder, ImpossibleSize,
                         ::testing::Values(SizeCase{"ZeroWidth", 0, 4},
                                           SizeCase{"ZeroHeight", 4, 0},
                                           SizeCase{"NegativeWidth", -4, 4},
                                           SizeCase{"MostNegativeHeight", 4, INT32_MIN},
                                           SizeCase{"OnePixelTooMany", 4097, 4096},
                                           SizeCase{"LargestSides", INT32_MAX, INT32_MAX}),
                         [](const ::testing::TestParamInfo<SizeCase>& testCase) {
                             return testCase.param.name;
                         });

TEST(BmpDecoder, ScalesWideMasksToEightBits) {
    // Red 0x3FF, green 0x200 and blue 0x001 of 10 bits each.
    const auto picture = decodeBmp(
        bmpFile({1, 1, 32, 3, {}, {0x3FF00000, 0x000FFC00, 0x000003FF}, {0x01, 0x00, 0xF8, 0x3F}}));
    ASSERT_TRUE(picture.has_value());
    // Green is 512 * 255 / 1023 = 127.6, rounded to 0x80, and blue is 255 / 1023 = 0.2, rounded to
    // 0. No alpha mask is given, so the pixel is opaque.
    EXPECT_EQ(picture->pixels, std::vector<uint32_t>{0xFFFF8000});
}

TEST(BmpDecoder, RefusesMasksWithHolesOrBeyondThePixel) {
    const std::vector<uint8_t> pixel{0xFF, 0xFF, 0, 0}; // one row, padded to 32 bits
    // The ordinary 5-6-5 masks must be accepted with the same pixel, so the refusals below are
    // down to the red mask.
    EXPECT_TRUE(decodeBmp(bmpFile({1, 1, 16, 3, {}, {0xF800, 0x07E0, 0x001F}, pixel})).has_value());
    EXPECT_FALSE(
        decodeBmp(bmpFile({1, 1, 16, 3, {}, {0xF100, 0x07E0, 0x001F}, pixel})).has_value());
    // 0xF100 above leaves out bits 9 to 11, and 0x1F800 here reaches bit 16, which a 16-bit pixel
    // does not have.
    EXPECT_FALSE(
        decodeBmp(bmpFile({1, 1, 16, 3, {}, {0x1F800, 0x07E0, 0x001F}, pixel})).has_value());
}

} // namespace
} // namespace kavri::sim
