/*
 * Runs the first start on a fresh or partly filled module folder and compares the documents it
 * leaves with fixed texts and golden files. The phone document decides: if it is missing or empty,
 * the start counts as the first and writes the defaults that are not there yet; if it exists, even
 * unreadable, only folders and log are seen to. Mode documents also receive entries built from the
 * registry's notification keys, so a test fills the registry tree before it runs the setup.
 * Changes made directly on the host are announced to the device files before the next start.
 */
#include "config/default_documents.h"
#include "config/notification_import.h"
#include "device_files.h"
#include "device_registry.h"
#include "registry/registry_tree.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <string>

namespace kavri {
namespace {

using test::readHostFile;
using test::TempFolder;
using test::writeHostFile;

constexpr std::u16string_view moduleFolder = u"\\Program Files\\Kavri";

std::string fixture(const std::string& name) {
    return readHostFile(std::filesystem::path(KAVRI_SOURCE_DIR) / "tests" / "fixtures" / name);
}

// The golden files hold the default digit 0; the build settings may name another.
std::string withPasswordDigit(std::string text) {
    // The whole entry is searched for, not just the digit, so that no other 0 in the golden text
    // is changed.
    const std::string golden = "<PasswordValue : 0>";
    const auto at = text.find(golden);
    EXPECT_NE(at, std::string::npos);
    return text.replace(at, golden.size(),
                        std::string("<PasswordValue : ") + KAVRI_DEFAULT_PASSWORD_DIGIT + ">");
}

class FirstRunTest : public ::testing::Test {
  protected:
    FirstRunTest() {
        // The module folder is made on the host, behind the device's back, so the device files
        // must be told before a setup can find it.
        std::filesystem::create_directories(module());
        files.noticeHostChanges();
    }
    std::filesystem::path module() const { return folder.path() / "Program Files" / "Kavri"; }
    std::string read(const std::string& tail) const { return readHostFile(module() / tail); }
    bool exists(const std::string& tail) const { return std::filesystem::exists(module() / tail); }
    // Gives 1 when the defaults were written as on a first start, and 0 on a later one.
    int32_t setup() { return firstRunSetup(moduleFolder, files, registry); }

