// The scenario reader: the forms it takes and what they mean, and every bad form of every command
// refused with its line before anything runs.
#include "scenario.h"
#include "sim_checks.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kavri::scenario {
namespace {

using app::simChecks;

// One script that must parse, with what its last command should look like. A row may hold several
// lines, but only the final command is compared, so the earlier lines are there to move the line
// count or to set up what comes before it.
struct Accepted {
    std::string text;
    std::string command; // the last command read
    // The words as the reader leaves them: quotes removed and escapes decoded, with the command
    // name left out. For write, the second word is expected as the bytes to be stored, not as
    // UTF-8, so a typed euro sign (E2 82 AC) becomes the single byte 80.
    std::vector<std::string> words;
    size_t line;
};

// Raw strings hand their backslashes to the reader, while in ordinary literals C++ decodes them
// first, so the two kinds of row are not interchangeable. An escape the reader does not know, or
// one that is cut short such as \x4 or \xZZ, stays as typed; this is what lets "\Program
// Files\Kavri" be written with single backslashes. In write text, \xC3\xA9 gives exactly those two
// bytes, whereas a typed é is converted to E9. The expected value with a zero byte needs its
// explicit length of 4, or the string would end after FF. A # starts a comment only as the first
// non-blank of a line, so colour words keep theirs.
const Accepted kAccepted[] = {
    {"colors #202020 #C00000 #FFFF00", "colors", {"#202020", "#C00000", "#FFFF00"}, 1},
    {"  # a note\n\t#another\nstart", "start", {}, 3},
    {R"(module "\Program Files\Kavri\KavriToday.dll")",
     "module",
     {R"(\Program Files\Kavri\KavriToday.dll)"},
     1},
    {R"(window "a\x4 \q \xZZ \" \y")", "window", {R"(a\x4 \q \xZZ " \y)"}, 1},
    {R"(window "a\tb\\c\"d\x41\r\n")", "window", {"a\tb\\c\"dA\r\n"}, 1},
    {"window \"Caf\xC3\xA9 \xE2\x82\xAC\"", "window", {"Caf\xC3\xA9 \xE2\x82\xAC"}, 1},
    {"write \"a.txt\" \"Caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8\"",
     "write",
     {"a.txt", "Caf\xE9 \x80 \x9F"},
     1},
    {R"(write "a.txt" "\xFF\x00\xC3\xA9")",
     "write",
     {"a.txt", std::string("\xFF\0\xC3\xA9", 4)},
     1},
    {"\xEF\xBB\xBFstart", "start", {}, 1},
    {"stop\rstart\r\rwait 5", "wait", {"5"}, 4},
    {"stop\r\nstart\r\n\r\nwait 5\r\n", "wait", {"5"}, 4},
    {"stop\n\rwait 5", "wait", {"5"}, 3},
    {"start\nstop\nmodule \"\\A\\B.dll\"", "module", {"\\A\\B.dll"}, 3},
    {R"(delete "KavriModes\KavriMode1.txt")", "delete", {R"(KavriModes\KavriMode1.txt)"}, 1},
    {"clock 2028-02-29 23:59:59", "clock", {"2028-02-29", "23:59:59"}, 1},
    {R"(shot item "shots/one.png")", "shot", {"item", "shots/one.png"}, 1},
    {"operator \"\" 0", "operator", {"", "0"}, 1},
    {"tap mode 3", "tap", {"mode", "3"}, 1},
    {"hold mode 999", "hold", {"mode", "999"}, 1},
    {"tap settings", "tap", {"settings"}, 1},
    {"hold date", "hold", {"date"}, 1},
    {"expect no launch", "expect", {"no", "launch"}, 1},
    {"expect no text \"Mode : Mute\"", "expect", {"no", "text", "Mode : Mute"}, 1},
};

