/*
 * Decodes small GIF files made on the spot and compares the result pixel by pixel, without any
 * tolerance. A fixture describes the screen, its frames and the expected picture; encodeGif passes
 * it through giflib into a byte vector that goes to decodeGif. Frames index one shared table of
 * black, red, green and blue. Cases that need an odd index or a giant screen use singlePixelGif,
 * which spells out the bytes itself.
 */
#include "imaging/picture.h"
#include "picture_test_support.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kavri::sim {
namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kClear = 0;

struct GifFrame {
    // The position is relative to the screen, and the frame may reach outside it.
    int left;
    int top;
    int width;
    int height;
    std::vector<uint8_t> indices; // row-major from the top; colours black, red, green, blue
    std::vector<int> storedRows;  // the order in which the file holds the rows
    // Sets only the flag in the file. The rows are not reordered for it, so storedRows must list
    // them in the order of the passes.
    bool interlaced = false;
    int transparentIndex = NO_TRANSPARENT_COLOR;
};

struct GifFixture {
    std::string name;
    int screenWidth;
    int screenHeight;
    std::vector<GifFrame> frames;
    // May be larger than the screen when a frame extends beyond it.
    Picture expected;
};

// The write callback for giflib. UserData is the vector passed to EGifOpen, which must live until
// the file is closed. Returning the full length reports success; a smaller number counts as a
// failed write.
int appendToBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
}

void putFrame(GifFileType* gif, const GifFrame& frame) {
    // The control extension applies to the image that follows, so it has to be written before the
    // image descriptor.
    if (frame.transparentIndex != NO_TRANSPARENT_COLOR) {
        GraphicsControlBlock control{};
        control.TransparentColor = frame.transparentIndex;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    }
    EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced,
                     nullptr);
    for (const int row : frame.storedRows) {
        // Finds the row by its number on display, whatever its place in the file: row 1 of a frame
        // 3 wide starts at index 3.
        const auto start = frame.indices.begin() + row * frame.width;
        // EGifPutLine takes a mutable pointer, so the const indices are copied first.
        std::vector<GifPixelType> line(start, start + frame.width);
        EGifPutLine(gif, line.data(), frame.width);
    }
}

std::vector<uint8_t> encodeGif(const GifFixture& fixture) {
    std::vector<uint8_t> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, appendToBytes, &error);
    // Selects the GIF89a header, the version that knows control extensions. It must precede the
    // screen descriptor, since that call writes the header.
    EGifSetGifVersion(gif, true);
    const GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // giflib accepts only powers of two as the size of a colour table.
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifPutScreenDesc(gif, fixture.screenWidth, fixture.screenHeight, 8, 0, map);
    // The screen descriptor call makes its own copy of the table, so this one can be freed at
    // once.
    GifFreeMapObject(map);
    for (const GifFrame& frame : fixture.frames) {
        putFrame(gif, frame);
    }
    // Closing writes the trailer and releases the giflib object, so the bytes are complete only
    // after this call.
    EGifCloseFile(gif, &error);
    return bytes;
}

GifFixture plain() {
    return {"Plain",
            3,
            2,
            {{0, 0, 3, 2, {0, 1, 2, 3, 2, 1}, {0, 1}}},
            Picture{3, 2, {kBlack, kRed, kGreen, kBlue, kGreen, kRed}}};
}

GifFixture transparentIndex() {
    GifFixture fixture = plain();
    fixture.name = "TransparentIndex";
    // Index 2 is green, so both green pixels of the plain picture turn clear and the others stay.
    fixture.frames[0].transparentIndex = 2;
    fixture.expected.pixels = {kBlack, kRed, kClear, kBlue, kClear, kRed};
    return fixture;
}

// Row y holds colour y % 4; the four passes store rows 0 and 8, 4, 2 and 6, then the odd ones.
GifFixture interlaced() {
    // A decoder that ignored the interlacing would show row 8, which is black, in second place,
    // where red is expected.
    return {
        "Interlaced",
        1,
        10,
        {{0, 0, 1, 10, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}, true}},
        Picture{1, 10, {kBlack, kRed, kGreen, kBlue, kBlack, kRed, kGreen, kBlue, kBlack, kRed}}};
}

std::string fixtureName(const ::testing::TestParamInfo<GifFixture>& testCase) {
    return testCase.param.name;
}

class GifFixtureDecoding : public ::testing::TestWithParam<GifFixture> {};

