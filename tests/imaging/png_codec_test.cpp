/*
 * Tests the PNG decoder against the PngSuite files and the encoder by round trips. The suite's
 * file names drive the decoder cases: they tell corrupt files from good ones and give the colour
 * type and depth, and the lists built from them become test parameters. Good files are compared
 * with BMP twins of the same base name, by alpha for the whole set and by full pixels for the
 * opaque ones. Further cases cover truncated data, giant sizes and inconsistent pictures.
 */
#include "imaging/picture.h"
#include "picture_test_support.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include <zlib.h>

namespace kavri::sim {
namespace {

using testing::caseName;
using testing::isOpaque;
using testing::readBytes;
using testing::samePixels;
using testing::testDataFiles;
using testing::testDataPath;

// PngSuite names: three letters, 'n' or 'i' (interlaced), the colour type, a letter, the depth.
char colourType(const std::string& name) {
    return name[4];
}
// For basn2c08.png the two characters from index 6 are "08", so the depth is 8; stoi throws if a
// name has no digits there.
int bitDepth(const std::string& name) {
    return std::stoi(name.substr(6, 2));
}
bool isCorrupt(const std::string& name) {
    return name[0] == 'x';
}

// Colour type 4 is grey with alpha and 6 is RGB with alpha; transparency given by a tRNS chunk
// does not count here.
bool hasAlphaChannel(const std::string& name) {
    return colourType(name) == '4' || colourType(name) == '6';
}

// Runs while the tests are being registered, before a case can skip; without the suites the list
// is empty and no case is made.
std::vector<std::string> pngSuiteFiles(bool corrupt) {
    std::vector<std::string> names = testDataFiles("pngsuite/png");
    std::erase_if(names, [corrupt](const std::string& name) { return isCorrupt(name) != corrupt; });
    return names;
}

std::vector<std::string> withoutAlphaChannel(std::vector<std::string> names) {
    std::erase_if(names, hasAlphaChannel);
    return names;
}

std::string fileCaseName(const ::testing::TestParamInfo<std::string>& testCase) {
    return caseName(testCase.param);
}

std::optional<Picture> decodeSuiteFile(const std::string& name) {
    return decodePng(readBytes(testDataPath("pngsuite/png/" + name)));
}

// Swaps the four-character extension, so basn2c08.png is compared with basn2c08.bmp in the
// neighbouring folder.
std::optional<Picture> decodeTwin(const std::string& name) {
    return decodeBmp(
        readBytes(testDataPath("pngsuite/bmp/" + name.substr(0, name.size() - 4) + ".bmp")));
}

class CorruptPngFile : public ::testing::TestWithParam<std::string> {};
// Without the picture suites there is no file to run it on.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorruptPngFile);

TEST_P(CorruptPngFile, IsRefused) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    EXPECT_FALSE(decodeSuiteFile(GetParam()).has_value());
}

INSTANTIATE_TEST_SUITE_P(PngSuite, CorruptPngFile, ::testing::ValuesIn(pngSuiteFiles(true)),
                         fileCaseName);

class GoodPngFile : public ::testing::TestWithParam<std::string> {};
// Without the picture suites there is no file to run it on.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoodPngFile);

TEST_P(GoodPngFile, DecodesWithTheAlphaOfItsBmpTwin) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    auto picture = decodeSuiteFile(GetParam());
    auto twin = decodeTwin(GetParam());
    ASSERT_TRUE(picture.has_value());
    ASSERT_TRUE(twin.has_value());
    // Both pictures are masked in place down to their top byte, so the comparison covers size and
    // alpha but no colour.
    for (auto* alphaOnly : {&*picture, &*twin}) {
        for (uint32_t& pixel : alphaOnly->pixels) {
            pixel &= 0xFF000000;
        }
    }
    EXPECT_TRUE(samePixels(*picture, *twin));
}

INSTANTIATE_TEST_SUITE_P(PngSuite, GoodPngFile, ::testing::ValuesIn(pngSuiteFiles(false)),
                         fileCaseName);

// Colour types 0, 2 and 3 have no alpha channel; those that decode opaque also have no tRNS.
std::vector<std::string> opaqueFiles(const std::vector<std::string>& names) {
    std::vector<std::string> opaque;
    for (const auto& name : names) {
        const auto picture = decodeSuiteFile(name);
        // A file that fails to decode stays in the list, so its case fails on the missing picture
        // instead of vanishing from the run.
        if (!picture || isOpaque(*picture)) {
            opaque.push_back(name);
        }
    }
    return opaque;
}

class PngFileWithoutAlphaChannel : public ::testing::TestWithParam<std::string> {};
// Without the picture suites there is no file to run it on.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PngFileWithoutAlphaChannel);

