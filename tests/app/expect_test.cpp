// Expectations in scenario files, run as kavri-sim runs them: met ones pass quietly, each missed
// one says FILE:LINE: expected ..., got ... and the run goes on to exit 4; a missed shot leaves
// NAME_err.png and NAME_diff.png and names the first differing pixel.
#include "commands.h"
#include "expect.h"
#include "scenario.h"
#include "scenario_runner.h"
#include "shown_item.h"
#include "sim_checks.h"
#include "sim_engine.h"
#include "sim_phone.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sstream>

namespace kavri::app {
namespace {

namespace fs = std::filesystem;
using test::readHostFile;
using test::TempFolder;
using test::writeHostFile;

// What one run leaves for the checks. In the tests below, exit code 0 means everything was met, 2
// a refused reference, 3 a run that stopped at a line it could not carry out, and 4 a run that
// went on past a missed expectation.
struct Ran {
    int exitCode;
    std::string errors;
    std::string output;
};

// Each test gets its own folder, but the runs within one test share it. The scenario is
// overwritten each time while references stay, so one run can write a reference and the next
// compare with it.
class ExpectTest : public ::testing::Test {
  protected:
    // The text becomes check.scn, so relative names such as ref/item.png are looked up beside it.
    // With update the run writes the references instead of comparing with them.
    Ran run(const std::string& text, bool update = false) {
        writeHostFile(folder_.path() / "check.scn", text);
        RunRequest request;
        request.scenario = folder_.path() / "check.scn";
        request.out = folder_.path() / "out";
        request.updateReferences = update;
        std::ostringstream output;
        std::ostringstream errors;
        const int exitCode = runScenario(request, output, errors);
        // The braces fill Ran in field order, errors before output, the reverse of the order in
        // which runScenario takes the streams.
        return {exitCode, errors.str(), output.str()};
    }
    std::string at(int line) const {
        return (folder_.path() / "check.scn").string() + ":" + std::to_string(line) + ": ";
    }

