#include "common/utf8.h"
#include "device_files.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kavri::sim {
namespace {

using test::readHostFile;
using test::TempFolder;
using test::writeHostFile;

TEST(DeviceFiles, NamesMatchWithoutRegardToCase) {
    TempFolder folder;
    DeviceFiles files(folder.path());
    writeHostFile(folder.path() / "Program Files" / "Kavri" / "KavriLog.txt", "log");
    files.noticeHostChanges();
    // The answer carries the spelling on disk, not the one asked for, so it also opens on a host
    // that tells case apart.
    const auto found = files.hostPath(u"\\PROGRAM FILES\\kavri\\kavrilog.TXT");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(readHostFile(*found), "log");
    EXPECT_EQ(*found, folder.path() / "Program Files" / "Kavri" / "KavriLog.txt");
}

// Every letter folds, A and Z included, whichever side is in capitals.
TEST(DeviceFiles, EveryLetterMatchesWithoutRegardToCase) {
    TempFolder folder;
    DeviceFiles files(folder.path());
    writeHostFile(folder.path() / "abcdefghijklmnopqrstuvwxyz.txt", "small");
    // The alphabet is reversed here so that the two names stay different once case is ignored.
    writeHostFile(folder.path() / "ZYXWVUTSRQPONMLKJIHGFEDCBA.TXT", "capitals");
    files.noticeHostChanges();
    const auto small = files.hostPath(u"\\ABCDEFGHIJKLMNOPQRSTUVWXYZ.TXT");
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(readHostFile(*small), "small");
    const auto capitals = files.hostPath(u"\\zyxwvutsrqponmlkjihgfedcba.txt");
    ASSERT_TRUE(capitals.has_value());
    EXPECT_EQ(readHostFile(*capitals), "capitals");
}

TEST(DeviceFiles, PathsThatCouldLeaveTheDeviceAreRefused) {
    TempFolder folder;
    // The device is a subfolder, so a path that climbed out would land in the temporary folder,
    // where the last check looks for it.
    DeviceFiles files(folder.path() / "device");
    for (const std::u16string_view path :
         {u"\\..\\outside.txt", u"\\a\\..\\..\\outside.txt", u"\\a\\.\\b.txt", u"\\a\\\\b.txt",
          u"\\a/b.txt", u"\\c:\\x.txt", u"\\a\\b\x01.txt"}) {
        // Refusal goes by form, not by where the path ends up: a single dot, an empty step, a
        // slash, a colon or a control character is enough, for writing and for lookup.
        EXPECT_FALSE(files.writeFile(path, {})) << toUtf8(path);
        EXPECT_FALSE(files.hostPath(path).has_value());
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "outside.txt"));
}

TEST(DeviceFiles, WildcardsFindOnlyMatchingFilesInOrder) {
    TempFolder folder;
    DeviceFiles files(folder.path());
    for (const auto* name : {"KavriMode2.txt", "kavrimode1.TXT", "KavriMode1.txt.tmp",
                             "~KavriMode3.txt.tmp", "KavriPhone.txt", "KavriMode.txt"}) {
        writeHostFile(folder.path() / "Modes" / name, "x");
    }
    // Its name fits the pattern, but it is a folder and must not be reported.
    std::filesystem::create_directories(folder.path() / "Modes" / "KavriModeFolder.txt");
    files.noticeHostChanges();
    std::vector<std::u16string> found;
    files.findFiles(u"\\modes\\KavriMode*.txt",
                    [&found](std::u16string_view name) { found.emplace_back(name); });
    // The order is by character code although matching ignores case: '.' sorts before '2', and
    // capital 'K' before small 'k', which puts kavrimode1.TXT last.
    EXPECT_EQ(found, (std::vector<std::u16string>{u"KavriMode.txt", u"KavriMode2.txt",
                                                  u"kavrimode1.TXT"}));

    // A pattern has to cover the whole name: "*a*b" fits xaxb but not xaxbc. A star may stand for
    // nothing, while a question mark takes exactly one character, so "a?c" refuses ac.
    const struct {
        std::u16string_view pattern;
        std::u16string_view name;
        bool matches;
    } cases[] = {{u"*.txt", u"a.txt", true}, {u"a?c", u"abc", true},         {u"a?c", u"ac", false},
                 {u"*a*b", u"xaxb", true},   {u"*a*b", u"xaxbc", false},     {u"**", u"", true},
                 {u"A*", u"abc", true},      {u"*.txt", u"a.txt.tmp", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(wildcardMatches(c.pattern, c.name), c.matches);
    }
}

// Paths of one length that differ in one unit, at the end, in the middle or at the start, more
// of them than a paint asks for: each opens its own file, whichever was looked up before.
TEST(DeviceFiles, PathsOfOneLengthOpenTheirOwnFiles) {
    TempFolder folder;
    DeviceFiles files(folder.path());
    const std::vector<std::string> names = {"Modes/KavriMode1.txt", "Modes/KavriMode2.txt",
                                            "Modes/KavriMode3.txt", "Modes/KavriMade1.txt",
                                            "Modes/KavriMode1.tx_", "Nodes/KavriMode1.txt"};
    for (const auto& name : names) {
        writeHostFile(folder.path() / name, name);
    }
    files.noticeHostChanges();
    for (int round = 0; round < 3; ++round) {
        for (const auto& name : names) {
            std::u16string path = u"\\" + fromUtf8(name);
            std::replace(path.begin(), path.end(), u'/', u'\\');
            MappedFile mapped;
            ASSERT_EQ(files.openMapped(path, mapped), OpenResult::Opened) << name;
            EXPECT_EQ(std::string(mapped.bytes.begin(), mapped.bytes.end()), name) << round;
            files.closeMapped(mapped);
        }
    }
}

TEST(DeviceFiles, AWriteMakesTheFoldersOfItsDevicePath) {
    TempFolder folder;
    DeviceFiles files(folder.path());
    ASSERT_TRUE(files.writeFile(u"\\New\\Folder\\File.txt", std::vector<uint8_t>{'a', 'b'}));
    EXPECT_EQ(readHostFile(folder.path() / "New" / "Folder" / "File.txt"), "ab");
}

} // namespace
} // namespace kavri::sim
