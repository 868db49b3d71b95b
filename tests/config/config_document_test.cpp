/*
 * Checks how a document of "<Key : value>" entries is loaded, searched, changed and saved on a
 * simulated device whose files lie in a temporary host folder. Text goes from bytes in the Windows
 * code page to UTF-16 in memory and back, with line ends written as CR LF. A load comes before a
 * save, because it gives the document its path and its outcome decides whether a save may write.
 * The limit of 5499 holds for the text in memory and for the saved bytes, and a change that would
 * pass it is dropped whole. Writes made directly on the host must be announced to the device files
 * before the next load.
 */
#include "common/utf8.h"
#include "config/config_document.h"
#include "config/default_documents.h"
#include "device_files.h"
#include "support/temp_folder.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace kavri {
namespace {

using test::readHostFile;
using test::TempFolder;
using test::writeHostFile;

constexpr std::u16string_view documentPath = u"\\Docs\\Doc.txt";

class ConfigDocumentTest : public ::testing::Test {
  protected:
    ConfigDocumentTest() { files.createFolder(u"\\Docs"); }
    std::filesystem::path hostDocument() const { return folder.path() / "Docs" / "Doc.txt"; }
    // Another program's write: the device learns of it from the host's change notification.
    void writeHostDocument(std::string_view bytes) {
        // The order matters: the notice comes after the bytes are on the host, so that the
        // device's next load sees the new file.
        writeHostFile(hostDocument(), bytes);
        files.noticeHostChanges();
    }
    // Loads a document whose text is `text`, without touching the disk.
    ConfigDocument& documentWith(std::u16string_view text) {
        // The load is there for the path, which a later save writes to. Its result is ignored,
        // since the text is replaced at once.
        document.load(documentPath);
        document.replaceText(text);
        return document;
    }

