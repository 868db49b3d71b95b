// The device folder is a boundary: links and other ways out are refused, never followed.
#include "config/config_document.h"
#include "device_files.h"
#include "host_folder.h"
#include "support/temp_folder.h"
#include "support_errors.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavri::sim {
namespace {

namespace fs = std::filesystem;
using test::readHostFile;
using test::TempFolder;
using test::writeHostFile;

// A device folder beside a file and a folder outside it.
class DeviceBoundary : public ::testing::Test {
  protected:
    DeviceBoundary() {
        writeHostFile(outside() / "secret.txt", "outside");
        fs::create_directories(device() / "Kavri");
    }
    fs::path device() const { return folder.path() / "device"; }
    fs::path outside() const { return folder.path() / "outside"; }

    TempFolder folder;
};

TEST_F(DeviceBoundary, ALinkInTheFolderIsRefusedByName) {
    const struct {
        const char* name;
        fs::path target;
    } links[] = {{"Kavri/ToFile.txt", "../../outside/secret.txt"},
                 {"Kavri/ToFolder", "../../outside"},
                 {"Inside.txt", "Kavri"}};
    for (const auto& link : links) {
        fs::create_symlink(link.target, device() / link.name);
        try {
            DeviceFiles files(device());
            ADD_FAILURE() << link.name << " was accepted";
        } catch (const DeviceError& error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr(link.name));
            EXPECT_THAT(error.what(), ::testing::HasSubstr("symbolic link"));
        }
        fs::remove(device() / link.name);
    }
}

TEST_F(DeviceBoundary, ALinkMadeLaterIsRefusedWhenTheDeviceLearnsOfIt) {
    DeviceFiles files(device());
    fs::create_symlink("../../outside", device() / "Kavri" / "Later");
    EXPECT_THROW(
        {
            try {
                files.noticeHostChanges();
            } catch (const DeviceError& error) {
                EXPECT_THAT(error.what(), ::testing::HasSubstr("Later"));
                throw;
            }
        },
        DeviceError);
    EXPECT_FALSE(files.readFile(u"\\Kavri\\Later\\secret.txt").has_value());
    EXPECT_FALSE(files.writeFile(u"\\Kavri\\Later\\secret.txt", std::vector<uint8_t>{'x'}));
    EXPECT_EQ(readHostFile(outside() / "secret.txt"), "outside");
}

// Whatever is swapped in behind the device's back, the host calls themselves never leave.
TEST_F(DeviceBoundary, HostCallsNeverResolveALink) {
    const HostFolder host(device());
    fs::create_symlink("../../outside/secret.txt", device() / "Kavri" / "~Doc.txt.tmp");
    fs::create_symlink("../outside", device() / "Away");
    EXPECT_LT(host.open("Kavri/~Doc.txt.tmp", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666), 0);
    EXPECT_LT(host.open("Kavri/~Doc.txt.tmp", O_RDONLY), 0);
    EXPECT_LT(host.open("Away/secret.txt", O_RDONLY), 0);
    EXPECT_LT(host.open("Away/new.txt", O_WRONLY | O_CREAT | O_EXCL, 0666), 0);
    EXPECT_LT(host.open("../outside/secret.txt", O_RDONLY), 0);
    EXPECT_FALSE(host.rename("Kavri/~Doc.txt.tmp", "Away/moved.txt"));
    EXPECT_EQ(host.entry("Away").kind, HostKind::Refused);
    EXPECT_EQ(readHostFile(outside() / "secret.txt"), "outside");
    EXPECT_FALSE(fs::exists(outside() / "new.txt"));
    EXPECT_FALSE(fs::exists(outside() / "moved.txt"));
}

// A document holding "<A : old>" changed to "<A : new>" and saved.
void saveChangedDocument(DeviceFiles& files) {
    ConfigDocument document(files);
    ASSERT_EQ(document.load(u"\\Kavri\\Doc.txt"), 1);
    document.setValue(u"A", u"new");
    document.save();
}

// A save cut short leaves its temporary file: the next save removes it, whatever its case.
TEST_F(DeviceBoundary, ALeftoverTemporaryFileGivesWayToTheNextSave) {
    writeHostFile(device() / "Kavri" / "Doc.txt", "<A : old>");
    writeHostFile(device() / "Kavri" / "~doc.TXT.tmp", "<A : cut sh");
    DeviceFiles files(device());
    saveChangedDocument(files);
    EXPECT_EQ(readHostFile(device() / "Kavri" / "Doc.txt"), "<A : new>");
    EXPECT_FALSE(fs::exists(device() / "Kavri" / "~doc.TXT.tmp"));
    EXPECT_FALSE(files.stamp(u"\\Kavri\\~Doc.txt.tmp").has_value());
}

// A temporary file that a save of this device is still writing is no leftover.
TEST_F(DeviceBoundary, ATemporaryFileBeingWrittenIsNotRemoved) {
    DeviceFiles files(device());
    const FileHandle file = files.createNew(u"\\Kavri\\~Doc.txt.tmp");
    ASSERT_NE(file, FileHandle::None);
    EXPECT_FALSE(files.remove(u"\\KAVRI\\~doc.txt.tmp"));
    EXPECT_TRUE(fs::exists(device() / "Kavri" / "~Doc.txt.tmp"));
    EXPECT_TRUE(files.close(file));
    EXPECT_TRUE(files.remove(u"\\Kavri\\~Doc.txt.tmp"));
    EXPECT_FALSE(fs::exists(device() / "Kavri" / "~Doc.txt.tmp"));
}

// Only a plain file gives way: a folder in its place fails the save and stays.
TEST_F(DeviceBoundary, AFolderInPlaceOfTheTemporaryFileFailsTheSave) {
    writeHostFile(device() / "Kavri" / "Doc.txt", "<A : old>");
    fs::create_directories(device() / "Kavri" / "~Doc.txt.tmp");
    DeviceFiles files(device());
    saveChangedDocument(files);
    EXPECT_EQ(readHostFile(device() / "Kavri" / "Doc.txt"), "<A : old>");
    EXPECT_TRUE(fs::is_directory(device() / "Kavri" / "~Doc.txt.tmp"));
    EXPECT_FALSE(files.remove(u"\\Kavri\\~Doc.txt.tmp"));
}

// A link swapped in for a leftover file behind the device's back is neither removed nor
// followed, even before the device has learnt of it.
TEST_F(DeviceBoundary, ALinkInPlaceOfALeftoverFileIsNeverRemoved) {
    writeHostFile(device() / "Kavri" / "~Doc.txt.tmp", "leftover");
    DeviceFiles files(device());
    fs::remove(device() / "Kavri" / "~Doc.txt.tmp");
    fs::create_symlink("../../outside/secret.txt", device() / "Kavri" / "~Doc.txt.tmp");
    const HostFolder host(device());
    EXPECT_EQ(host.entry("Kavri/~Doc.txt.tmp").kind, HostKind::Refused);
    try {
        EXPECT_FALSE(files.remove(u"\\Kavri\\~Doc.txt.tmp"));
    } catch (const DeviceError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("symbolic link"));
    }
    EXPECT_TRUE(fs::is_symlink(device() / "Kavri" / "~Doc.txt.tmp"));
    EXPECT_EQ(readHostFile(outside() / "secret.txt"), "outside");
}

} // namespace
} // namespace kavri::sim
