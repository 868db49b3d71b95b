// The phone keeps its registry in registry.reg, replaced whole on every save.
#include "registry/registry_tree.h"
#include "sim_phone.h"
#include "support/temp_folder.h"
#include "support_errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kavri::sim {
namespace {

namespace fs = std::filesystem;
using test::readHostFile;
using test::TempFolder;

// Checks the saved file twice, by its bytes against the live tree and by starting a second phone
// from it.
TEST(RegistryFile, ASaveReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    TempFolder folder;
    {
        // The inner scope destroys the phone before the folder is listed, so the names seen are
        // the ones left behind for good.
        SimPhone phone(folder.path());
        ASSERT_TRUE(phone.registryTree.setValue(RegistryRoot::CurrentUser,
                                                u"\\ControlPanel\\Notifications\\Beep", u"Probe",
                                                dwordValue(7)));
        phone.saveRegistry();
        EXPECT_EQ(readHostFile(folder.path() / "registry.reg"), exportRegText(phone.registryTree));
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        names.push_back(entry.path().filename().string());
    }
    // Comparing the whole list makes any second entry fail. With one name expected, the
    // unspecified order of directory_iterator does not matter.
    EXPECT_EQ(names, std::vector<std::string>{"registry.reg"});
    // The second phone shares nothing with the first but the folder, so finding the value shows
    // that it was read back from disk.
    SimPhone again(folder.path());
    EXPECT_NE(again.registryTree.value(RegistryRoot::CurrentUser,
                                       u"\\ControlPanel\\Notifications\\Beep", u"Probe"),
              nullptr);
}

TEST(RegistryFile, ASaveThatCannotBeWrittenNamesTheFileAndWhy) {
    TempFolder folder;
    SimPhone phone(folder.path());
    // The folder takes the file's name after the phone is up, since a phone does not start with
    // one there. The child keeps it from being empty.
    fs::create_directories(folder.path() / "registry.reg" / "inside");
    // The folder was made directly on the host, not through the phone, so the phone is told before
    // it saves.
    phone.deviceFiles.noticeHostChanges();
    try {
        phone.saveRegistry();
        ADD_FAILURE() << "the save reported nothing";
    } catch (const DeviceError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr((folder.path() / "registry.reg").string()));
        EXPECT_THAT(error.what(), ::testing::HasSubstr("folder"));
    }
}

TEST(RegistryFile, AFolderInItsPlaceIsRefusedAtStart) {
    TempFolder folder;
    fs::create_directories(folder.path() / "registry.reg");
    EXPECT_THROW(SimPhone phone(folder.path()), DeviceError);
}

} // namespace
} // namespace kavri::sim