    TempFolder folder_;
};

const std::string tapped = "clock 2026-12-05 09:41\n"
                           "operator \"Kavri Net\" 40000\n"
                           "start\n"
                           "wait 1000\n"
                           "tap 160 50\n";

TEST_F(ExpectTest, MetExpectationsPassQuietly) {
    // Four backslashes in the C++ text are two in the scenario, whose quoted words read them as
    // one.
    const auto ran =
        run(tapped + "expect launch \"SetMode 4\"\n"
                     "expect file \"KavriModes\\\\KavriPhone.txt\" \"<DefaultMode : 4>\"\n"
                     "expect state currentMode 4\n"
                     "expect state clock.minute 41\n"
                     "expect state operatorName \"Kavri Net\"\n"
                     "expect text \"Kavri Net\"\n");
    EXPECT_EQ(ran.exitCode, 0) << ran.errors;
    EXPECT_EQ(ran.errors, "");
}

TEST_F(ExpectTest, EachMissedExpectationIsSaidWithItsLineAndTheRunGoesOn) {
    const auto ran =
        run(tapped + "expect launch \"SetMode 2\"\n"
                     "expect file \"KavriModes\\\\KavriPhone.txt\" \"<DefaultMode : 2>\"\n"
                     "expect file \"KavriNothing.txt\" \"x\"\n"
                     "expect state currentMode 2\n"
                     "expect state noSuchField 1\n"
                     "expect text \"Vodafone\"\n"
                     "tap 80 50\n"
                     "expect launch \"SetMode 2\"\n");
    EXPECT_EQ(ran.exitCode, 4);
    for (const auto& said : {
             at(6) + "expected a launch of \"SetMode 2\", got \"SetMode 3\", \"SetMode 4\"\n",
             at(7) + "expected \"<DefaultMode : 2>\" in KavriModes\\KavriPhone.txt, got \"",
             at(8) + "expected \"x\" in KavriNothing.txt, got no such file\n",
             at(9) + "expected currentMode 2, got 4\n",
             at(10) + "expected noSuchField 1, got no such field\n",
             at(11) + "expected the text \"Vodafone\" on the item, got \"12/5/2026\", \"9:41 "
                      "AM\", \"Kavri Net\", \"Signal : 61%\"\n",
         }) {
        EXPECT_NE(ran.errors.find(said), std::string::npos) << said << "\nin\n" << ran.errors;
    }
    // The trace keeps what each missed line said.
    EXPECT_NE(readHostFile(folder_.path() / "out" / "trace.jsonl")
                  .find(R"("line":9,"met":false,"said":"expected currentMode 2, got 4"})"),
              std::string::npos);
    // The tap after the missed lines still ran and was seen.
    EXPECT_EQ(ran.errors.find(at(13)), std::string::npos) << ran.errors;
}

TEST_F(ExpectTest, AShotIsComparedAndItsReferenceRewrittenOnRequest) {
    // The whole screen is compared with tolerance 0, so a second run must draw it exactly alike.
    // The fixed clock matters for that, as the picture shows the time.
    const std::string scenario = tapped + "expect shot item \"ref/item.png\"\n"
                                          "expect shot \"ref/screen.png\" 0\n";
    const auto missing = run(scenario);
    EXPECT_EQ(missing.exitCode, 4);
    EXPECT_NE(missing.errors.find(at(6) + "expected the item as "), std::string::npos)
        << missing.errors;
    EXPECT_NE(missing.errors.find("got no reference picture"), std::string::npos);

    // The updating run has to come between the plain ones: the run before finds no reference, the
    // run after finds both.
    EXPECT_EQ(run(scenario, true).exitCode, 0);
    EXPECT_TRUE(fs::exists(folder_.path() / "ref" / "item.png"));
    const auto same = run(scenario);
    EXPECT_EQ(same.exitCode, 0) << same.errors;

    // Mode 2 instead of 4: the cells' pictures differ.
    const auto other = run("clock 2026-12-05 09:41\noperator \"Kavri Net\" 40000\nstart\n"
                           "wait 1000\ntap 80 50\nexpect shot item \"ref/item.png\"\n");
    EXPECT_EQ(other.exitCode, 4);
    EXPECT_NE(other.errors.find(at(6) + "expected the item as " +
                                (folder_.path() / "ref" / "item.png").string() +
                                ", got a first difference at ("),
              std::string::npos)
        << other.errors;
    EXPECT_TRUE(fs::exists(folder_.path() / "out" / "item_err.png"));
    EXPECT_TRUE(fs::exists(folder_.path() / "out" / "item_diff.png"));
}

// At 9:42:05 a tap repaints only the icon row: the paint draws the new time outside its clip,
// and the screen still shows the old one.
TEST_F(ExpectTest, TextIsMetOnlyByWhatTheItemWindowShowsNow) {
    const auto ran = run("clock 2026-12-05 09:41:50\n"
                         "operator \"Kavri Net\" 40000\n"
                         "companion absent\n"
                         "start\n"
                         "wait 15000\n"
                         "tap 160 50\n"
                         "expect text \"9:41 AM\"\n"
                         "expect no text \"9:42 AM\"\n"
                         "expect text \"9:42 AM\"\n"
                         "expect no text \"Kavri Net\"\n"
                         "wait 10000\n"
                         "expect text \"9:42 AM\"\n"
                         "stop\n"
                         "expect no text \"9:42 AM\"\n");
    EXPECT_EQ(ran.exitCode, 4);
    const std::string shown = "\"12/5/2026\", \"9:41 AM\", \"Kavri Net\", \"Signal : 61%\"\n";
    // The whole error text is compared, so the met lines must have said nothing.
    EXPECT_EQ(ran.errors, at(9) + "expected the text \"9:42 AM\" on the item, got " + shown +
                              at(10) + "expected no text \"Kavri Net\" on the item, got " + shown);
}

TEST_F(ExpectTest, NoLaunchLooksBackToTheLastMetLaunch) {
    const auto ran = run("expect no launch\n"
                         "clock 2026-12-05 09:41\n"
                         "start\n"
                         "expect no launch\n"
                         "expect launch \"SetMode 3\"\n"
                         "expect no launch\n"
                         "tap 160 50\n"
                         "tap 80 50\n"
                         "expect no launch\n"
                         "expect launch \"SetMode 2\"\n"
                         "expect no launch\n");
    EXPECT_EQ(ran.exitCode, 4);
    EXPECT_EQ(ran.errors, at(4) + "expected no launch, got \"SetMode 3\"\n" + at(9) +
                              "expected no launch, got \"SetMode 4\", \"SetMode 2\"\n");
}

TEST_F(ExpectTest, ATapByNameHitsWhatTheItemDrawsThere) {
    // The name mode N has to become a point inside the Nth cell; the state read back tells which
    // cell was hit.
    for (int mode = 1; mode <= 5; ++mode) {
        const auto n = std::to_string(mode);
        const auto ran = run("clock 2026-12-05 09:41\nstart\ntap mode " + n +
                             "\nexpect state currentMode " + n + "\n");
        EXPECT_EQ(ran.exitCode, 0) << ran.errors;
    }
    const auto ran = run("clock 2026-12-05 09:41\nstart\nhold mode 2\nexpect launch \"Lock\"\n"
                         "tap settings\nexpect launch \"Tools\"\n"
                         "tap date\nexpect launch \"cplmain.cpl,16,1\"\n"
                         "hold settings\nexpect launch \"Lock\"\n");
    EXPECT_EQ(ran.exitCode, 0) << ran.errors;
}

TEST_F(ExpectTest, ATapByNameOfWhatIsNotShownStopsTheRun) {
    // A KavriTodayIcon of 0 makes the item show text, so there is no cell to hit. The line end
    // reaches the scenario still escaped, which keeps the write on a single line.
    const std::string textDisplay =
        "write \"KavriModes\\\\KavriPhone.txt\" \"<DefaultMode : 3>\\r\\n<KavriTodayIcon : 0>\"\n";
    const struct {
        std::string scenario;
        std::string said;
    } cases[] = {
        {"start\ntap mode 6\n", at(3) + "mode 6 is not shown: 5 modes\n"},
        {"start\nhold mode 1\nstop\ntap date\n",
         at(5) + "tap needs a started, enabled item (a start line before it)\n"},
        {textDisplay + "start\ntap mode 1\n", at(4) + "mode 1 is not shown: no mode icons\n"},
    };
    for (const auto& c : cases) {
        const auto ran = run("clock 2026-12-05 09:41\n" + c.scenario);
        EXPECT_EQ(ran.exitCode, 3) << c.scenario;
        EXPECT_NE(ran.errors.find(c.said), std::string::npos) << c.said << " in\n" << ran.errors;
    }
}

TEST_F(ExpectTest, AnUpdateWritesOnlyInsideTheScenariosFolderAndListsWhatItWrote) {
    const TempFolder elsewhere;
    // By its name linked/item.png lies inside the scenario's folder, yet a file written there
    // would land in the other one. That is why this case gets a message of its own.
    fs::create_directory_symlink(elsewhere.path(), folder_.path() / "linked");
    const std::string outside = (elsewhere.path() / "item.png").string();
    const struct {
        std::string reference;
        std::string said;
    } refused[] = {
        {outside, "a reference is named inside the scenario's folder (--update-references writes "
                  "it there), not '" +
                      outside + "'"},
        {"../item.png", "a reference is named inside the scenario's folder"},
        {"ref/../../item.png", "a reference is named inside the scenario's folder"},
        {"linked/item.png", "--update-references writes no reference through a link, and " +
                                (folder_.path() / "linked").string() + " is one"},
    };
    for (const auto& c : refused) {
        const auto ran = run(tapped + "expect shot item \"ref/fine.png\"\nexpect shot item \"" +
                                 c.reference + "\"\n",
                             true);
        EXPECT_EQ(ran.exitCode, 2) << c.reference;
        EXPECT_TRUE(ran.errors.starts_with(at(7) + c.said)) << ran.errors;
    }
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    EXPECT_FALSE(fs::exists(folder_.path() / "ref"));

    const auto updated =
        run(tapped + "expect shot item \"ref/item.png\"\nexpect shot \"screen.png\"\n", true);
    EXPECT_EQ(updated.exitCode, 0) << updated.errors;
    for (const auto& file : {folder_.path() / "ref" / "item.png", folder_.path() / "screen.png"}) {
        EXPECT_NE(updated.output.find("screenshot " + file.string() + "\n"), std::string::npos)
            << updated.output;
    }
    // A reference is read from anywhere.
    fs::copy_file(folder_.path() / "ref" / "item.png", outside);
    const auto read = run(tapped + "expect shot item \"" + outside + "\"\n");
    EXPECT_EQ(read.exitCode, 0) << read.errors;
}

TEST_F(ExpectTest, AReferenceThatIsNoPictureSaysSoAndSameNamesGetTheirOwnPictures) {
    writeHostFile(folder_.path() / "a" / "item.png", "not a picture");
    // Both references are called item.png, which would give both misses the picture name
    // item_err.png. The line number goes into the name, so the second picture does not replace the
    // first.
    const auto ran = run(tapped + "expect shot item \"a/item.png\"\n"
                                  "expect shot item \"b/item.png\"\n");
    EXPECT_EQ(ran.exitCode, 4);
    const auto out = folder_.path() / "out";
    EXPECT_NE(ran.errors.find(at(6) + "expected the item as " +
                              (folder_.path() / "a" / "item.png").string() +
                              ", got a reference that is not a picture (PNG, BMP, GIF or JPEG); "
                              "see " +
                              (out / "item-line6_err.png").string() + "\n"),
              std::string::npos)
        << ran.errors;
    EXPECT_NE(ran.errors.find("got no reference picture (--update-references writes it); see " +
                              (out / "item-line7_err.png").string() + "\n"),
              std::string::npos)
        << ran.errors;
    EXPECT_TRUE(fs::exists(out / "item-line6_err.png"));
    EXPECT_TRUE(fs::exists(out / "item-line7_err.png"));
}

// The trace shows a write's text as the phone reads its bytes, in Windows-1252.
TEST_F(ExpectTest, TheTraceShowsAWrittenTextAsWritten) {
    // In Windows-1252 the byte 9F is U+0178, in UTF-8 C5 B8, while 81 has no character there and
    // shows as U+0081, in UTF-8 C2 81. The expectation leaves the last character out and is still
    // met, since the file need only contain the text.
    const auto ran = run("write \"a.txt\" \"Caf\xC3\xA9 \xE2\x82\xAC \\x9F\\x81\"\n"
                         "expect file \"a.txt\" \"Caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8\"\n");
    EXPECT_EQ(ran.exitCode, 0) << ran.errors;
    const auto trace = readHostFile(folder_.path() / "out" / "trace.jsonl");
    const std::string words =
        "\"name\":\"write\",\"words\":[\"a.txt\",\"Caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8\xC2\x81\"]}";
    EXPECT_NE(trace.find(words), std::string::npos) << trace;
}

// Paint lines are read only when asked; a line whose clip a later clip holds is dropped unread,
// and every other line still counts in its order, whatever the number of paints kept.
std::string paintLine(const std::string& clip, const std::string& text, const std::string& at) {
    // The argument at gives only the left and top of the text's box; right and bottom are fixed,
    // so "100,20" becomes 100,20,240,40.
    return R"({"t":0,"ev":"paint","clip":[)" + clip + R"(],"ops":[{"op":"text","text":")" + text +
           R"(","rect":[)" + at + R"(,240,40],"weight":400,"size":12,"color":"#000000",)" +
           R"("format":"left"}]})";
}

