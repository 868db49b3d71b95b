/*
 * Checks the import and export of registry text against a tree held in memory. Import receives raw
 * bytes, decodes them according to header and byte order mark, and either fills the tree and
 * returns nullopt or returns a line number with a message and leaves the tree as it was. Tables of
 * good lines, bad texts and encodings each run through one test body, while separate tests cover
 * roots, deletion and damaged input. Export is compared with exact text and then by a round trip,
 * in which the imported result must equal the source tree and export to the same text.
 */
#include "registry/registry_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace kavri::sim {
namespace {

using ::testing::HasSubstr;

constexpr RegistryRoot kUser = RegistryRoot::CurrentUser;
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00\n";

std::string withHeader(std::string_view body) {
    return std::string(kHeader) + std::string(body);
}

// getline drops the line feed and gives no extra empty entry for one at the very end, so the last
// element is the last written line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Characters beyond the basic plane arrive as two units already and are written as such, and a
// lone surrogate passes through unchanged, which the test of damaged text needs.
std::string utf16LeWithBom(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        // The low byte goes first: U+20AC becomes AC 20.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// name is the value name after its escapes are resolved, and expected holds the type number and
// the raw bytes, so strings are compared as stored data.
struct GoodLine {
    std::string line;
    std::u16string name;
    RegistryValue expected;
};

// The test library finds this by argument-dependent lookup, so it has to stay in the namespace of
// the type; without it a failing case would be shown as raw bytes.
void PrintTo(const GoodLine& good, std::ostream* out) {
    *out << good.line;
}

class RegGoodLineTest : public ::testing::TestWithParam<GoodLine> {};

TEST_P(RegGoodLineTest, ImportsTheValue) {
    RegistryTree tree;
    const auto error =
        importRegText(tree, withHeader("[HKEY_CURRENT_USER\\Test]\n" + GetParam().line));
    // The message is evaluated only when the assertion fails, and then the optional holds an error
    // to dereference.
    ASSERT_EQ(error, std::nullopt) << error->message;
    // A list continued over several lines must still end up as one value.
    ASSERT_EQ(tree.valueNames(kUser, u"Test").size(), 1u);
    const RegistryValue* found = tree.value(kUser, u"Test", GetParam().name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->type, GetParam().expected.type);
    EXPECT_EQ(found->data, GetParam().expected.data);
}

// Both @ and an empty quoted name mean the default value, stored under an empty name. Digits are
// hexadecimal throughout, also in the type: hex(1FF) gives type 0x1FF and dword:0000000a gives 10.
// A semicolon starts a comment outside quotes but is plain text inside them, and a backslash at
// the end of a line continues a hex list.
INSTANTIATE_TEST_SUITE_P(
    Lines, RegGoodLineTest,
    ::testing::Values(
        GoodLine{R"("v"="Incoming call")", u"v", stringValue(u"Incoming call")},
        GoodLine{R"("v"="say \"hi\" to C:\\Windows\\")", u"v",
                 stringValue(u"say \"hi\" to C:\\Windows\\")},
        GoodLine{"\"v\"=\"Klingelton f\xC3\xBCr \xD0\x96\xD1\x83\xD0\xBA\"", u"v",
                 stringValue(u"Klingelton für Жук")},
        GoodLine{R"("v"="a;b")", u"v", stringValue(u"a;b")},
        GoodLine{R"("v"="")", u"v", stringValue(u"")},
        GoodLine{R"(@="Default")", u"", stringValue(u"Default")},
        GoodLine{R"(""="Default")", u"", stringValue(u"Default")},
        GoodLine{R"("q\"\\"=dword:1)", u"q\"\\", dwordValue(1)},
        GoodLine{"\"v\"=dword:0000000a", u"v", dwordValue(10)},
        GoodLine{"\"v\"=DWORD:A", u"v", dwordValue(10)},
        GoodLine{"\"v\"=dword:ffffffff", u"v", dwordValue(0xFFFFFFFF)},
        GoodLine{"\"v\" = dword:1  ; a comment", u"v", dwordValue(1)},
        GoodLine{"\"v\"=dword:2\r", u"v", dwordValue(2)},
        GoodLine{"\"v\"=hex:01,02,ff", u"v", {kRegBinary, {0x01, 0x02, 0xFF}}},
        GoodLine{"\"v\"=hex: 01 , 2 ", u"v", {kRegBinary, {0x01, 0x02}}},
        GoodLine{"\"v\"=hex:", u"v", {kRegBinary, {}}},
        GoodLine{"\"v\"=hex:01,\\\n  02,\\\n\t03", u"v", {kRegBinary, {0x01, 0x02, 0x03}}},
        GoodLine{"\"v\"=hex(2):25,00,41,00,00,00", u"v", {kRegExpandSz, {0x25, 0, 0x41, 0, 0, 0}}},
        GoodLine{"\"v\"=hex(7):61,00,00,00,00,00", u"v", {kRegMultiSz, {0x61, 0, 0, 0, 0, 0}}},
        GoodLine{"\"v\"=HEX(1FF):0a", u"v", {0x1FF, {0x0A}}},
        GoodLine{"\"v\"=hex(0):", u"v", {0, {}}}));