    // The members depend on those above them: the device files on the folder, the registry on its
    // tree. Keep this order.
    TempFolder folder;
    sim::DeviceFiles files{folder.path()};
    sim::RegistryTree tree;
    sim::DeviceRegistry registry{tree};
};

TEST_F(FirstRunTest, AFreshFolderGetsEveryDefaultDocument) {
    EXPECT_EQ(setup(), 1);
    for (const auto* folderName : {"KavriIcons", "KavriModes", "KavriLang", "KavriCallFilter"}) {
        EXPECT_TRUE(std::filesystem::is_directory(module() / folderName)) << folderName;
    }
    // The default text has bare line feeds; the bytes on disk show the CR LF made by the save.
    EXPECT_EQ(read("KavriLog.txt"), "Log File\r\n\r\n");
    EXPECT_EQ(read("KavriModes/KavriPhone.txt"),
              "<Brimwick>\r\n\t<DefaultMode : 3>\r\n\t<WatchCalendar : 1>\r\n\t<WatchPhone : 1>\r\n"
              "\t<WatchCellID : 0>\r\n\t<SwitchCalendar : 1>\r\n\t<SwitchCellID : 0>\r\n"
              "\t<SwitchTime : 1>\r\n\t<SwitchOption : 1>\r\n\t<SwitchMode : -1>\r\n"
              "\t<KavriTodayDPad : 1>\r\n<\\Brimwick>");
    // These three modes are compared byte for byte; modes 3 and 4 are only checked to exist.
    for (const int mode : {1, 2, 5}) {
        const auto name = "KavriMode" + std::to_string(mode);
        EXPECT_EQ(read("KavriModes/" + name + ".txt"), withPasswordDigit(fixture(name + ".golden")))
            << name;
    }
    EXPECT_TRUE(exists("KavriModes/KavriMode3.txt"));
    EXPECT_TRUE(exists("KavriModes/KavriMode4.txt"));
    // The language folder is created, but no language document is put in it.
    EXPECT_FALSE(exists("KavriLang/KavriLang.txt"));
}

TEST_F(FirstRunTest, LaterStartsTouchOnlyFoldersAndLog) {
    ASSERT_EQ(setup(), 1);
    // The phone document stays, so the next start is a later one: the removed mode document is not
    // brought back, while the emptied log gets its heading again.
    std::filesystem::remove(module() / "KavriModes" / "KavriMode3.txt");
    writeHostFile(module() / "KavriLog.txt", "");
    files.noticeHostChanges();
    EXPECT_EQ(setup(), 0);
    EXPECT_FALSE(exists("KavriModes/KavriMode3.txt"));
    EXPECT_EQ(read("KavriLog.txt"), "Log File\r\n\r\n");
}

TEST_F(FirstRunTest, AMissingPhoneDocumentIsAFirstStartThatKeepsModes) {
    ASSERT_EQ(setup(), 1);
    // A mode document with the user's own text, which must survive although the missing phone
    // document makes this a first start again.
    writeHostFile(module() / "KavriModes" / "KavriMode2.txt", "<Mode>\r\n<Mode Name : Mine>");
    std::filesystem::remove(module() / "KavriModes" / "KavriPhone.txt");
    files.noticeHostChanges();
    EXPECT_EQ(setup(), 1);
    EXPECT_EQ(read("KavriModes/KavriMode2.txt"), "<Mode>\r\n<Mode Name : Mine>");
    EXPECT_TRUE(exists("KavriModes/KavriPhone.txt"));

    // An empty phone document is treated like a missing one and filled with the defaults.
    writeHostFile(module() / "KavriModes" / "KavriPhone.txt", "");
    files.noticeHostChanges();
    EXPECT_EQ(setup(), 1);
    EXPECT_NE(read("KavriModes/KavriPhone.txt").find("DefaultMode"), std::string::npos);
}

TEST_F(FirstRunTest, UnreadableSettingsAreNeverOverwrittenByDefaults) {
    std::filesystem::create_directories(module() / "KavriModes");
    writeHostFile(module() / "KavriModes" / "KavriPhone.txt", "<DefaultMode : 2>");
    files.noticeHostChanges();
    // A locked phone document exists but cannot be read. Taking it for missing would replace the
    // user's settings, so the setup returns 0 and writes no mode documents either, though none are
    // there.
    files.setLocked(u"\\Program Files\\Kavri\\KavriModes\\KavriPhone.txt", true);
    EXPECT_EQ(setup(), 0);
    files.setLocked(u"\\Program Files\\Kavri\\KavriModes\\KavriPhone.txt", false);
    EXPECT_EQ(read("KavriModes/KavriPhone.txt"), "<DefaultMode : 2>");
    EXPECT_FALSE(exists("KavriModes/KavriMode1.txt"));
}

TEST_F(FirstRunTest, ThePathChoosesTheDefaultText) {
    // The names are looked for in the whole path, and the log's comes first: a folder named
    // KavriLog gives the log text even to a file named KavriPhone.txt. There are defaults for
    // modes 1 to 5 only, so KavriMode6.txt gets none.
    const struct {
        std::u16string_view path;
        std::u16string_view startsWith;
    } cases[] = {
        {u"\\A\\KavriModes\\KavriPhone.txt", u"<Brimwick>"},
        {u"\\A\\KavriModes\\KavriMode4.txt", u"<Mode>\n\t<System Volume : 5>"},
        {u"\\A\\KavriLog.txt", u"Log File\n\n"},
        {u"\\A\\KavriList.txt", u"Call Numbers List\n\n\t<ContactsList : >"},
        {u"\\KavriLog\\KavriPhone.txt", u"Log File\n\n"},
        {u"\\A\\KavriModes\\KavriMode6.txt", u"untouched"},
    };
    for (const auto& c : cases) {
        ConfigDocument document(files);
        // Loading gives the document the path from which the default text is chosen; the files
        // need not exist.
        document.load(c.path);
        // A known text makes it visible when no default was written.
        document.replaceText(u"untouched");
        writeDefaultText(document, registry);
        EXPECT_TRUE(document.text().starts_with(c.startsWith));
    }
}

class NotificationTest : public FirstRunTest {
  protected:
    void SetUp() override {
        // The import returns a value only when it fails, so an empty result means that the tree
        // was filled.
        ASSERT_FALSE(sim::importRegText(tree, fixture("notifications.reg")).has_value());
    }
    std::u16string importedInto(std::u16string_view text) {
        // Nothing is saved here: the entries are added to the text in memory, and that text is
        // what the tests compare.
        ConfigDocument document(files);
        document.load(u"\\none.txt");
        document.replaceText(text);
        importNotifications(document, registry);
        return std::u16string(document.text());
    }
};

TEST_F(NotificationTest, EntriesStandInReverseOrderBeforeTheModeEnd) {
    const auto text = importedInto(u"<Mode>\n\t<Mode Name : Mute>\n<\\Mode>");
    // The entries go directly before the line that ends the mode, after everything already there.
    // Each is a Notification line with its Options, Duration and Wave lines beneath it, and the
    // Wave line is written even when there is no sound.
    EXPECT_EQ(text, u"<Mode>\n\t<Mode Name : Mute>\n"
                    u"\t<Notification : Phone: missed call>\n\t\t<Options : 1073741832>\n"
                    u"\t\t<Duration : 10>\n\t\t<Wave : >\n"
                    u"\t<Notification : Calendar: reminders>\n\t\t<Options : 1073741832>\n"
                    u"\t\t<Duration : 10>\n\t\t<Wave : >\n"
                    u"\t<Notification : Alarms and timers>\n\t\t<Options : 1073741832>\n"
                    u"\t\t<Duration : 10>\n\t\t<Wave : \\Windows\\Alarm1.wav>\n"
                    u"<\\Mode>");
}

TEST_F(NotificationTest, NothingIsAddedWithoutTextAnchorOrRootKey) {
    // With no mode end in the text there is no place to insert, so the text stays as it is and
    // nothing is appended.
    EXPECT_EQ(importedInto(u""), u"");
    EXPECT_EQ(importedInto(u"no anchor"), u"no anchor");
    // A tree without the notifications key: the text has its anchor, but there is nothing to list.
    sim::RegistryTree empty;
    sim::DeviceRegistry emptyRegistry(empty);
    ConfigDocument document(files);
    document.replaceText(u"<Mode>\n<\\Mode>");
    importNotifications(document, emptyRegistry);
    EXPECT_EQ(document.text(), u"<Mode>\n<\\Mode>");
    // The imports must close the registry keys they open, also when they add nothing.
    EXPECT_EQ(registry.openKeyCount(), 0u);
}

TEST_F(NotificationTest, OnlyTheExactPhoneKeyIsLeftOut) {
    sim::RegistryTree lower;
    // The key is spelt "phone" in lower case and is imported all the same, so the name that is
    // left out is compared with case. The key's default value, "@", becomes the name in the entry.
    ASSERT_FALSE(sim::importRegText(lower, "REGEDIT4\n[HKEY_CURRENT_USER\\ControlPanel\\"
                                           "Notifications\\phone]\n@=\"Phone: incoming call\"\n")
                     .has_value());
    sim::DeviceRegistry lowerRegistry(lower);
    ConfigDocument document(files);
    document.replaceText(u"<Mode>\n<\\Mode>");
    importNotifications(document, lowerRegistry);
    EXPECT_NE(document.text().find(u"<Notification : Phone: incoming call>"), std::u16string::npos);
}

TEST_F(NotificationTest, LongValuesAreCutToTheirCapacities) {
    const std::u16string longName(120, u'n');
    const std::u16string longWave(90, u'w');
    const std::u16string key = u"\\ControlPanel\\Notifications\\Long";
    tree.createKey(sim::RegistryRoot::CurrentUser, key);
    // The empty value name is the key's default value, from which the notification's name is read.
    tree.setValue(sim::RegistryRoot::CurrentUser, key, u"", sim::stringValue(longName));
    tree.setValue(sim::RegistryRoot::CurrentUser, key, u"Wave", sim::stringValue(longWave));
    const auto text = importedInto(u"<Mode>\n<\\Mode>");
    // The fixture's notifications are in the tree too, so the test searches for the long entry
    // instead of comparing the whole text. The name is cut from 120 units to 97, and the sound's
    // path from 90 to 74.
    EXPECT_NE(text.find(u"<Notification : " + std::u16string(97, u'n') + u">"),
              std::u16string::npos);
    EXPECT_NE(text.find(u"<Wave : " + std::u16string(74, u'w') + u">"), std::u16string::npos);
}

TEST_F(FirstRunTest, ModeDocumentsOfAFirstStartCarryTheNotifications) {
    // The registry is filled first, because the setup reads the notifications while it writes the
    // mode documents.
    ASSERT_FALSE(sim::importRegText(tree, fixture("notifications.reg")).has_value());
    ASSERT_EQ(setup(), 1);
    const auto mode = read("KavriModes/KavriMode3.txt");
    // The first notification follows directly on the mode's last default entry, and the mode's end
    // line still closes the file.
    EXPECT_NE(mode.find("\t<EnableTransfer : 0>\r\n\t<Notification : Phone: missed call>\r\n"),
              std::string::npos);
    EXPECT_TRUE(mode.ends_with("\t\t<Wave : \\Windows\\Alarm1.wav>\r\n<\\Mode>"));
}

// Long and odd registry names: each is cut as an entry value is, and the entries that do not fit
// are left out, so that every mode document loads again whole.
TEST_F(FirstRunTest, OddAndManyNotificationsGiveDocumentsThatLoadWhole) {
    ASSERT_FALSE(sim::importRegText(tree, fixture("notifications_odd.reg")).has_value());
    ASSERT_EQ(setup(), 1);
    for (int mode = 1; mode <= 5; ++mode) {
        const std::string tail = "KavriModes/KavriMode" + std::to_string(mode) + ".txt";
        const std::string bytes = read(tail);
        // 5499 bytes is the most a document can load. One byte more would mark it as cut, and it
        // could then never be changed or saved.
        EXPECT_LE(bytes.size(), 5499u) << tail;
        // The end line must survive however many notifications there are; leaving out whole
        // entries keeps it in place, where cutting the text would lose it.
        EXPECT_TRUE(bytes.ends_with("<\\Mode>")) << tail;
        ConfigDocument document(files);
        ASSERT_EQ(document.load(modeDocumentPath(moduleFolder, mode)), 1);
        EXPECT_FALSE(document.cutAtLoad()) << tail;
    }
    EXPECT_EQ(read("KavriModes/KavriMode1.txt"),
              withPasswordDigit(fixture("KavriMode1_odd.golden")));
}

} // namespace
} // namespace kavri
