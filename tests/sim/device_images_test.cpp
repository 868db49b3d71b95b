// Pictures of the device: shared between loads of an unchanged file, and bounded in cost.
#include "device_images.h"
#include "imaging/picture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace kavri::sim {
namespace {

using test::TempFolder;
using test::writeHostFile;

constexpr std::u16string_view iconPath = u"\\KavriIcons\\1.png";

// Every pixel has the same value. The product is computed as int32_t before the cast, so the sides
// must be small enough for it to fit.
std::vector<uint8_t> pngOf(int32_t width, int32_t height, uint32_t pixel) {
    return encodePng(
        Picture{width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), pixel)});
}

// The order of the members matters: files is built from folder and images from files, and they are
// destroyed in reverse.
class DevicePictures : public ::testing::Test {
  protected:
    TempFolder folder;
    DeviceFiles files{folder.path()};
    DeviceImages images{files};
};

TEST_F(DevicePictures, LoadsOfAnUnchangedFileShareOneDecodedPicture) {
    ASSERT_TRUE(files.writeFile(iconPath, pngOf(3, 2, 0xFF102030)));
    const ImageHandle first = images.loadFile(iconPath);
    const ImageHandle second = images.loadFile(iconPath);
    ASSERT_NE(first, ImageHandle::None);
    ASSERT_NE(second, ImageHandle::None);
    EXPECT_NE(first, second);
    // Two handles, one picture: the addresses are compared, not the pixels, and a single decode
    // served both loads.
    EXPECT_EQ(&images.find(first)->picture, &images.find(second)->picture);
    EXPECT_EQ(images.fileDecodes(), 1u);

    ASSERT_TRUE(files.writeFile(iconPath, pngOf(5, 4, 0xFF405060)));
    const ImageHandle changed = images.loadFile(iconPath);
    EXPECT_EQ(images.size(changed).width, 5);
    EXPECT_EQ(images.size(first).width, 3) << "a live picture stays as it was loaded";
    EXPECT_EQ(images.fileDecodes(), 2u);
    // Each load needs its own release, even where handles share a picture.
    for (const auto image : {first, second, changed}) {
        images.release(image);
    }
    EXPECT_EQ(images.liveCount(), 0u);
    EXPECT_EQ(images.strayReleases(), 0u);
}

TEST_F(DevicePictures, APictureIsKeyedOnceForEachKeyAndAnewWhenItsFileChanges) {
    constexpr uint32_t magenta = 0xFF00FF;
    ASSERT_TRUE(files.writeFile(iconPath, pngOf(2, 1, 0xFF102030)));
    const LoadedPicture* first = images.find(images.loadFile(iconPath));
    ASSERT_NE(first, nullptr);
    const KeyedPicture& keyed = keyedBy(*first, magenta);
    EXPECT_EQ(keyed.pixels, (std::vector<uint32_t>{0x102030, 0x102030}));
    EXPECT_EQ(&keyedBy(*images.find(images.loadFile(iconPath)), magenta), &keyed);
    EXPECT_EQ(keyedBy(*first, 0x102030).pixels, (std::vector<uint32_t>(2, KeyedPicture::kLeftOut)));
    EXPECT_EQ(keyedBy(*first, magenta).pixels, (std::vector<uint32_t>{0x102030, 0x102030}));

    ASSERT_TRUE(files.writeFile(iconPath, pngOf(1, 1, 0xFF405060)));
    const LoadedPicture* changed = images.find(images.loadFile(iconPath));
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(keyedBy(*changed, magenta).pixels, (std::vector<uint32_t>{0x405060}));
}

TEST_F(DevicePictures, APictureFileOverTheCapIsRefusedUnread) {
    std::vector<uint8_t> junk(kMaxPictureFileBytes + 1, 0);
    // "BM" is how a bitmap file begins, so the junk is not turned away merely for an unknown
    // signature. The decode count of 0 shows that the size was checked first.
    junk[0] = 'B';
    junk[1] = 'M';
    ASSERT_TRUE(files.writeFile(iconPath, junk));
    EXPECT_EQ(images.loadFile(iconPath), ImageHandle::None);
    EXPECT_EQ(images.fileDecodes(), 0u);
}

// The limit is on each side, not on the area: 4097 by 1 is refused for its width alone, and 4096
// is still allowed.
TEST_F(DevicePictures, APictureOverFourThousandPixelsASideIsRefused) {
    for (const auto& [width, height] : {std::pair{4097, 1}, std::pair{1, 4097}}) {
        ASSERT_TRUE(files.writeFile(iconPath, pngOf(width, height, 0xFF000000)));
        EXPECT_EQ(images.loadFile(iconPath), ImageHandle::None) << width << " x " << height;
    }
    ASSERT_TRUE(files.writeFile(iconPath, pngOf(4096, 1, 0xFF000000)));
    const ImageHandle widest = images.loadFile(iconPath);
    EXPECT_EQ(images.size(widest).width, 4096);
    images.release(widest);
}

TEST_F(DevicePictures, AHandEditIsSeenThroughTheChangeNotification) {
    ASSERT_TRUE(files.writeFile(iconPath, pngOf(3, 2, 0xFF102030)));
    // Loads the 3 by 2 picture once, so that a stale copy could show up after the edit.
    images.release(images.loadFile(iconPath));
    // Written past the device and without noticeHostChanges. Both temporary vectors live until the
    // call ends, so the pointer stays valid while the file is written.
    writeHostFile(folder.path() / "KavriIcons" / "1.png",
                  std::string_view(reinterpret_cast<const char*>(pngOf(7, 7, 0xFF0000FF).data()),
                                   pngOf(7, 7, 0xFF0000FF).size()));
    // The kernel signals the edit before the write returns: the next lookup sees it.
    const ImageHandle image = images.loadFile(iconPath);
    // Read before the release, while the handle still stands for the picture.
    const int32_t width = images.size(image).width;
    images.release(image);
    EXPECT_EQ(width, 7);
}

TEST_F(DevicePictures, ADocumentOverAMegabyteIsMappedOnlyAsFarAsADocumentReaches) {
    // Three times the limit, so the mapped size can equal maxMappedBytes only if the mapping was
    // cut there. The file still opens; it is not refused for its length.
    ASSERT_TRUE(files.writeFile(u"\\Big.txt", std::vector<uint8_t>(3 * maxMappedBytes, 'a')));
    MappedFile mapped;
    ASSERT_EQ(files.openMapped(u"\\Big.txt", mapped), OpenResult::Opened);
    EXPECT_EQ(mapped.bytes.size(), maxMappedBytes);
    files.closeMapped(mapped);
}

} // namespace
} // namespace kavri::sim
