/*
 * Encodes small pictures with libjpeg in memory, decodes them with decodeJpeg and allows a small
 * difference per channel for the lossy coding. The expected picture of a fixture is also the
 * encoder's input. The same fixtures are cut short to check refusal, and one has its stated size
 * overwritten to check that no large buffer is requested for it.
 */
#include "imaging/picture.h"
#include "picture_test_support.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <string>
#include <vector>

namespace kavri::sim {
namespace {

using testing::samePixels;
using testing::solidPicture;

// Fixtures of solid 8 x 8 blocks without chroma subsampling, which decode close to their colours.
struct JpegFixture {
    std::string name;
    int width;
    int height;
    // A grey fixture must have equal channels in its expected pixels, since just one of them is
    // encoded.
    bool grey;
    bool progressive;
    Picture expected;
};

JSAMPLE channel(uint32_t pixel, int shift) {
    return static_cast<JSAMPLE>(pixel >> shift & 0xFF);
}

// Produces rows without padding: one sample per pixel for grey, otherwise red, green and blue in
// turn.
std::vector<JSAMPLE> samplesOf(const JpegFixture& fixture) {
    std::vector<JSAMPLE> samples;
    for (const uint32_t pixel : fixture.expected.pixels) {
        if (fixture.grey) {
            samples.push_back(channel(pixel, 0));
        } else {
            samples.insert(samples.end(),
                           {channel(pixel, 16), channel(pixel, 8), channel(pixel, 0)});
        }
    }
    return samples;
}

std::vector<uint8_t> encodeJpeg(const JpegFixture& fixture) {
    jpeg_compress_struct compress{};
    jpeg_error_mgr errors{};
    // The error handler has to be in place before the compressor is created, because creation can
    // already report errors through it.
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one with malloc and may replace it as the output
    // grows. Pointer and size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&compress, &buffer, &size);
    compress.image_width = static_cast<JDIMENSION>(fixture.width);
    compress.image_height = static_cast<JDIMENSION>(fixture.height);
    compress.input_components = fixture.grey ? 1 : 3;
    compress.in_color_space = fixture.grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set before this call and the
    // adjustments come after it.
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, 100, TRUE);
    // For colour input the default samples the first component twice as densely as the others.
    // Factors of 1 give all components full resolution.
    compress.comp_info[0].h_samp_factor = 1;
    compress.comp_info[0].v_samp_factor = 1;
    if (fixture.progressive) {
        jpeg_simple_progression(&compress);
    }
    jpeg_start_compress(&compress, TRUE);
    std::vector<JSAMPLE> samples = samplesOf(fixture);
    const auto rowLength = static_cast<size_t>(fixture.width * compress.input_components);
    // jpeg_write_scanlines advances next_scanline, which ends the loop.
    while (compress.next_scanline < compress.image_height) {
        JSAMPROW row = samples.data() + compress.next_scanline * rowLength;
        jpeg_write_scanlines(&compress, &row, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    // The buffer came from malloc inside libjpeg, so free releases it, after its contents have
    // been copied.
    std::free(buffer);
    return bytes;
}

Picture twoBlocks(uint32_t left, uint32_t right) {
    Picture picture = solidPicture(16, 8, left);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        // The colour changes at column 8, the edge of an 8 x 8 block, so each block stays a single
        // colour.
        if (i % 16 >= 8) {
            picture.pixels[i] = right;
        }
    }
    return picture;
}

class JpegFixtureDecoding : public ::testing::TestWithParam<JpegFixture> {};

TEST_P(JpegFixtureDecoding, GivesTheColoursWithinCompressionLoss) {
    const std::vector<uint8_t> bytes = encodeJpeg(GetParam());
    const auto picture = decodeJpeg(bytes);
    ASSERT_TRUE(picture.has_value());
    EXPECT_TRUE(samePixels(*picture, GetParam().expected, 3));
    EXPECT_EQ(decodePicture(bytes), picture);
}

TEST_P(JpegFixtureDecoding, RefusesATruncatedFile) {
    std::vector<uint8_t> bytes = encodeJpeg(GetParam());
    // The end marker takes up two of these four bytes, so the cut also removes two bytes before
    // it.
    bytes.resize(bytes.size() - 4); // into the entropy-coded data
    ::testing::internal::CaptureStderr();
    // A failed EXPECT lets the test go on, so the capture of stderr is always ended below.
    EXPECT_FALSE(decodeJpeg(bytes).has_value());
    // libjpeg prints its messages to stderr by default; the decoder has to keep them away from
    // there.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    JpegDecoder, JpegFixtureDecoding,
    ::testing::Values(JpegFixture{"RedAndBlue", 16, 8, false, false,
                                  twoBlocks(0xFFFF0000, 0xFF0000FF)},
                      JpegFixture{"ProgressiveGreenAndWhite", 16, 8, false, true,
                                  twoBlocks(0xFF00FF00, 0xFFFFFFFF)},
                      JpegFixture{"Grey", 8, 8, true, false, solidPicture(8, 8, 0xFF808080)}),
    [](const ::testing::TestParamInfo<JpegFixture>& testCase) { return testCase.param.name; });

TEST(JpegDecoder, RefusesAGiantSizeBeforeAllocating) {
    std::vector<uint8_t> bytes =
        encodeJpeg({"Small", 8, 8, true, false, solidPicture(8, 8, 0xFF808080)});
    // The baseline frame header: marker, length, precision, then height and width.
    for (size_t i = 0; i + 9 < bytes.size(); ++i) {
        // The marker FF C0 belongs to baseline files, so the fixture must not be progressive. The
        // loop bound keeps the four overwritten bytes, i + 5 to i + 8, inside the vector.
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            // Height and width both become 0xEAEA, or 60138. That is below libjpeg's own limit of
            // 65500, so the library does not reject the size by itself.
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(i) + 5, 4, 0xEA);
        }
    }
    testing::resetLargestAllocation();
    EXPECT_FALSE(decodeJpeg(bytes).has_value());
    EXPECT_LT(testing::largestAllocation(), size_t{1} << 20);
}

TEST(JpegDecoder, RefusesWhatIsNotAJpeg) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    EXPECT_FALSE(decodeJpeg({}).has_value());
    EXPECT_FALSE(
        decodeJpeg(testing::readBytes(testing::testDataPath("bmpsuite/g/rgb24.bmp"))).has_value());
}

} // namespace
} // namespace kavri::sim
