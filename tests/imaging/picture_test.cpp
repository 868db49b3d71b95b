/*
 * Checks the picture functions that work on whole files: decodePicture, which chooses a decoder by
 * the leading bytes, and the pair that writes a PNG file and reads a picture file. Expected
 * results come from the format decoders, from decodePicture itself or from the picture that was
 * written. Cases that write work in a temporary folder made before the case and removed after it;
 * cases that read the picture suites skip when those are absent.
 */
#include "imaging/picture.h"
#include "picture_test_support.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace kavri::sim {
namespace {

using testing::readBytes;
using testing::testDataPath;

struct SniffCase {
    std::string file;
    std::function<std::optional<Picture>(std::span<const uint8_t>)> decoder;
};

class FormatSniffing : public ::testing::TestWithParam<SniffCase> {};

TEST_P(FormatSniffing, PicksTheDecoderOfTheSignature) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    const std::vector<uint8_t> bytes = readBytes(testDataPath(GetParam().file));
    const auto picture = decodePicture(bytes);
    ASSERT_TRUE(picture.has_value());
    // Both sides are optional, so two refusals would compare equal; the assertion above rules that
    // out.
    EXPECT_EQ(picture, GetParam().decoder(bytes));
}

INSTANTIATE_TEST_SUITE_P(Picture, FormatSniffing,
                         ::testing::Values(SniffCase{"bmpsuite/g/rgb24.bmp", decodeBmp},
                                           SniffCase{"pngsuite/png/basn2c08.png", decodePng}),
                         [](const ::testing::TestParamInfo<SniffCase>& testCase) {
                             return testing::caseName(
                                 std::filesystem::path(testCase.param.file).filename().string());
                         });

TEST(Picture, RefusesAnUnknownSignature) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    std::vector<uint8_t> bytes = readBytes(testDataPath("pngsuite/png/basn2c08.png"));
    // Just the signature is damaged and the rest stays a valid PNG, so the refusal must come from
    // the signature.
    bytes[1] = 'Q';
    EXPECT_FALSE(decodePicture(bytes).has_value());
    EXPECT_FALSE(decodePicture(std::vector<uint8_t>{}).has_value());
}

class PictureFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the case name keep cases apart when several test processes run at
        // once.
        folder_ = std::filesystem::temp_directory_path() /
                  ("kavri_imaging_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
};

TEST_F(PictureFile, WritesAPngThatReadsBackEqual) {
    // The third pixel is fully transparent yet has colour bits, so the comparison also fails if
    // colour is dropped where alpha is 0.
    const Picture picture{2, 2, {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF}};
    const auto path = folder_ / "out.png";
    ASSERT_TRUE(writePngFile(path, picture));
    EXPECT_EQ(readPictureFile(path), picture);
}

TEST_F(PictureFile, RefusesWhatItCannotWriteOrRead) {
    EXPECT_FALSE(writePngFile(folder_ / "out.png", Picture{}));
    // The picture is valid here, so the refusal comes from the folder that does not exist.
    EXPECT_FALSE(writePngFile(folder_ / "missing" / "out.png", testing::solidPicture(1, 1, 0)));
    EXPECT_FALSE(readPictureFile(folder_ / "absent.png").has_value());
    EXPECT_FALSE(readPictureFile(folder_).has_value());
}

// A link planted at the name is replaced, so the file it points at keeps its bytes; a leftover of
// a stopped write is replaced too, while a link at the temporary name stops the write.
TEST_F(PictureFile, ReplacesALinkAtItsNameAndNeverWritesThroughOne) {
    const auto victim = folder_ / "victim.txt";
    const auto path = folder_ / "out.png";
    std::ofstream(victim) << "keep";
    std::filesystem::create_symlink(victim, path);
    std::ofstream(folder_ / "~out.png.tmp") << "left by a stopped write";
    const auto picture = testing::solidPicture(2, 1, 0xFF102030);
    ASSERT_TRUE(writePngFile(path, picture));
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(readPictureFile(path), picture);
    // The link's target holds the four bytes of "keep"; a PNG written through the link would be
    // longer, its signature alone being eight bytes.
    EXPECT_EQ(readBytes(victim).size(), 4U);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "~out.png.tmp"));

    std::filesystem::create_symlink(victim, folder_ / "~again.png.tmp");
    EXPECT_FALSE(writePngFile(folder_ / "again.png", picture));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "again.png"));
    EXPECT_EQ(readBytes(victim).size(), 4U);
}

TEST(Picture, ReadsAHostFile) {
    KAVRI_SKIP_WITHOUT_TESTDATA();
    for (const char* file : {"bmpsuite/g/pal8.bmp", "pngsuite/png/basi3p08.png"}) {
        SCOPED_TRACE(file);
        const auto picture = readPictureFile(testDataPath(file));
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture, decodePicture(readBytes(testDataPath(file))));
    }
}

} // namespace
} // namespace kavri::sim