// message is a fragment that must occur in the reported one, while line must match exactly.
struct BadText {
    std::string text;
    size_t line;
    std::string message;
};

void PrintTo(const BadText& bad, std::ostream* out) {
    *out << bad.message;
}

class RegBadTextTest : public ::testing::TestWithParam<BadText> {};

TEST_P(RegBadTextTest, IsRefusedNamingTheLine) {
    RegistryTree tree;
    const auto error = importRegText(tree, GetParam().text);
    ASSERT_NE(error, std::nullopt);
    EXPECT_EQ(error->line, GetParam().line);
    EXPECT_THAT(error->message, HasSubstr(GetParam().message));
    // The number travels in its own field, so a message that repeated it would show the position
    // twice to whoever joins the two.
    EXPECT_THAT(error->message, ::testing::Not(::testing::StartsWith("line ")));
    EXPECT_TRUE(tree == RegistryTree{});
}

INSTANTIATE_TEST_SUITE_P(Headers, RegBadTextTest,
                         ::testing::Values(BadText{"", 1, "must start with"},
                                           BadText{"REGEDIT5\n[HKCU\\T]\n", 1, "must start with"},
                                           BadText{"\n\n[HKCU\\T]\n", 1, "must start with"},
                                           BadText{"; comment\nREGEDIT4\n", 1, "must start with"},
                                           BadText{"\xFE\xFFWindows", 1, "not valid UTF-8"}));

INSTANTIATE_TEST_SUITE_P(
    Lines, RegBadTextTest,
    ::testing::Values(
        BadText{withHeader("\"v\"=dword:1\n"), 2, "value line before any key line"},
        BadText{withHeader("[HKEY_NOWHERE\\Soft]"), 2, "unknown root key"},
        BadText{withHeader("[HKCU\\Soft"), 2, "key line needs a closing ]"},
        BadText{withHeader("[HKCU\\Soft] x"), 2, "text after the key name"},
        BadText{withHeader("[HKCU\\" + std::string(256, 'k') + "]"), 2, "key path too long"},
        BadText{withHeader("[-HKCU]"), 2, "a root key cannot be deleted"},
        BadText{withHeader("[-HKCU\\T]\n\"v\"=dword:1"), 3, "value line under a key being deleted"},
        BadText{withHeader("[HKCU\\T]\nv=dword:1"), 3, "expected a [key] line"},
        BadText{withHeader("[HKCU\\T]\n\"v\"=hex:01,0g"), 3, "bad hex byte"},
        BadText{withHeader("[HKCU\\T]\n\"v\"=hex:01,"), 3, "bad hex byte"},
        BadText{withHeader("[HKCU\\T]\n\"v\"=hex:01,\\\n  02,\\\n  zz"), 5, "bad hex byte"},
        BadText{withHeader("[HKCU\\T]\n\"v\"=hex:123"), 3, "bad hex byte"},
        BadText{withHeader("[HKCU\\T]\n\"v\"=hex(7:00"), 3, "hex(N): needs a type number"},
        BadText{withHeader("[HKCU\\T]\n\"v\"=hex(123456789):00"), 3, "hex(N): needs a type number"},
        BadText{withHeader("[HKCU\\T]\n\"v\"=dword:123456789"), 3,
                "dword value needs 1 to 8 hex digits"},
        BadText{withHeader("[HKCU\\T]\n\"v\"=dword:12g4"), 3,
                "dword value needs 1 to 8 hex digits"},
        BadText{withHeader("[HKCU\\T]\n\"v\"=dword:"), 3, "dword value needs 1 to 8 hex digits"},
        BadText{withHeader("[HKCU\\T]\n\n\"v\"=\"open"), 4, "unterminated string"},
        BadText{withHeader("[HKCU\\T]\n\"open=dword:1"), 3, "unterminated string"},
        BadText{withHeader("[HKCU\\T]\n\"v\"=\"ends in \\"), 3, "unterminated string"},
        BadText{withHeader("[HKCU\\T]\n\"v\"=\"a\\nb\""), 3, "unknown escape"},
        BadText{withHeader("[HKCU\\T]\n\"v\"=dword:1 2"), 3, "text after the value"},
        BadText{withHeader("[HKCU\\T]\n\"v\"=\"a\" ;ok\n\"w\"=\"b\" c"), 4, "text after the value"},
        BadText{withHeader("[HKCU\\T]\n\"v\"=-x"), 3, "text after the value"},
        BadText{withHeader("[HKCU\\T]\n\"v\"=qword:1"), 3, "unknown value data"},
        BadText{withHeader("[HKCU\\T]\n\"v\" dword:1"), 3, "expected = after the value name"},
        BadText{withHeader("[HKCU\\T]\n\"v\"=\"\xC3\x28\""), 3, "not valid UTF-8"}));