TEST(ShownItem, ReadsKeptPaintsAsTheyCameAndDropsOnlyThoseALaterClipHolds) {
    struct Case {
        std::string name;
        std::vector<std::string> lines;
        int repeats; // the last line painted this many times more
        std::string said;
    };
    const std::string whole = "0,0,240,40";
    // In the second case the date starts at 2,2, outside the later clip, so both texts are said.
    // In the last a space after the colon makes the clip hard to spot, but once read it covers the
    // whole item and, having no ops, leaves no text.
    const Case cases[] = {
        {"a whole repaint replaces all",
         {paintLine(whole, "old", "2,2"), paintLine(whole, "new", "2,2")},
         0,
         R"("new")"},
        {"a part keeps what lies outside it",
         {paintLine(whole, "date", "2,2"), paintLine("100,20,240,40", "level", "100,20")},
         0,
         R"("date", "level")"},
        {"a part then a whole",
         {paintLine("100,20,240,40", "level", "100,20"), paintLine(whole, "all", "2,2")},
         0,
         R"("all")"},
        {"a clip the trace does not say plainly is still read",
         {paintLine(whole, "date", "2,2"), R"({"t":0,"ev":"paint","clip": [0,0,240,40],"ops":[]})"},
         0,
         "no text"},
    };
    for (const auto& test : cases) {
        ShownItem item;
        for (const auto& line : test.lines) {
            item.paint(line);
        }
        for (int repeat = 0; repeat < test.repeats; ++repeat) {
            item.paint(repeat % 2 == 0 ? test.lines[1] : test.lines.back());
        }
        EXPECT_EQ(item.textsSaid(), test.said) << test.name;
    }
}