    // Declaration order is needed here: the device files take the folder's path and the document
    // takes the device files, so each must be built before, and destroyed after, the one that uses
    // it.
    TempFolder folder;
    sim::DeviceFiles files{folder.path()};
    ConfigDocument document{files};
};

struct GetCase {
    std::u16string_view text;
    std::u16string_view key;
    // Nonzero makes a failed search give back the key itself; zero makes it give an empty text.
    int32_t keyAsDefault;
    std::u16string_view expected;
};

// Fixed texts hold at most their capacity less one; a copy holds the text alone.
TEST(FixedTexts, CopyTheirTextAndAppendNumbersWithinTheirCapacity) {
    FixedText<8> text(u"abc");
    FixedText<8> copy = text;
    // The copy grows to five units while the source keeps its three, so the two share no storage.
    copy.append(u"de");
    EXPECT_EQ(text.view(), u"abc");
    EXPECT_EQ(copy.view(), u"abcde");
    copy = text;
    EXPECT_EQ(copy.view(), u"abc");
    EXPECT_EQ(std::u16string_view(copy.c_str()), u"abc") << "the text ends at its null";
    // Assigning a text to itself, through a reference, must leave it whole.
    const FixedText<8>& same = copy;
    copy = same;
    EXPECT_EQ(copy.view(), u"abc");
    EXPECT_TRUE(FixedText<8>().empty());
    EXPECT_EQ(std::u16string_view(FixedText<8>().c_str()), u"");

    const struct {
        int64_t value;
        std::u16string_view shown;
        bool whole;
    } numbers[] = {
        {0, u"0", true},
        {-42, u"-42", true},
        {INT64_MIN, u"-9223372036854775808", true},
        {INT64_MAX, u"9223372036854775807", true},
    };
    for (const auto& number : numbers) {
        // The leading "n" shows that the number is appended and does not replace the text.
        // INT64_MIN takes 20 units, 21 with the "n", which fits in the 23 this capacity allows.
        FixedText<24> wide(u"n");
        EXPECT_EQ(appendDecimal(wide, number.value), number.whole);
        EXPECT_EQ(wide.view(), std::u16string(u"n") + std::u16string(number.shown));
    }
    // Capacity 5 leaves room for four units: the "x" and the digits 123. The rest is dropped and
    // the result is false, but what fitted stays in the text.
    FixedText<5> narrow(u"x");
    EXPECT_FALSE(appendDecimal(narrow, 123456));
    EXPECT_EQ(narrow.view(), u"x123");
}

TEST_F(ConfigDocumentTest, GetValueFindsTheFirstWholeKey) {
    // A key of 147 units is too long to search for: the lookup gives nothing although the entry
    // stands in the text.
    const std::u16string longKey(147, u'k');
    const std::u16string longEntry = u"<" + longKey + u" : found>";
    // A key matches only from the "<" to the separator, so "Mode" does not find "Mode Name" and
    // "Time" does not find "Switch Time". The value runs to the first ">", even across a line end,
    // and keeps colons and trailing spaces. An entry with an empty value counts as found, so the
    // key is not given back; an entry with no ">" counts as missing. Case matters.
    const GetCase cases[] = {
        {u"<Mode Name : Mute>", u"Mode", 0, u""},
        {u"<Mode Name : Mute>", u"Mode", 1, u"Mode"},
        {u"<Mode Name : Mute>", u"Mode Name", 0, u"Mute"},
        {u"\t<Switch Time : >\n", u"Time", 1, u"Time"},
        {u"<A : 1>\n<A : 2>\n", u"A", 0, u"1"},
        {u"<Sim Code : >", u"Sim Code", 1, u""},
        {u"<Ring Tone : mystic >", u"Ring Tone", 0, u"mystic "},
        {u"<Switch Time : 12:30>", u"Switch Time", 0, u"12:30"},
        {u"<Key : open\n<Other : x>", u"Key", 0, u"open\n<Other : x"},
        {u"<Key :>", u"Key", 1, u""},
        {u"<Key : no end", u"Key", 1, u"Key"},
        {u"<key : lower>", u"Key", 0, u""},
        {longEntry, longKey, 0, u""},
    };
    for (const auto& c : cases) {
        // The buffer starts with old text to show that a failed search clears it too.
        FixedText<260> out(u"stale");
        documentWith(c.text).getValue(c.key, out, c.keyAsDefault);
        EXPECT_EQ(out.view(), c.expected) << "key " << toUtf8(c.key);
    }
}

TEST_F(ConfigDocumentTest, GetValueCutsToTheCallersBuffer) {
    // Capacity 4 holds three units and the null, so "abcdef" comes back as "abc".
    FixedText<4> out;
    documentWith(u"<K : abcdef>").getValue(u"K", out, 0);
    EXPECT_EQ(out.view(), u"abc");
}

struct SetCase {
    std::u16string_view before;
    std::u16string_view key;
    std::u16string_view value;
    std::u16string_view after;
};

TEST_F(ConfigDocumentTest, SetValueReplacesOrPlacesEntries) {
    // The expected text is built from the default one, with the new entry on its own line just
    // before SwitchMode.
    const std::u16string phoneWithIcon = [] {
        auto text = phoneDefaultText();
        text.insert(text.find(u"\t<SwitchMode"), u"\t<KavriTodayIcon : 1>\n");
        return text;
    }();
    // A known key is changed in place, and only at its first entry. A new key goes on a tabbed
    // line before a Notification or SwitchMode entry when the text has one, otherwise to the end,
    // followed by an empty line. The value is cut at the first ">", line break or NUL, any of
    // which would break the entry. An empty key changes nothing, and neither does an entry written
    // as "<A :>" or left open: it is not rewritten, and no second one is added.
    const SetCase cases[] = {
        {u"<A : 1>\n", u"A", u"longer", u"<A : longer>\n"},
        {u"<A : longer>\n<B : 2>", u"A", u"x", u"<A : x>\n<B : 2>"},
        {u"<Sim Code : 12>", u"Sim Code", u"", u"<Sim Code : >"},
        {u"<A : 1>\n<A : 2>", u"A", u"3", u"<A : 3>\n<A : 2>"},
        {u"<A : 1>", u"", u"3", u"<A : 1>"},
        {u"", u"New", u"v", u"<New : v>\n\n"},
        {u"Log File\n\n", u"New", u"v", u"Log File\n\n<New : v>\n\n"},
        {u"<Mode>\n\t<X : 1>\n\t<Notification : n>\n<\\Mode>", u"Y", u"2",
         u"<Mode>\n\t<X : 1>\n\t<Y : 2>\n\t<Notification : n>\n<\\Mode>"},
        {u"\t<NumbersList : >\n\t<SwitchMode : -1>\n", u"K", u"v",
         u"\t<NumbersList : >\n\t<K : v>\n\t<SwitchMode : -1>\n"},
        {u"<A : 1>", u"A", u"a>b", u"<A : a>"},
        {u"<A : 1>", u"A", u"line\r\nbreak", u"<A : line>"},
        {u"<A :>", u"A", u"v", u"<A :>"},
        {u"<A : open", u"A", u"v", u"<A : open"},
        {u"<A : 1>", u"A", std::u16string_view(u"a\0b>", 4), u"<A : a>"},
    };
    for (const auto& c : cases) {
        documentWith(c.before).setValue(c.key, c.value);
        EXPECT_EQ(document.text(), c.after);
    }
    documentWith(phoneDefaultText()).setValue(u"KavriTodayIcon", u"1");
    EXPECT_EQ(document.text(), phoneWithIcon);
}

TEST_F(ConfigDocumentTest, ChangesThatWouldPassTheCapacityChangeNothing) {
    // Seven units of entry, 5491 of filler and one line feed make exactly 5499. A value one unit
    // longer would make 5500, so the call leaves the old value instead of cutting the text.
    const std::u16string nearlyFull = u"<A : 1>" + std::u16string(5499 - 8, u'x') + u"\n";
    ASSERT_EQ(nearlyFull.size(), 5499u);
    documentWith(nearlyFull).setValue(u"A", u"22");
    EXPECT_EQ(document.text(), nearlyFull);
    document.setValue(u"B", u"1");
    EXPECT_EQ(document.text(), nearlyFull);
    // Shortening is still allowed in a full document: the empty value takes one unit away.
    document.setValue(u"A", u"");
    EXPECT_EQ(document.text().size(), 5498u);

    // A key too long to be looked up is not added as a new entry either.
    const std::u16string tooLongKey(147, u'k');
    documentWith(u"<A : 1>").setValue(tooLongKey, u"v");
    EXPECT_EQ(document.text(), u"<A : 1>");
}

TEST_F(ConfigDocumentTest, ChangesKeepTheSavedBytesWithinTheCapacity) {
    // LF-only lines grow on save, where each becomes CR LF.
    const std::u16string lines = u"<A : 1>\n" + std::u16string(5488, u'x');
    // The text has 5496 units and one bare line feed, so it would save as 5497 bytes. The value
    // "123" brings that to 5499, just within the limit.
    documentWith(lines).setValue(u"A", u"123");
    EXPECT_EQ(document.text(), u"<A : 123>\n" + std::u16string(5488, u'x'));
    // "1234" would leave 5499 units in memory but 5500 bytes on disk, so it is refused: the saved
    // size counts, not only the text's length.
    document.setValue(u"A", u"1234");
    document.setValue(u"B", u"");
    EXPECT_EQ(document.text(), u"<A : 123>\n" + std::u16string(5488, u'x'));
    document.save();
    EXPECT_EQ(readHostFile(hostDocument()).size(), 5499u);
    ConfigDocument again(files);
    ASSERT_EQ(again.load(documentPath), 1);
    EXPECT_FALSE(again.cutAtLoad());
    EXPECT_EQ(again.text(), u"<A : 123>\r\n" + std::u16string(5488, u'x'));
}

TEST_F(ConfigDocumentTest, ADocumentCutAtLoadIsNeverChangedOrSaved) {
    // Each case loses something at load, either past the capacity or from the first NUL on. In the
    // UTF-16 bytes that NUL is the second byte. A single NUL at the very end counts as well, since
    // a save would drop it.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"longer than the text", "<A : 1>\r\n" + std::string(100000, 'a')},
        {"UTF-16", std::string("<\0A\0 \0:\0 \0"
                               "1\0>\0",
                               14)},
        {"stray NUL", std::string("<A : 1>\0<B : 2>", 15)},
        {"NUL at the end", std::string("<A : 1>\0", 8)},
    };
    for (const auto& c : cases) {
        writeHostDocument(c.bytes);
        ConfigDocument cut(files);
        // The load still succeeds, so the values can be read; only changes and saves are blocked.
        ASSERT_EQ(cut.load(documentPath), 1) << c.name;
        EXPECT_TRUE(cut.cutAtLoad()) << c.name;
        const std::u16string before(cut.text());
        cut.setValue(u"A", u"2");
        cut.setValue(u"New", u"v");
        EXPECT_EQ(cut.text(), before) << c.name;
        cut.save();
        EXPECT_EQ(readHostFile(hostDocument()), c.bytes) << c.name;
    }