// Covers the short header, a UTF-8 mark in front of it, and the long header with blanks around it
// and a last line without an end.
TEST(RegImport, AcceptsBothHeadersWithBomBlanksAndCrLf) {
    for (const std::string text : {"REGEDIT4\n[HKCU\\T]\n", "\xEF\xBB\xBFREGEDIT4\r\n[HKCU\\T]\r\n",
                                   "\n  Windows Registry Editor Version 5.00  \r\n\r\n[HKCU\\T]"}) {
        RegistryTree tree;
        EXPECT_EQ(importRegText(tree, text), std::nullopt) << text;
        EXPECT_TRUE(tree.keyExists(kUser, u"T")) << text;
    }
}

// name serves as the test's name suffix, so it has to be unique in the table and made of letters,
// digits and underscores.
struct EncodedText {
    std::string name;
    std::string text;
};

void PrintTo(const EncodedText& encoded, std::ostream* out) {
    *out << encoded.name;
}

class RegEncodingTest : public ::testing::TestWithParam<EncodedText> {};

// Each text holds the key T with "v" = "é€" and "w" = dword 1, in another encoding or line end.
TEST_P(RegEncodingTest, ReadsTheSameValues) {
    RegistryTree tree;
    const auto error = importRegText(tree, GetParam().text);
    ASSERT_EQ(error, std::nullopt) << error->line << ": " << error->message;
    ASSERT_NE(tree.value(kUser, u"T", u"v"), nullptr);
    // The euro sign shows which decoding was used: it is the single byte 80 in Windows-1252 but E2
    // 82 AC in UTF-8, so the wrong choice gives other characters or an error.
    EXPECT_EQ(*tree.value(kUser, u"T", u"v"), stringValue(u"\u00E9\u20AC"));
    ASSERT_NE(tree.value(kUser, u"T", u"w"), nullptr);
    EXPECT_EQ(*tree.value(kUser, u"T", u"w"), dwordValue(1));
}

// Without a mark the header decides: REGEDIT4 is read as Windows-1252 and version 5.00 as UTF-8. A
// mark overrides this, so REGEDIT4 after the UTF-8 mark is read as UTF-8. One case also continues
// a line before its dword, with a lone carriage return after the backslash.
INSTANTIATE_TEST_SUITE_P(
    EncodingsAndLineEnds, RegEncodingTest,
    ::testing::Values(
        EncodedText{"regedit4_in_windows_1252",
                    "REGEDIT4\r\n\r\n[HKCU\\T]\r\n\"v\"=\"\xE9\x80\"\r\n\"w\"=dword:1\r\n"},
        EncodedText{"regedit4_after_blank_lines",
                    "\r\n  REGEDIT4  \n[HKCU\\T]\n\"v\"=\"\xE9\x80\"\n"
                    "\"w\"=dword:1"},
        EncodedText{
            "regedit4_in_utf8_after_bom",
            "\xEF\xBB\xBFREGEDIT4\n[HKCU\\T]\n\"v\"=\"\xC3\xA9\xE2\x82\xAC\"\n\"w\"=dword:1"},
        EncodedText{"version5_in_utf8", withHeader("[HKCU\\T]\n\"v\"=\"\xC3\xA9\xE2\x82\xAC\"\n"
                                                   "\"w\"=dword:1\n")},
        EncodedText{"version5_in_utf16le",
                    utf16LeWithBom(u"Windows Registry Editor Version 5.00\r\n\r\n[HKCU\\T]\r\n"
                                   u"\"v\"=\"\u00E9\u20AC\"\r\n\"w\"=dword:1\r\n")},
        EncodedText{
            "cr_only_in_utf8",
            "Windows Registry Editor Version 5.00\r\r[HKCU\\T]\r\"v\"=\"\xC3\xA9\xE2\x82\xAC\"\r"
            "\"w\"=dword:1\r"},
        EncodedText{"cr_only_in_windows_1252",
                    "REGEDIT4\r[HKCU\\T]\r\"v\"=\"\xE9\x80\"\r\"w\"=dword:1"},
        EncodedText{"cr_only_in_utf16le",
                    utf16LeWithBom(u"Windows Registry Editor Version 5.00\r[HKCU\\T]\r"
                                   u"\"v\"=\"\u00E9\u20AC\"\r\"w\"=\\\r  dword:1\r")},
        EncodedText{"mixed_line_ends", withHeader("[HKCU\\T]\r\n\"v\"=\"\xC3\xA9\xE2\x82\xAC\"\r"
                                                  "\"w\"=dword:1\n")}),
    [](const auto& each) { return each.param.name; });