TEST(ScenarioReader, TakesEachFormAsMeant) {
    for (const auto& c : kAccepted) {
        Scenario scenario;
        const auto error = parseScenario(c.text, "test", simChecks(), scenario);
        ASSERT_FALSE(error.has_value()) << error->text() << "\nfor\n" << c.text;
        ASSERT_FALSE(scenario.commands.empty()) << c.text;
        const auto& last = scenario.commands.back();
        EXPECT_EQ(last.name, c.command) << c.text;
        EXPECT_EQ(last.words, c.words) << c.text;
        EXPECT_EQ(last.line, c.line) << c.text;
    }
}

// One script that must be refused, with a part of the reason and the line to be blamed.
struct Refused {
    std::string text;
    // Matched as a substring of the message, so a row can give just the telling part, such as
    // "clock needs a time", and leave out the value quoted after it.
    std::string said; // after "test:LINE: "
    // Rows with a single line leave this out; a row whose fault comes later has to state it, as
    // the module after start does with 2.
    size_t line = 1;
};

// Builds inputs that go just past a limit. "\folder" is 7 characters, so 147 copies make 1029,
// over the 1024 allowed for a module path, while 146 would make 1022 and pass that check. For
// write, 26 copies of a 10-character piece make 260, one over 259. Zero times gives an empty
// string.
std::string repeated(std::string_view piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// One byte over the 255 a single name may have, so it fails even without an extension. It has to
// stay above the tables that use it, since objects in one source file are initialised in the order
// they are defined.
const std::string kLongName = std::string(256, 'k');

// Paths a scenario names: device files and screenshots.
const Refused kBadPaths[] = {
    {"module", "module takes: \"PATH\""},
    {R"(module "")", "a device path is needed"},
    {R"(module "C:\x.dll")", "cannot hold: :"},
    {R"(module "\a\..\b.dll")", "has an empty, '.' or '..' name"},
    {R"(module "\a\\\\b.dll")", "has an empty, '.' or '..' name"},
    {R"(module "\a\b\\")", "has an empty, '.' or '..' name"},
    {R"(module "\\")", "has an empty, '.' or '..' name"},
    {"module \"\\" + kLongName + ".dll\"", "longer than 255 bytes, the host's limit"},
    {"module \"" + repeated("\\folder", 147) + "\"", "longer than 1024 characters"},
    {R"(module "\a\x01.dll")", "a control character"},
    {R"(module "a/b.dll")", "cannot hold: /"},
    {R"(module "\x80.dll")", "is not UTF-8 text"},
    {"start\nmodule \"\\a.dll\"", "module must come before the first start", 2},
    {R"(write "" "x")", "a device path is needed"},
    {R"(write "..\x" "y")", "has an empty, '.' or '..' name"},
    {R"(write "\\" "y")", "has an empty, '.' or '..' name"},
    {R"(write ".\KavriLog.txt" "y")", "has an empty, '.' or '..' name"},
    {R"(write "a|b" "x")", "cannot hold: |"},
    {R"(write "a?b" "x")", "cannot hold: ?"},
    {R"(write "a<b>" "x")", "cannot hold: <"},
    {"write \"" + repeated("\\abcdefghi", 26) + "\" \"x\"", "longer than 259 characters"},
    {R"(write "\xFF" "x")", "is not UTF-8 text"},
    {R"(write "a\x00b" "x")", "a control character"},
    {R"(delete "..")", "has an empty, '.' or '..' name"},
    {R"(delete "\\")", "has an empty, '.' or '..' name"},
    {R"(delete "*.txt")", "cannot hold: *"},
    {R"(delete "D:KavriLog.txt")", "cannot hold: :"},
    {"delete \"" + kLongName + "\"", "longer than 255 bytes"},
    {R"(registry "")", "registry needs a file name"},
    {R"(registry "a\x01b.reg")", "registry needs a file name without control characters"},
    {R"(registry "\xC0\xAF.reg")", "is not UTF-8 text"},
    {R"(shot "")", "named inside the output folder"},
    {R"(shot "../a.png")", "named inside the output folder"},
    {R"(shot "/tmp/a.png")", "named inside the output folder"},
    {R"(shot "a/../../b.png")", "named inside the output folder"},
    {R"(shot "a\..\..\b.png")", "named inside the output folder"},
    {R"(shot "C:x.png")", "named inside the output folder"},
    {R"(shot "\\a.png")", "named inside the output folder"},
    {R"(shot "a/")", "named inside the output folder"},
    {R"(shot ".")", "named inside the output folder"},
    {R"(shot "a\x01.png")", "cannot hold a control character"},
    {R"(shot "\xFF.png")", "is not UTF-8 text"},
    {"shot \"" + kLongName + ".png\"", "longer than 255 bytes"},
    {"shot item \"a/" + kLongName + "\"", "longer than 255 bytes"},
};

// Every command with missing, wrong-typed, huge and hostile words, and broken lines.
const Refused kBadLines[] = {
    {"jump", "unknown command 'jump'; the commands are action, clearcache"},
    {"start # go", "start takes: nothing, or disabled"},
    {"window \"open", "a quoted text is not closed"},
    {"window \"a\"b", "a quoted text must be followed by a blank"},
    {R"(window "a\")", "a quoted text is not closed"},
    {"window \"\xFF\xFE\"", "the line is not UTF-8 text"},
    {"window \"\xC3\x28\"", "the line is not UTF-8 text"},
    {"# fine\nwindow \"\xC0\xAF\"", "the line is not UTF-8 text", 2},
    {"window \"\xED\xA0\x80\"", "the line is not UTF-8 text"},
    {"window \"\xF4\x90\x80\x80\"", "the line is not UTF-8 text"},
    {"\xEF\xBB\xBF\xEF\xBB\xBFstart", "unknown command"},
    {"screen", "screen takes: W H DPI [DPIY]"},
    {"screen a 320 96", "W must be a whole number from 16 to 4096"},
    {"screen 240 320 96 96 96", "screen takes: W H DPI [DPIY]"},
    {"screen 99999999999999999999 320 96", "W must be a whole number"},
    {"screen -240 320 96", "W must be a whole number"},
    {"screen 240 320 0", "DPI must be a whole number from 48 to 600"},
    {"screen 240 320 96 x", "DPI must be a whole number"},
    {"locale", "locale takes: NAME"},
    {"locale xx-YY", "no date and time pictures for locale 'xx-YY'"},
    {"locale " + std::string(300, 'x'), "no date and time pictures for locale"},
    {"locale ../../etc/passwd", "no date and time pictures for locale"},
    {"locale en-US de-DE", "locale takes: NAME"},
    {"clock", "clock takes: YYYY-MM-DD HH:MM[:SS]"},
    {"clock 2026-12-05", "clock takes: YYYY-MM-DD HH:MM[:SS]"},
    {"clock 2026-12-05 10:00x", "clock needs a time as HH:MM or HH:MM:SS, not '10:00x'"},
    {"clock 2026-12-05 10:00:", "clock needs a time"},
    {"clock 2026-12-05 10:0", "clock needs a time"},
    {"clock 2026-12-05 1:00", "clock needs a time"},
    {"clock 2026-12-05 10:00:60", "clock needs a time"},
    {"clock 2026-12-05 -1:00", "clock needs a time"},
    {"clock 2026-12-05 10:00:00:00", "clock needs a time"},
    {"clock 2026-12-5 10:00", "clock needs a real date"},
    {"clock 2026-12-05x 10:00", "clock needs a real date"},
    {"clock 99999-12-05 10:00", "clock needs a real date"},
    {"clock 2026-02-29 10:00", "clock needs a real date"},
    {"clock 1600-12-31 10:00", "clock needs a real date"},
    {"clock 2026-12-05 10:00 extra", "clock takes:"},
    {"operator", "operator takes: \"NAME\" LEVEL, or none"},
    {"operator \"A\"", "operator takes:"},
    {"operator \"A\" x", "LEVEL must be a whole number from 0 to 65535"},
    {"operator \"A\" 65536", "LEVEL must be a whole number from 0 to 65535"},
    {"operator \"A\" -1", "LEVEL must be a whole number"},
    {"operator \"A\" 1 2", "operator takes:"},
    {R"(operator "\xFF" 1)", "is not UTF-8 text"},
    {"lines", "lines takes: \"NAME\" ..., or none"},
    {"lines" + repeated(" a", 65), "lines takes:"},
    {"write", "write takes: \"PATH\" \"TEXT\""},
    {R"(write "a")", "write takes:"},
    {R"(write "a" "x" "y")", "write takes:"},
    {"write \"a\" \"\xCE\xA9\"", "which Windows-1252 cannot hold"},
    {"write \"a\" \"\xF0\x9F\x98\x80\"", "which Windows-1252 cannot hold"},
    {"delete", "delete takes: \"PATH\""},
    {R"(delete "a" "b")", "delete takes:"},
    {"registry", "registry takes: \"FILE.reg\""},
    {R"(registry "a.reg" "b.reg")", "registry takes:"},
    {"window", "window takes: \"TITLE\""},
    {R"(window "a" "b")", "window takes:"},
    {"companion", "companion takes: absent, or present"},
    {"companion maybe", "companion takes: absent, or present"},
    {"companion absent present", "companion takes:"},
    {"colors", "colors takes: #TEXT #HIGHLIGHT #HIGHLIGHTEDTEXT"},
    {"colors #12345 #000000 #000000", "a colour is written #rrggbb, not '#12345'"},
    {"colors #000000 #GGGGGG #000000", "a colour is written #rrggbb"},
    {"colors red green blue", "a colour is written #rrggbb"},
    {"colors #000000 #000000 #0000001", "a colour is written #rrggbb"},
    {"colors #000000 #000000 #000000 #000000", "colors takes:"},
    {"start now", "start takes: nothing, or disabled"},
    {"start disabled twice", "start takes: nothing, or disabled"},
    {"stop now", "stop takes: no words"},
    {"wait", "wait takes: MS"},
    {"wait -1", "MS must be a whole number from 0 to 31622400000"},
    {"wait 1.5", "MS must be a whole number"},
    {"wait 31622400001", "MS must be a whole number"},
    {"wait 99999999999999999999999", "MS must be a whole number"},
    {"wait 1e3", "MS must be a whole number"},
    {"wait 0x10", "MS must be a whole number"},
    {"wait +5", "MS must be a whole number"},
    {"wait 5 5", "wait takes: MS"},
    {"inspect all", "inspect takes: no words"},
    {"shot", "shot takes: \"FILE.png\", or item \"FILE.png\""},
    {R"(shot item "")", "named inside the output folder"},
    {R"(shot screen "a.png")", "shot takes:"},
    {R"(shot item "a.png" "b.png")", "shot takes:"},
    {"tap", "tap takes: X Y"},
    {"tap 1", "tap takes: X Y"},
    {"tap x 1", "X must be a whole number from 0 to 65535"},
    {"tap 1 65536", "Y must be a whole number from 0 to 65535"},
    {"tap -1 0", "X must be a whole number"},
    {"tap 1 2 3", "tap takes: X Y"},
    {"tap 99999999999999999999 1", "X must be a whole number"},
    {"hold 1", "hold takes: X Y, mode N, settings or date"},
    {"tap mode", "tap takes: X Y, mode N, settings or date"},
    {"tap mode 0", "the mode must be a whole number from 1 to 999, not '0'"},
    {"tap mode 1000", "the mode must be a whole number from 1 to 999"},
    {"hold mode x", "the mode must be a whole number"},
    {"tap mode 1 2", "tap takes: X Y, mode N, settings or date"},
    {"tap settings 1", "X must be a whole number from 0 to 65535, not 'settings'"},
    {"tap icon", "tap takes: X Y, mode N, settings or date"},
    {"action settings", "action takes: nothing, or X Y"},
    {"hold 1 y", "Y must be a whole number"},
    {"select x", "select takes: no words"},
    {"deselect x", "deselect takes: no words"},
    {"key", "key takes: left, right, up or down"},
    {"key sideways", "key takes: left, right, up or down"},
    {"key left right", "key takes:"},
    {"action 1", "action takes: nothing, or X Y"},
    {"action a b", "X must be a whole number"},
    {"action 1 2 3", "action takes: nothing, or X Y"},
    {"refresh now", "refresh takes: no words"},
    {"clearcache x", "clearcache takes: no words"},
    {"query x", "query takes: no words"},
    {"options", "options takes: open, click \"LABEL\", type \"TEXT\", up, down or ok"},
    {"options close", "options takes:"},
    {"options click", "options takes:"},
    {"options type", "options takes:"},
    {"options open now", "options takes:"},
    {R"(options click "a" "b")", "options takes:"},
};

void expectRefused(const Refused& c) {
    Scenario scenario;
    const auto error = parseScenario(c.text, "test", simChecks(), scenario);
    ASSERT_TRUE(error.has_value()) << c.text;
    const std::string place = "test:" + std::to_string(c.line) + ": ";
    EXPECT_TRUE(error->text().starts_with(place)) << error->text() << "\nfor\n" << c.text;
    EXPECT_NE(error->message.find(c.said), std::string::npos) << error->message << "\nfor\n"
                                                              << c.text;
}

// Paths are judged after their escapes are decoded. The raw text "\\" becomes one backslash, a
// path with an empty name, and "\a\\\\b.dll" becomes \a\\b.dll with an empty name in the middle.
// In the same way \x01 is refused as a control character and \xFF as bad UTF-8, although the typed
// line is plain ASCII. Screenshot names follow other rules than device paths: a forward slash may
// separate folders, but a leading slash, a drive or a '..' is refused.
TEST(ScenarioReader, RefusesEveryBadPathWithItsLine) {
    for (const auto& c : kBadPaths) {
        expectRefused(c);
    }
}

// The number of words often decides which message is due. "tap settings 1" has two words and is
// read as X Y, so X is blamed, while "tap mode 1 2" has three and gets the usage text. Numbers are
// tried just outside their range, such as 65536 or mode 1000, and also in forms like +5, 0x10 and
// 1e3, which are not taken as whole numbers. The raw byte rows cover a broken sequence (C3 28), an
// overlong form (C0 AF), a surrogate (ED A0 80) and a code point past U+10FFFF (F4 90 80 80).
TEST(ScenarioReader, RefusesEveryBadLineWithItsLine) {
    for (const auto& c : kBadLines) {
        expectRefused(c);
    }
}

TEST(ScenarioReader, NamesTheLineAfterAnyLineEnd) {
    // The list holds character pointers; naming std::string here is what makes the + below join
    // text.
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        const Refused c{"start" + end + end + "# x" + end + "tap 1", "tap takes: X Y", 4};
        expectRefused(c);
    }
}