    // Exactly 5499 bytes is a full document and not a cut one, so it can still be changed, here to
    // a value of equal length, and saved.
    writeHostDocument("<A : 1>" + std::string(5499 - 7, 'a'));
    ASSERT_EQ(document.load(documentPath), 1);
    EXPECT_FALSE(document.cutAtLoad());
    document.setValue(u"A", u"2");
    document.save();
    EXPECT_EQ(readHostFile(hostDocument()), "<A : 2>" + std::string(5499 - 7, 'a'));
}

TEST_F(ConfigDocumentTest, LoadKeepsTheFirstUnitsOfALongFileAndStopsAtNul) {
    writeHostDocument(std::string(6000, 'a'));
    ASSERT_EQ(document.load(documentPath), 1);
    EXPECT_EQ(document.text(), std::u16string(5499, u'a'));

    writeHostDocument(std::string("<A : 1>\0<B : 2>", 15));
    ConfigDocument cut(files);
    ASSERT_EQ(cut.load(documentPath), 1);
    EXPECT_EQ(cut.text(), u"<A : 1>");

    // A NUL as the first byte gives a successful load with an empty text, whereas a file of zero
    // bytes makes the load fail.
    writeHostDocument(std::string("\0<B : 2>", 8));
    ConfigDocument empty(files);
    EXPECT_EQ(empty.load(documentPath), 1);
    EXPECT_EQ(empty.text(), u"");
}