// Asked after every paint or only at the end, over more overlapping paints than are kept unread,
// the item shows the same.
TEST(ShownItem, ShowsTheSameWhenAskedOnlyAtTheEnd) {
    ShownItem everyTime;
    ShownItem atTheEnd;
    for (int paint = 0; paint < 150; ++paint) {
        // 37 and 200 share no factor, so the 150 left edges all differ. Paint 6 has left = 222 %
        // 200 = 22, a clip from 22 to 22 + 30 + 6 = 58 and its text at 22 + 1 = 23.
        const int left = (paint * 37) % 200;
        const std::string line =
            paintLine(std::to_string(left) + ",0," + std::to_string(left + 30 + paint % 7) + ",40",
                      "t" + std::to_string(paint), std::to_string(left + paint % 5) + ",0");
        everyTime.paint(line);
        atTheEnd.paint(line);
        // The answer is dropped; asking is what makes this item read its paints now, while the
        // other holds them back.
        everyTime.textsSaid();
    }
    EXPECT_EQ(atTheEnd.textsSaid(), everyTime.textsSaid());
    // Two items without text would also agree, so there must be some.
    EXPECT_NE(atTheEnd.textsSaid(), "no text");
}

TEST(ComparePictures, NamesTheFirstPixelBeyondTheTolerance) {
    // Pixels lie row by row: in a picture 3 wide, index 4 is x = 4 % 3 = 1, y = 4 / 3 = 1.
    const sim::Picture reference{3, 2, std::vector<uint32_t>(6, 0xFF808080u)};
    sim::Picture actual = reference;
    actual.pixels[1] = 0xFF888080u; // 8 off in red: within the tolerance of 8
    actual.pixels[4] = 0xFF808071u; // 15 off in blue
    EXPECT_FALSE(comparePictures(actual, actual, 0));
    const auto difference = comparePictures(actual, reference, 8);
    ASSERT_TRUE(difference);
    EXPECT_EQ(difference->said, "a first difference at (1, 1): #808071, reference #808080");
    EXPECT_EQ(difference->diff.pixels[4], 0xFFFF0000u);
    EXPECT_NE(difference->diff.pixels[1], 0xFFFF0000u);
    // The limit is inclusive: the largest difference is 15, and a tolerance of 15 accepts it.
    EXPECT_FALSE(comparePictures(actual, reference, 15));
    const sim::Picture wider{4, 2, std::vector<uint32_t>(8, 0xFF808080u)};
    EXPECT_EQ(comparePictures(wider, reference, 8)->said, "size 4x2, reference 3x2");
}