TEST(ScenarioReader, ChecksTheFilesItReadsBeforeAnythingRuns) {
    const test::TempFolder folder;
    test::writeHostFile(folder.path() / "bad.reg", "REGEDIT4\n[HKCU\\A]\n\"x\"=dword:zz\n");
    test::writeHostFile(folder.path() / "good.reg", "REGEDIT4\r[HKCU\\A]\r");
    const auto scenario = (folder.path() / "s.scn").string();
    const struct {
        std::string file;
        std::string said;
    } cases[] = {
        {scenario + "x", scenario + "x: the scenario file does not exist"},
        {folder.path().string(), ": the scenario file is a folder, not a file"},
        {"/dev/null/x", ": the scenario file "},
        {"/dev/zero", "/dev/zero: the scenario file is not a plain file"},
        {"\".\"", scenario + ":2: the registry file " + (folder.path() / ".").string() +
                      " is a folder, not a file"},
        {"\"..\"", scenario + ":2: the registry file " + (folder.path() / "..").string() +
                       " is a folder, not a file"},
        {"\"missing.reg\"", scenario + ":2: the registry file " +
                                (folder.path() / "missing.reg").string() + " does not exist"},
        {"\"bad.reg\"", scenario + ":2: in " + (folder.path() / "bad.reg").string() +
                            ":3: dword value needs 1 to 8 hex digits"},
    };
    for (const auto& c : cases) {
        const bool registryLine = c.file.starts_with('"');
        test::writeHostFile(scenario,
                            "start\nregistry " + (registryLine ? c.file : "\"good.reg\""));
        Scenario read;
        const auto error = loadScenario(registryLine ? scenario : c.file, simChecks(), read);
        ASSERT_TRUE(error.has_value()) << c.file;
        EXPECT_NE(error->text().find(c.said), std::string::npos) << error->text();
    }
    test::writeHostFile(scenario, "start\nregistry \"good.reg\"");
    Scenario good;
    EXPECT_EQ(loadScenario(scenario, simChecks(), good), std::nullopt);
}