TEST_F(ConfigDocumentTest, LoadFailsOnMissingEmptyLockedAndOverlongPaths) {
    // The three failures return the same 0, and lastOpen tells them apart. A save depends on the
    // difference: a missing file may be created, an unreadable one must not be replaced.
    EXPECT_EQ(document.load(documentPath), 0);
    EXPECT_EQ(document.lastOpen(), OpenResult::Missing);
    writeHostDocument("");
    EXPECT_EQ(document.load(documentPath), 0);
    EXPECT_EQ(document.lastOpen(), OpenResult::Empty);
    writeHostDocument("<A : 1>");
    files.setLocked(documentPath, true);
    EXPECT_EQ(document.load(documentPath), 0);
    EXPECT_EQ(document.lastOpen(), OpenResult::Unreadable);
    // The backslash and 149 letters make a path of 150 units, which is too long to load.
    EXPECT_EQ(document.load(u"\\" + std::u16string(149, u'p')), 0);
}

TEST_F(ConfigDocumentTest, SaveWritesCrLfAndRoundTripsByteForByte) {
    // The text mixes all the line ends: a bare LF gains a CR, an existing CR LF is not doubled,
    // and a CR without LF is dropped.
    documentWith(u"<Mode>\n\t<A : 1>\r\n\t<B : \r2>\n<\\Mode>").save();
    const std::string written = readHostFile(hostDocument());
    EXPECT_EQ(written, "<Mode>\r\n\t<A : 1>\r\n\t<B : 2>\r\n<\\Mode>");

    ConfigDocument again(files);
    ASSERT_EQ(again.load(documentPath), 1);
    EXPECT_EQ(again.text(), u"<Mode>\r\n\t<A : 1>\r\n\t<B : 2>\r\n<\\Mode>");
    // Loaded text keeps its CR LF, so saving it unchanged must give the same bytes and not grow
    // the file each time.
    again.save();
    EXPECT_EQ(readHostFile(hostDocument()), written);
}

TEST_F(ConfigDocumentTest, SaveUsesTheWindowsCodePage) {
    // In this code page byte E9 is U+00E9 and byte 80 is the euro sign, U+20AC.
    writeHostDocument("<Name : caf\xE9 \x80>");
    ASSERT_EQ(document.load(documentPath), 1);
    FixedText<260> name;
    document.getValue(u"Name", name, 0);
    EXPECT_EQ(name.view(), u"caf\u00E9 \u20AC");
    // U+65E5 has no byte in the code page, so it is saved as "?", while U+00E9 goes back to E9.
    document.setValue(u"Name", u"\u65E5\u00E9");
    document.save();
    EXPECT_EQ(readHostFile(hostDocument()), "<Name : ?\xE9>");
}

TEST_F(ConfigDocumentTest, SaveLeavesFilesItMustNotReplace) {
    writeHostDocument("keep");
    // Saving an empty text writes nothing, so it cannot wipe a file that has content.
    documentWith(u"").save();
    EXPECT_EQ(readHostFile(hostDocument()), "keep");

    files.setLocked(documentPath, true);
    ConfigDocument locked(files);
    EXPECT_EQ(locked.load(documentPath), 0);
    // The lock is gone before the save, yet the save still leaves the file alone: what counts is
    // that this document could not read it when it loaded.
    files.setLocked(documentPath, false);
    locked.replaceText(u"<Defaults : 1>");
    locked.save();
    EXPECT_EQ(readHostFile(hostDocument()), "keep");

    ConfigDocument overlong(files);
    const std::u16string longPath = u"\\Docs\\" + std::u16string(150, u'n');
    overlong.load(longPath);
    overlong.replaceText(u"<A : 1>");
    overlong.save();
    // The path may have no host file name at all, so the test asks for one before it looks for the
    // file.
    EXPECT_FALSE(files.hostPath(longPath) && std::filesystem::exists(*files.hostPath(longPath)));
}

TEST_F(ConfigDocumentTest, SaveAfterAFailedLoadCreatesTheFile) {
    // A missing file does not block the save. The new entry in an empty text is followed by two
    // line feeds, which become the two CR LF below.
    EXPECT_EQ(document.load(documentPath), 0);
    document.setValue(u"A", u"1");
    document.save();
    EXPECT_EQ(readHostFile(hostDocument()), "<A : 1>\r\n\r\n");
}

} // namespace
} // namespace kavri
