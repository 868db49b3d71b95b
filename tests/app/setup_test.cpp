/*
 * Runs the setup command on a device folder inside a temporary folder and checks its exit code,
 * its two text streams and the files it leaves behind. Device paths map onto that folder, so
 * \Program Files\Kavri is device/Program Files/Kavri, and the registry is kept beside it in
 * registry.reg. State passes from one run to the next only through those files, which is how a
 * second run can be told from a first. Success is 0, and the registry faults tried here give 2.
 */
#include "commands.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sstream>

namespace kavri::app {
namespace {

using test::readHostFile;
using test::TempFolder;
using test::writeHostFile;

TEST(SetupCommand, WritesTheDefaultsAndSaysWhat) {
    TempFolder folder;
    std::ostringstream output;
    std::ostringstream errors;
    // Without a second path there is no registry file to import, so the mode files come from the
    // defaults alone.
    ASSERT_EQ(runSetup(SetupRequest{folder.path() / "device", std::nullopt}, output, errors), 0)
        << errors.str();
    const std::string said = output.str();
    for (const auto* line :
         {"wrote \\Program Files\\Kavri\\KavriLog.txt\n",
          "wrote \\Program Files\\Kavri\\KavriModes\\KavriPhone.txt\n",
          "wrote \\Program Files\\Kavri\\KavriModes\\KavriMode5.txt\n", "first start"}) {
        EXPECT_NE(said.find(line), std::string::npos) << line << " in\n" << said;
    }
    const auto mode = readHostFile(folder.path() / "device" / "Program Files" / "Kavri" /
                                   "KavriModes" / "KavriMode1.txt");
    EXPECT_NE(mode.find("<Notification : Messaging: New text message>"), std::string::npos);
    EXPECT_EQ(mode.find("Phone: Incoming call"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "device" / "registry.reg"));

    // A second run on the same folder gets its own stream, so that the first run's "wrote" lines
    // cannot satisfy or spoil the checks. It must still succeed, but without writing
    // KavriPhone.txt again.
    std::ostringstream again;
    ASSERT_EQ(runSetup(SetupRequest{folder.path() / "device", std::nullopt}, again, errors), 0);
    EXPECT_NE(again.str().find("not a first start"), std::string::npos);
    EXPECT_EQ(again.str().find("KavriPhone.txt"), std::string::npos);
}

TEST(SetupCommand, ImportsTheRegistryFileFirst) {
    TempFolder folder;
    // "@" sets the key's default value, which becomes the notification's title, and the doubled
    // backslashes stand for single ones.
    writeHostFile(folder.path() / "extra.reg",
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\ControlPanel\\Notifications\\Custom]\n@="
                  "\"Custom sound alert\"\n"
                  "\"Wave\"=\"\\\\Windows\\\\Custom.wav\"\n");
    std::ostringstream output;
    std::ostringstream errors;
    ASSERT_EQ(runSetup(SetupRequest{folder.path() / "device", folder.path() / "extra.reg"}, output,
                       errors),
              0)
        << errors.str();
    const auto mode = readHostFile(folder.path() / "device" / "Program Files" / "Kavri" /
                                   "KavriModes" / "KavriMode2.txt");
    // Finding the imported entry in a mode file proves the order: an import after the mode files
    // were written would be missing from them. Options and Duration are not in the imported file,
    // so setup has to supply them.
    EXPECT_NE(mode.find("\t<Notification : Custom sound alert>\r\n\t\t<Options : 1073741832>\r\n"
                        "\t\t<Duration : 10>\r\n\t\t<Wave : \\Windows\\Custom.wav>\r\n"),
              std::string::npos);
}

TEST(SetupCommand, ABadRegistryFileStopsBeforeTheDeviceIsTouched) {
    TempFolder folder;
    writeHostFile(folder.path() / "bad.reg",
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:123456789\n");
    const struct {
        std::filesystem::path file;
        std::string said;
    } cases[] = {{folder.path() / "bad.reg", (folder.path() / "bad.reg").string() + ":4: "},
                 {folder.path() / "missing.reg",
                  (folder.path() / "missing.reg").string() + ": does not exist"}};
    for (const auto& c : cases) {
        std::ostringstream output;
        std::ostringstream errors;
        EXPECT_EQ(runSetup(SetupRequest{folder.path() / "device", c.file}, output, errors), 2);
        EXPECT_TRUE(errors.str().starts_with(c.said)) << errors.str();
        // Both rows share one temporary folder, so the device folder must be absent after each
        // run, not just after the last.
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "device"));
    }
}

TEST(SetupCommand, ADamagedStoredRegistryIsReportedWithItsLine) {
    TempFolder folder;
    writeHostFile(folder.path() / "device" / "registry.reg", "REGEDIT4\n[HKEY_NOWHERE\\A]\n");
    std::ostringstream output;
    std::ostringstream errors;
    EXPECT_EQ(runSetup(SetupRequest{folder.path() / "device", std::nullopt}, output, errors), 2);
    EXPECT_NE(errors.str().find("registry.reg:2: "), std::string::npos) << errors.str();
    // The stored file must stay byte for byte as it was; a failed run may not replace it with
    // defaults.
    EXPECT_EQ(readHostFile(folder.path() / "device" / "registry.reg"),
              "REGEDIT4\n[HKEY_NOWHERE\\A]\n");
}

} // namespace
} // namespace kavri::app