TEST_P(GifFixtureDecoding, GivesTheExactColours) {
    const std::vector<uint8_t> bytes = encodeGif(GetParam());
    const auto picture = decodeGif(bytes);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(*picture, GetParam().expected);
    // The general entry point must recognise the format from the bytes and return the same
    // picture.
    EXPECT_EQ(decodePicture(bytes), picture);
}

// FrameInsideTheScreen puts red and blue at row 1, columns 1 and 2, which are pixels 5 and 6 of
// the 4 x 2 result. FrameBeyondTheScreen has a 1 x 1 screen with its frame at column 1, so the
// result grows to 2 x 1.
INSTANTIATE_TEST_SUITE_P(
    GifDecoder, GifFixtureDecoding,
    ::testing::Values(
        plain(), transparentIndex(), interlaced(),
        GifFixture{"FrameInsideTheScreen",
                   4,
                   2,
                   {{1, 1, 2, 1, {1, 3}, {0}}},
                   Picture{4, 2, {kClear, kClear, kClear, kClear, kClear, kRed, kBlue, kClear}}},
        GifFixture{
            "FrameBeyondTheScreen", 1, 1, {{1, 0, 1, 1, {3}, {0}}}, Picture{2, 1, {kClear, kBlue}}},
        GifFixture{"OnlyTheFirstFrame",
                   2,
                   1,
                   {{0, 0, 2, 1, {1, 1}, {0}}, {0, 0, 2, 1, {3, 3}, {0}}},
                   Picture{2, 1, {kRed, kRed}}}),
    fixtureName);

// Single-frame files: the frame's data runs up to the trailer, which alone may be missing.
class GifTruncation : public ::testing::TestWithParam<GifFixture> {};

TEST_P(GifTruncation, RefusesEveryCutButAMissingTrailer) {
    const std::vector<uint8_t> bytes = encodeGif(GetParam());
    ASSERT_EQ(bytes.back(), ';');
    EXPECT_TRUE(decodeGif(std::span(bytes).first(bytes.size() - 1)).has_value());
    // Stops before the cut that loses only the trailer, which the line above accepts.
    for (size_t size = 0; size + 1 < bytes.size(); ++size) {
        ASSERT_FALSE(decodeGif(std::span(bytes).first(size)).has_value()) << size << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(GifDecoder, GifTruncation,
                         ::testing::Values(plain(), transparentIndex(), interlaced()), fixtureName);

// A 1 x 1 frame on a screen of the given size with a two-colour table (black, white). The image
// data holds the codes clear (4), `index` and end (5), three bits each.
std::vector<uint8_t> singlePixelGif(uint16_t screenWidth, uint16_t screenHeight, uint8_t index) {
    // Codes are packed from the lowest bit up: clear in bits 0 to 2, the index in bits 3 to 5,
    // then the two low bits of the end code, whose third bit goes to the next byte. Index 1 gives
    // 4 + 8 + 64 = 0x4C. The index must stay below 4, where the control codes begin.
    const auto lowBits = static_cast<uint8_t>(4 | index << 3 | (5 & 3) << 6);
    return {'G',
            'I',
            'F',
            '8',
            '9',
            'a',
            static_cast<uint8_t>(screenWidth),
            static_cast<uint8_t>(screenWidth >> 8),
            static_cast<uint8_t>(screenHeight),
            static_cast<uint8_t>(screenHeight >> 8),
            0x80,
            0,
            0, // a global table of two colours
            0,
            0,
            0,
            0xFF,
            0xFF,
            0xFF, // black, white
            0x2C,
            0,
            0,
            0,
            0,
            1,
            0,
            1,
            0,
            0, // the frame: at 0, 0, 1 x 1
            2,
            2,
            lowBits,
            5 >> 2,
            0, // minimum code size 2, one block
            ';'};
}

TEST(GifDecoder, RefusesAnIndexPastTheColourTable) {
    const auto white = decodeGif(singlePixelGif(1, 1, 1));
    ASSERT_TRUE(white.has_value());
    EXPECT_EQ(white->pixels, std::vector<uint32_t>{0xFFFFFFFF});
    // Index 3 is a valid code at this code size, but the table has only two colours.
    EXPECT_FALSE(decodeGif(singlePixelGif(1, 1, 3)).has_value());
}

TEST(GifDecoder, RefusesAGiantScreenBeforeAllocating) {
    // The frame stays 1 x 1, so the screen size alone asks for over four thousand million pixels.
    const std::vector<uint8_t> bytes = singlePixelGif(65535, 65535, 1);
    testing::resetLargestAllocation();
    EXPECT_FALSE(decodeGif(bytes).has_value());
    EXPECT_LT(testing::largestAllocation(), size_t{1} << 20);
}

} // namespace
} // namespace kavri::sim