scenario::Scenario parsed(std::string_view text) {
    scenario::Scenario scenario;
    const auto error = scenario::parseScenario(text, "test", simChecks(), scenario);
    EXPECT_FALSE(error.has_value()) << error->text();
    return scenario;
}

// The watcher is needed by a line anywhere in the scenario that asks what the item showed or
// launched, and by no other.
TEST(Watching, IsNeededByALineThatLooksBackWhereverItStands) {
    const std::string quiet = "clock 2026-12-05 09:41\nstart\nwait 1000\ntap 160 50\n"
                              "hold 80 50\nkey right\naction\nexpect shot item \"a.png\"\n"
                              "expect file \"KavriModes\\\\KavriPhone.txt\" \"x\"\n"
                              "expect state currentMode 4\n";
    const struct {
        std::string lastLine;
        bool needed;
    } cases[] = {
        {"", false},
        {"wait 600000\n", false},
        {"expect text \"Kavri Net\"\n", true},
        {"expect no text \"Kavri Net\"\n", true},
        {"expect launch \"SetMode 4\"\n", true},
        {"expect no launch\n", true},
        {"tap mode 2\n", true},
        {"hold settings\n", true},
        {"tap date\n", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(needsWatching(parsed(quiet + c.lastLine)), c.needed) << c.lastLine;
        EXPECT_EQ(needsWatching(parsed(c.lastLine + quiet)), c.needed) << c.lastLine;
    }
}

// An engine told that nothing looks back says so when asked, rather than answer from paints it
// never saw.
TEST(Watching, AnUnwatchedRunRefusesWhatWouldLookBack) {
    const TempFolder folder;
    sim::SimPhone phone(folder.path() / "device");
    SimEngine engine(phone);
    engine.watch(false);
    scenario::ScenarioRunner runner(engine, phone.trace, folder.path() / "out");
    const std::string unwatched = "a run without the watcher cannot say what the item showed";
    EXPECT_FALSE(runner.run(parsed("clock 2026-12-05 09:41\nstart\nwait 1000\n"
                                   "expect text \"Kavri Net\"\nexpect no launch\n"
                                   "expect state currentMode 3\n")));
    EXPECT_EQ(runner.failedExpectations(),
              (std::vector<std::string>{"test:4: " + unwatched, "test:5: " + unwatched}));
    const auto byName = runner.run(parsed("tap mode 2\n"));
    ASSERT_TRUE(byName.has_value());
    EXPECT_EQ(byName->text(), "test:1: " + unwatched);
}

TEST(BadExpectation, IsRefusedWithItsLine) {
    const struct {
        std::string_view text;
        std::string_view said;
    } cases[] = {
        {"expect", "test:1: expect takes: shot, launch, no launch, file, state, text or no text"},
        {"expect shot", "test:1: expect shot takes: [item] \"REF.png\" [TOLERANCE]"},
        {"expect shot item \"a.png\" 300", "test:1: TOLERANCE must be a whole number from 0"},
        {"expect shot \"a.png\" 1 2", "test:1: expect shot takes"},
        {"expect launch", "test:1: expect launch takes: \"CMDLINE\""},
        {"expect file \"a\"", "test:1: expect file takes: \"PATH\" \"TEXT\""},
        {"expect state currentMode", "test:1: expect state takes: FIELD VALUE"},
        {"expect text \"a\" \"b\"", "test:1: expect text takes: \"TEXT\""},
        {"expect no", "test:1: expect no takes: launch, or text \"TEXT\""},
        {"expect no launch \"a\"", "test:1: expect no takes"},
        {"expect no text", "test:1: expect no takes"},
        {"expect no shot \"a.png\"", "test:1: expect no takes"},
        {R"(expect file "..\a" "y")",
         R"(test:1: the device path '..\a' has an empty, '.' or '..')"},
        {R"(expect file "C:\a" "y")", R"(test:1: the device path 'C:\a' holds a character)"},
        {R"(expect file "" "y")", "test:1: a device path is needed"},
    };
    for (const auto& c : cases) {
        scenario::Scenario scenario;
        const auto error = scenario::parseScenario(c.text, "test", simChecks(), scenario);
        ASSERT_TRUE(error.has_value()) << c.text;
        EXPECT_TRUE(error->text().starts_with(c.said)) << error->text() << "\nfor " << c.text;
    }
}

} // namespace
} // namespace kavri::app