TEST_P(PngFileWithoutAlphaChannel, IfOpaqueHasThePixelsOfItsBmpTwin) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    const std::string& name = GetParam();
    const auto picture = decodeSuiteFile(name);
    ASSERT_TRUE(picture.has_value());
    ASSERT_TRUE(isOpaque(*picture));
    const auto twin = decodeTwin(name);
    ASSERT_TRUE(twin.has_value());
    // The twins' converter rounds 16-bit grey to 8 bits its own way, one level apart at most.
    const int tolerance = colourType(name) == '0' && bitDepth(name) == 16 ? 1 : 0;
    EXPECT_TRUE(samePixels(*picture, *twin, tolerance));
}

INSTANTIATE_TEST_SUITE_P(
    PngSuite, PngFileWithoutAlphaChannel,
    ::testing::ValuesIn(opaqueFiles(withoutAlphaChannel(pngSuiteFiles(false)))), fileCaseName);

TEST(PngDecoder, StaysSilentOnCorruptFiles) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    ::testing::internal::CaptureStderr();
    for (const std::string& name : pngSuiteFiles(true)) {
        // The result is ignored because CorruptPngFile checks the refusal; here just the output to
        // stderr counts.
        decodeSuiteFile(name);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(PngDecoder, RefusesEveryTruncation) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    const std::vector<uint8_t> bytes = readBytes(testDataPath("pngsuite/png/basi2c08.png"));
    // The whole file must decode first, or the refusals below would prove nothing about the cut.
    ASSERT_TRUE(decodePng(bytes).has_value());
    for (size_t size = 0; size < bytes.size(); ++size) {
        ASSERT_FALSE(decodePng(std::span(bytes).first(size)).has_value()) << size << " bytes";
    }
}

// Writes the most significant byte first, as PNG stores its numbers: 20000 is 0x4E20 and becomes
// 00 00 4E 20. Four bytes must exist from the given offset.
void putBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

TEST(PngDecoder, RefusesAGiantSizeBeforeAllocating) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    // The header chunk's fields start at 16 and its checksum follows them at 29.
    std::vector<uint8_t> bytes = readBytes(testDataPath("pngsuite/png/basn2c08.png"));
    putBigEndian(bytes, 16, 20000);
    putBigEndian(bytes, 20, 20000);
    // The checksum covers the chunk's four type bytes and 13 data bytes, 17 in all from offset 12.
    // It is renewed so that the size, not a damaged header, causes the refusal.
    putBigEndian(bytes, 29, static_cast<uint32_t>(crc32(0, bytes.data() + 12, 17)));
    // Reset after the file is read, so that its buffer is not counted as a request of the decoder.
    testing::resetLargestAllocation();
    EXPECT_FALSE(decodePng(bytes).has_value());
    // The claimed size is 400 million pixels, about 1.6 GB at four bytes each; the limit of 1 MiB
    // shows that no such buffer was requested.
    EXPECT_LT(testing::largestAllocation(), size_t{1} << 20);
}

// Gives neighbouring pixels different channels. A step of 0 keeps the picture opaque; with step 3,
// pixel 1 is 0xFC070D1D and pixel 85 has alpha 0 but still has colour. The remainder is at most
// 255, so the subtraction cannot wrap.
Picture gradient(int32_t width, int32_t height, uint32_t alphaStep) {
    Picture picture = testing::solidPicture(width, height, 0);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const auto v = static_cast<uint32_t>(i);
        picture.pixels[i] = (0xFF - v * alphaStep % 256) << 24 | (v * 7 % 256) << 16 |
                            (v * 13 % 256) << 8 | (v * 29 % 256);
    }
    return picture;
}

struct RoundTripCase {
    std::string name;
    Picture picture;
    uint8_t colourType; // 2: RGB, 6: RGBA
};

class PngRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(PngRoundTrip, IsExact) {
    const std::vector<uint8_t> png = encodePng(GetParam().picture);
    ASSERT_GT(png.size(), 26u);
    // The header's data starts at 16, after the signature, length and type; width, height and
    // depth take nine bytes, which puts the colour type at 25.
    EXPECT_EQ(png[25], GetParam().colourType);
    const auto decoded = decodePng(png);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, GetParam().picture);
}

INSTANTIATE_TEST_SUITE_P(PngEncoder, PngRoundTrip,
                         ::testing::Values(RoundTripCase{"Opaque", gradient(37, 11, 0), 2},
                                           RoundTripCase{"Translucent", gradient(37, 11, 3), 6},
                                           RoundTripCase{"OnePixel", gradient(1, 1, 0), 2}),
                         [](const ::testing::TestParamInfo<RoundTripCase>& testCase) {
                             return testCase.param.name;
                         });

TEST(PngEncoder, RefusesAnInconsistentPicture) {
    EXPECT_TRUE(encodePng(Picture{}).empty());
    EXPECT_TRUE(encodePng(Picture{2, 2, {0xFF000000}}).empty());
    // The product of -1 and -1 is 1 and matches the single pixel, so a check of the count alone
    // would accept this picture.
    EXPECT_TRUE(encodePng(Picture{-1, -1, {0xFF000000}}).empty());
}

} // namespace
} // namespace kavri::sim