TEST(RegImport, CountsEveryKindOfLineEnd) {
    const struct {
        std::string text;
        size_t line;
    } cases[] = {{"REGEDIT4\r\r[HKCU\\T]\r\"v\"=dword:x\r", 4},
                 {"REGEDIT4\r\n\r[HKCU\\T]\n\r\n\"v\"=dword:x", 5},
                 {utf16LeWithBom(u"REGEDIT4\r\r\n[HKCU\\T]\r\"v\"=dword:x"), 4}};
    for (const auto& c : cases) {
        RegistryTree tree;
        const auto error = importRegText(tree, c.text);
        ASSERT_NE(error, std::nullopt);
        EXPECT_EQ(error->line, c.line);
        EXPECT_EQ(error->message, "dword value needs 1 to 8 hex digits");
    }
}

TEST(RegImport, NamesRootsInFullOrShort) {
    const std::vector<std::pair<std::string, RegistryRoot>> roots = {
        {"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot},
        {"HKCR", RegistryRoot::ClassesRoot},
        {"HKEY_CURRENT_USER", RegistryRoot::CurrentUser},
        {"hkcu", RegistryRoot::CurrentUser},
        {"HKEY_LOCAL_MACHINE", RegistryRoot::LocalMachine},
        {"HKLM", RegistryRoot::LocalMachine},
        {"HKEY_USERS", RegistryRoot::Users},
        {"HKU", RegistryRoot::Users}};
    for (const auto& [name, root] : roots) {
        RegistryTree tree;
        ASSERT_EQ(importRegText(tree, withHeader("[" + name + "\\Soft]")), std::nullopt) << name;
        EXPECT_TRUE(tree.keyExists(root, u"Soft")) << name;
        // An empty path means the root itself. Exactly one subkey shows that the root's name was
        // not also created as a key beneath it.
        EXPECT_EQ(tree.subkeyCount(root, u""), 1u) << name;
    }
}

TEST(RegImport, KeyNamesMayHoldBracketsBeforeTheClosingOne) {
    RegistryTree tree;
    // The first line ends its key at the last bracket, which gives "Menu [1]". The second must
    // stop at the bracket before the comment, although another one follows inside the comment.
    ASSERT_EQ(importRegText(tree, withHeader("[HKCU\\Menu [1]]\n[HKCU\\Menu] ; note ]\n")),
              std::nullopt);
    EXPECT_TRUE(tree.keyExists(kUser, u"Menu [1]"));
    EXPECT_TRUE(tree.keyExists(kUser, u"Menu"));
    EXPECT_EQ(tree.subkeyCount(kUser, u""), 2u);
}

TEST(RegImport, DeletesKeysWithSubkeysAndValues) {
    RegistryTree tree;
    ASSERT_EQ(importRegText(tree, withHeader("[HKCU\\Apps\\Game\\Scores]\n"
                                             "[HKCU\\Apps\\Mail]\n\"a\"=dword:1\n\"b\"=dword:2\n")),
              std::nullopt);
    // Names are matched without regard to case, so GAME removes Game together with Scores, and "A"
    // removes "a". Deleting a key or value that does not exist is no error.
    ASSERT_EQ(importRegText(tree, withHeader("[-HKCU\\apps\\GAME]\n[-HKCU\\Apps\\Missing]\n"
                                             "[HKCU\\Apps\\Mail]\n\"A\"=-\n\"missing\"=-\n")),
              std::nullopt);
    EXPECT_FALSE(tree.keyExists(kUser, u"Apps\\Game"));
    // The other value survives, so naming a key on a plain key line does not empty it first.
    EXPECT_THAT(tree.valueNames(kUser, u"Apps\\Mail"), ::testing::ElementsAre(u"b"));
}

TEST(RegImport, ChangesNothingWhenALaterLineIsBad) {
    RegistryTree tree;
    ASSERT_TRUE(tree.createKey(kUser, u"Keep"));
    ASSERT_TRUE(tree.setValue(kUser, u"Keep", u"v", dwordValue(1)));
    // A full copy, because the comparison below has to notice any change, including one to a key
    // the text never names.
    const RegistryTree before = tree;
    const auto error = importRegText(tree, withHeader("[HKCU\\Keep]\n\"v\"=dword:2\n"
                                                      "[-HKCU\\Keep]\n[HKCU\\New]\n"
                                                      "\"w\"=hex:01,xx\n"));
    ASSERT_NE(error, std::nullopt);
    EXPECT_EQ(error->line, 6u);
    EXPECT_TRUE(tree == before);
}

TEST(RegImport, ReadsUtf16LeWithBom) {
    const std::string text =
        utf16LeWithBom(u"Windows Registry Editor Version 5.00\r\n\r\n"
                       u"[HKEY_CURRENT_USER\\ControlPanel\\Notifications\\Anruf]\r\n"
                       u"@=\"Eingehender Anruf – Жук \U0001F600\"\r\n"
                       u"\"Wave\"=\"\\\\Windows\\\\ring.wav\"\r\n");
    RegistryTree tree;
    const auto error = importRegText(tree, text);
    ASSERT_EQ(error, std::nullopt) << error->message;
    // Lookups accept a leading backslash, and the value stored as "Wave" is found below as "wave".
    const std::u16string_view key = u"\\ControlPanel\\Notifications\\Anruf";
    ASSERT_NE(tree.value(kUser, key, u""), nullptr);
    EXPECT_EQ(*tree.value(kUser, key, u""), stringValue(u"Eingehender Anruf – Жук \U0001F600"));
    ASSERT_NE(tree.value(kUser, key, u"wave"), nullptr);
    EXPECT_EQ(*tree.value(kUser, key, u"wave"), stringValue(u"\\Windows\\ring.wav"));
}

TEST(RegImport, RefusesDamagedUtf16Le) {
    const std::u16string good = u"REGEDIT4\n[HKCU\\T]\n";
    RegistryTree tree;
    // D800 is the first half of a surrogate pair and has no second half here, so the text cannot
    // be decoded; the error still names the line that holds it.
    const auto loneSurrogate = importRegText(tree, utf16LeWithBom(good + u"\"v\"=\"\xD800\"\n"));
    ASSERT_NE(loneSurrogate, std::nullopt);
    EXPECT_EQ(loneSurrogate->line, 3u);
    EXPECT_EQ(loneSurrogate->message, "the text is not valid UTF-16");
    const auto halfUnit = importRegText(tree, utf16LeWithBom(good) + "x");
    ASSERT_NE(halfUnit, std::nullopt);
    EXPECT_EQ(halfUnit->line, 3u);
    EXPECT_THAT(halfUnit->message, HasSubstr("half a character"));
}

// The values are added in an order other than the exported one, and the tree includes a quoted
// text, a type without a usual name and a value directly under a root.
RegistryTree sampleTree() {
    RegistryTree tree;
    // Creates the parent Sounds as well, which later appears in the export as a key without
    // values.
    tree.createKey(kUser, u"\\Sounds\\Alarm");
    tree.setValue(kUser, u"Sounds\\Alarm", u"", stringValue(u"Alarm \"clock\""));
    tree.setValue(kUser, u"Sounds\\Alarm", u"Count", dwordValue(10));
    tree.setValue(kUser, u"Sounds\\Alarm", u"blob", {kRegBinary, {0x01, 0xFF}});
    tree.setValue(kUser, u"Sounds\\Alarm", u"Odd", {0x1FF, {0x00}});
    tree.setValue(RegistryRoot::LocalMachine, u"", u"Top", dwordValue(1));
    return tree;
}

TEST(RegExport, WritesEveryKeyWithSortedValues) {
    // The default value comes first, and the others are sorted without regard to case: by
    // character codes "Count" would stand before "blob". The root of the user keys has no line of
    // its own, while the machine root gets one because it holds a value.
    EXPECT_EQ(exportRegText(sampleTree()), "Windows Registry Editor Version 5.00\n"
                                           "\n"
                                           "[HKEY_CURRENT_USER\\Sounds]\n"
                                           "\n"
                                           "[HKEY_CURRENT_USER\\Sounds\\Alarm]\n"
                                           "@=\"Alarm \\\"clock\\\"\"\n"
                                           "\"blob\"=hex:01,ff\n"
                                           "\"Count\"=dword:0000000a\n"
                                           "\"Odd\"=hex(1ff):00\n"
                                           "\n"
                                           "[HKEY_LOCAL_MACHINE]\n"
                                           "\"Top\"=dword:00000001\n");
}

TEST(RegExport, WrapsLongHexListsBeforeColumn80) {
    RegistryTree tree;
    tree.createKey(kUser, u"Data");
    // At three characters for a byte and its comma, 200 bytes need about 600 characters, enough to
    // force several full lines.
    tree.setValue(kUser, u"Data", u"Blob", {kRegBinary, std::vector<uint8_t>(200, 0xAB)});
    const std::vector<std::string> lines = linesOf(exportRegText(tree));
    ASSERT_GT(lines.size(), 5u);
    EXPECT_THAT(lines[3], ::testing::StartsWith("\"Blob\"=hex:ab,"));
    // Header, empty line and key take the indexes 0 to 2, so the value starts at 3 and runs to the
    // end of the text.
    for (size_t index = 3; index < lines.size(); ++index) {
        EXPECT_LE(lines[index].size(), 80u) << lines[index];
        // The lower limit of 70 makes sure that lines are filled before they are broken; the last
        // one holds whatever is left and may be short.
        EXPECT_GE(lines[index].size(), index + 1 < lines.size() ? 70u : 2u) << lines[index];
        // A backslash on the last line would ask for a continuation that does not exist, and a
        // line without one earlier would cut the list short on import.
        EXPECT_EQ(lines[index].back() == '\\', index + 1 < lines.size()) << lines[index];
        EXPECT_EQ(lines[index].starts_with("  "), index > 3) << lines[index];
    }
}

TEST(RegExport, ImportsBackAsAnEqualTree) {
    RegistryTree tree = sampleTree();
    // Quotes in a key line stay as they are, and the backslash divides the path as it does in
    // other paths.
    const std::u16string key = u"Odd \"names\" \\ and Жук \U0001F600";
    tree.createKey(RegistryRoot::ClassesRoot, key);
    tree.createKey(RegistryRoot::Users, u"Empty\\Nested");
    // Several values do not fit their type: a string with a null in the middle, one of three
    // bytes, and a dword of three bytes. They come back equal only if export keeps the raw bytes
    // instead of tidying them. A line feed within a text must not break its line in the file
    // either.
    const std::vector<std::pair<std::u16string, RegistryValue>> values = {
        {u"Path", stringValue(u"C:\\\"quoted\"\\")},
        {u"na\"me\\", stringValue(u"tab\there; not a comment")},
        {u"Expand", {kRegExpandSz, {0x25, 0, 0x41, 0, 0x25, 0, 0, 0}}},
        {u"Multi", {kRegMultiSz, {0x61, 0, 0, 0, 0x62, 0, 0, 0, 0, 0}}},
        {u"Nul inside", {kRegSz, {0x61, 0, 0, 0, 0x62, 0, 0, 0}}},
        {u"Odd length", {kRegSz, {0x61, 0, 0}}},
        {u"Line feed", stringValue(u"two\nlines")},
        {u"Short dword", {kRegDword, {1, 2, 3}}},
        {u"Empty", {kRegBinary, {}}},
        {u"Qword", {0xB, {1, 2, 3, 4, 5, 6, 7, 8}}},
        {u"Long", {0x1FF, std::vector<uint8_t>(300, 0x5A)}},
        {std::u16string(120, u'n'), {kRegBinary, {1, 2, 3}}},
    };
    for (const auto& [name, value] : values) {
        ASSERT_TRUE(tree.setValue(RegistryRoot::ClassesRoot, key, name, value));
    }

    const std::string exported = exportRegText(tree);
    RegistryTree reread;
    const auto error = importRegText(reread, exported);
    ASSERT_EQ(error, std::nullopt) << error->message << "\n" << exported;
    EXPECT_TRUE(reread == tree) << exported;
    // The same text a second time shows that the output depends on the content of the tree and not
    // on the order in which it was built.
    EXPECT_EQ(exportRegText(reread), exported);
}

} // namespace
} // namespace kavri::sim