// What a program other than kavri-sim answers: two locales no phone has, and every .reg text
// wrong at line 7. It counts the locales it is asked about.
class MadeUpChecks final : public ScenarioChecks {
  public:
    bool knowsLocale(std::string_view name) const override {
        ++localesAsked;
        return name == "xx-YY" || name == "zz-ZZ";
    }
    std::vector<std::string> knownLocales() const override { return {"xx-YY", "zz-ZZ"}; }
    std::optional<RegTextFault> regTextFault(std::string_view text) const override {
        return RegTextFault{7, "made up for " + std::to_string(text.size()) + " bytes"};
    }

    mutable int localesAsked = 0;
};

TEST(ScenarioReader, TakesTheLocalesThatTheRunningProgramKnows) {
    const MadeUpChecks checks;
    Scenario scenario;
    EXPECT_EQ(parseScenario("locale xx-YY\nlocale zz-ZZ", "test", checks, scenario), std::nullopt);
    const auto error = parseScenario("start\nlocale en-US", "test", checks, scenario);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->text(),
              "test:2: no date and time pictures for locale 'en-US'; known: xx-YY zz-ZZ");
}

TEST(ScenarioReader, AsksAboutALocaleOnlyOnceTheLineNamesOne) {
    const MadeUpChecks checks;
    for (const std::string text : {"locale", "locale xx-YY zz-ZZ"}) {
        Scenario scenario;
        const auto error = parseScenario(text, "test", checks, scenario);
        ASSERT_TRUE(error.has_value()) << text;
        EXPECT_EQ(error->text(), "test:1: locale takes: NAME");
    }
    EXPECT_EQ(checks.localesAsked, 0);
}

TEST(ScenarioReader, AsksTheRunningProgramWhetherARegistryFileImports) {
    const test::TempFolder folder;
    const std::string regText = "REGEDIT4\r[HKCU\\A]\r";
    test::writeHostFile(folder.path() / "good.reg", regText);
    const auto scenario = (folder.path() / "s.scn").string();
    test::writeHostFile(scenario, "start\nregistry \"good.reg\"");
    Scenario read;
    ASSERT_EQ(loadScenario(scenario, simChecks(), read), std::nullopt);
    const auto error = loadScenario(scenario, MadeUpChecks(), read);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->text(), scenario + ":2: in " + (folder.path() / "good.reg").string() +
                                 ":7: made up for " + std::to_string(regText.size()) + " bytes");
}

} // namespace
} // namespace kavri::scenario
