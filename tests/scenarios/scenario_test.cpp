// The scenario files beside this test, run through the scenario parser and runner on a fresh
// simulated phone and checked against the trace lines they must produce; and the parser's and
// kavri-sim's answers to bad scenario files.
#include "scenario.h"
#include "scenario_runner.h"
#include "sim_checks.h"
#include "sim_engine.h"
#include "sim_phone.h"
#include "support/sim_session.h"
#include "support/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace kavri {
namespace {

using nlohmann::json;
using test::TempFolder;

// The build passes in the path of the source tree. The closing slash lets a file name be appended
// directly.
const std::string scenarioFolder = std::string(KAVRI_SOURCE_DIR) + "/tests/scenarios/";

// A trace line matches an expected one when it has every expected field with the same value;
// expected "ops" need only be among the line's draw operations, each with its given fields.
bool opsInclude(const json& ops, const json& expected) {
    // Each expected operation is looked up on its own, so their order is not checked and two of
    // them may be met by the same drawn one.
    for (const auto& want : expected) {
        const bool found = std::any_of(ops.begin(), ops.end(), [&](const json& op) {
            return std::all_of(want.items().begin(), want.items().end(), [&](const auto& field) {
                // A field the operation lacks reads as null and so differs from any expected value
                // other than null.
                return op.value(field.key(), json()) == field.value();
            });
        });
        if (!found) {
            return false;
        }
    }
    return true;
}

bool lineMatches(const json& line, const json& expected) {
    for (const auto& [name, value] : expected.items()) {
        if (!line.contains(name)) {
            return false;
        }
        // Only "ops" is matched in part. Any other field, such as a rect's array, must be equal as
        // a whole.
        if (name == "ops" ? !opsInclude(line[name], value) : line[name] != value) {
            return false;
        }
    }
    return true;
}

// One line of a trace without its draw operations, for failure messages.
std::string brief(json line) {
    // The line is taken by value because its operations are replaced by their number: three of
    // them show as "3 ops".
    if (line.contains("ops")) {
        line["ops"] = std::to_string(line["ops"].size()) + " ops";
    }
    return line.dump();
}

class ScenarioFile {
  public:
    explicit ScenarioFile(const std::string& name)
        : path_(scenarioFolder + name), phone_(folder_.path() / "device"), engine_(phone_),
          runner_(engine_, phone_.trace, folder_.path() / "out") {
        phone_.trace.setSink(&sink_);
        scenario::Scenario scenario;
        if (const auto error = scenario::loadScenario(path_, app::simChecks(), scenario)) {
            ADD_FAILURE() << error->text();
        } else if (const auto failure = runner_.run(scenario)) {
            ADD_FAILURE() << failure->text();
        }
        for (const auto& missed : runner_.failedExpectations()) {
            ADD_FAILURE() << missed;
        }
        trace_ = test::parsedLines(sink_);
    }

    const std::vector<json>& trace() const { return trace_; }

    // The expected lines appear in the trace in this order, others between them.
    ::testing::AssertionResult showsInOrder(const std::vector<std::string>& expected) const {
        // The position only moves forward, so each expected line is searched from just after the
        // last match. Taking the earliest match leaves the most lines for the rest.
        size_t at = 0;
        for (const auto& text : expected) {
            const json want = json::parse(text);
            while (at < trace().size() && !lineMatches(trace()[at], want)) {
                ++at;
            }
            if (at == trace().size()) {
                std::string shown;
                for (const auto& line : trace()) {
                    shown += "  " + brief(line) + "\n";
                }
                return ::testing::AssertionFailure()
                       << path_ << ": no line " << text << " in order; the trace:\n"
                       << shown;
            }
            // Steps past the matched line, so two equal expectations need two lines in the trace.
            ++at;
        }
        return ::testing::AssertionSuccess();
    }

    // The command lines launched after the item's last entry call, with their times.
    std::vector<std::string> launchesAfterEntry() const {
        std::vector<std::string> launches;
        for (const auto& line : trace()) {
            if (line["ev"] == "entry") {
                // Each new entry call throws away the launches before it, which leaves those after
                // the last one. With no entry at all every launch is kept.
                launches.clear();
            } else if (line["ev"] == "launch") {
                // Gives texts such as "SetMode 4 at 1000", so one comparison checks the commands,
                // their number and their times.
                launches.push_back(line["cmdline"].get<std::string>() + " at " + line["t"].dump());
            }
        }
        return launches;
    }

  private:
    TempFolder folder_;
    std::string path_;
    trace::MemorySink sink_{test::traceCapacity};
    sim::SimPhone phone_;
    app::SimEngine engine_;
    scenario::ScenarioRunner runner_;
    std::vector<json> trace_;
};

using Lines = std::vector<std::string>;

// Five modes, 240 pixels wide: 40-pixel cells from x = 24, the icon row at y = 36, so mode 4's
// icon sits at 144 + (40 - 32) / 2 = 148 and mode 3's at 108.
TEST(Scenario, ATapInTheIconRowIsSentStoredAndShown) {
    const ScenarioFile run("tap_icon_row.scn");
    EXPECT_TRUE(run.showsInOrder({
        R"({"ev":"entry"})",
        R"({"ev":"kill-timer","id":1,"t":1000})",
        R"({"ev":"invalidate","rect":[0,35,240,70],"erase":true,"t":1000})",
        R"({"ev":"launch","cmdline":"SetMode 4","program":"\\Program Files\\Kavri\\KavriTools.exe",)"
        R"("flags":16,"started":true,"t":1000})",
        R"({"ev":"companion","by":"host","cmdline":"SetMode 4"})",
        R"({"ev":"invalidate","rect":[0,0,240,70],"erase":true,"t":1000})",
        R"({"ev":"paint","clip":[0,0,240,70],"ops":[{"op":"image","source":"res:134","x":148,)"
        R"("y":36,"w":32,"h":32},{"op":"image","source":"res:119","x":108,"y":36}]})",
    }));
    // The trace check allows other lines in between, so this one makes sure that the tap launched
    // nothing else.
    EXPECT_EQ(run.launchesAfterEntry(), Lines{"SetMode 4 at 1000"});
}

// The text display repaints the mode line at once on each tap; Normal steps on to Loud, Soft and
// Mute, and the one "SetMode" follows 3000 ms after the tap at 3000.
TEST(Scenario, ThreeTapsInTheTextDisplaySendOneModeAfterTheLast) {
    const ScenarioFile run("text_display_taps.scn");
    // The two entry lines must be two separate calls. The timer runs every 1500 ms and each tap
    // sets it again, so the send at 6000 falls two periods after the last tap: 3000 + 2 x 1500.
    EXPECT_TRUE(run.showsInOrder({
        R"({"ev":"entry"})",
        R"({"ev":"entry"})",
        R"({"ev":"set-timer","id":1,"ms":1500,"t":1000})",
        R"({"ev":"invalidate","rect":[0,35,240,52],"erase":true,"t":1000})",
        R"({"ev":"paint","t":1000,"ops":[{"op":"text","text":"Mode : Loud"}]})",
        R"({"ev":"set-timer","id":1,"t":2000})",
        R"({"ev":"paint","t":2000,"ops":[{"op":"text","text":"Mode : Soft"}]})",
        R"({"ev":"set-timer","id":1,"t":3000})",
        R"({"ev":"paint","t":3000,"ops":[{"op":"text","text":"Mode : Mute"}]})",
        R"({"ev":"launch","cmdline":"SetMode 1","t":6000})",
        R"({"ev":"kill-timer","id":1,"t":6000})",
        R"({"ev":"companion","cmdline":"SetMode 1","t":6000})",
    }));
    EXPECT_EQ(run.launchesAfterEntry(), Lines{"SetMode 1 at 6000"});
}

TEST(Scenario, ANavigationStepWithoutTheActionKeyReturnsToTheStoredMode) {
    const ScenarioFile run("navigation_unconfirmed.scn");
    // The two rects at 1000 are the cells of modes 3 and 4: 24 + 2 x 40 = 104 and 24 + 3 x 40 =
    // 144. The new icon shows at once, and at 4000, two timer periods later, the old one at x =
    // 108 is back.
    EXPECT_TRUE(run.showsInOrder({
        R"({"ev":"entry"})",
        R"({"ev":"answer","msg":1268,"result":1})",
        R"({"ev":"set-timer","id":1,"ms":1500,"t":1000})",
        R"({"ev":"invalidate","rect":[104,36,144,70],"erase":true,"t":1000})",
        R"({"ev":"invalidate","rect":[144,36,184,70],"erase":true,"t":1000})",
        R"({"ev":"answer","msg":1270,"result":1,"t":1000})",
        R"({"ev":"paint","t":1000,"ops":[{"op":"image","source":"res:134","x":148}]})",
        R"({"ev":"invalidate","rect":[0,0,240,70],"erase":true,"t":4000})",
        R"({"ev":"kill-timer","id":1,"t":4000})",
        R"({"ev":"paint","t":4000,"ops":[{"op":"image","source":"res:133","x":108}]})",
    }));
    // A step that was never confirmed may change the picture for a while but must not send a mode.
    EXPECT_TRUE(run.launchesAfterEntry().empty());
}

TEST(Scenario, ANavigationStepConfirmedByTheActionKeyIsSentAtTheCommit) {
    const ScenarioFile run("navigation_confirmed.scn");
    // The action key at 2000 neither sends the mode at once nor starts the wait again: the launch
    // still comes at 4000, two periods of 1500 ms after the step at 1000.
    EXPECT_TRUE(run.showsInOrder({
        R"({"ev":"entry"})",
        R"({"ev":"set-timer","id":1,"ms":1500,"t":1000})",
        R"({"ev":"answer","msg":1271,"result":0,"t":2000})",
        R"({"ev":"launch","cmdline":"SetMode 4","t":4000})",
        R"({"ev":"kill-timer","id":1,"t":4000})",
        R"({"ev":"companion","cmdline":"SetMode 4","t":4000})",
        R"({"ev":"invalidate","rect":[0,0,240,70],"erase":true,"t":4000})",
        R"({"ev":"paint","t":4000,"ops":[{"op":"image","source":"res:134","x":148}]})",
    }));
    EXPECT_EQ(run.launchesAfterEntry(), Lines{"SetMode 4 at 4000"});
}

// Two-line icon layout, 70 high: the date row is the top 20 pixels, both text rows the top 39;
// "9:41 AM" (time length 8) starts at 240 - (6 x 8 + 12) = 180.
TEST(Scenario, TheStatusTickAfterANewMinuteRepaintsTheTimeAlone) {
    const ScenarioFile run("status_new_minute.scn");
    EXPECT_TRUE(run.showsInOrder({
        R"({"ev":"entry"})",
        R"({"ev":"invalidate","rect":[180,0,240,20],"erase":true,"t":25000})",
        R"({"ev":"paint","clip":[180,0,240,20],"t":25000,)"
        R"("ops":[{"op":"text","text":"9:41 AM","rect":[180,2,240,70]}]})",
    }));
}

TEST(Scenario, TheStatusTickAfterMidnightRepaintsTheDateRow) {
    const ScenarioFile run("status_midnight.scn");
    EXPECT_TRUE(run.showsInOrder({
        R"({"ev":"entry"})",
        R"({"ev":"invalidate","rect":[28,0,240,20],"erase":true,"t":25000})",
        R"({"ev":"paint","clip":[28,0,240,20],"t":25000,)"
        R"("ops":[{"op":"text","text":"12/6/2026"},{"op":"text","text":"12:00 AM"}]})",
    }));
}

TEST(Scenario, TheStatusTickAfterANewSignalLevelRepaintsBothTextRows) {
    const ScenarioFile run("status_signal.scn");
    EXPECT_TRUE(run.showsInOrder({
        R"({"ev":"entry"})",
        R"({"ev":"invalidate","rect":[28,0,240,39],"erase":true,"t":25000})",
        R"({"ev":"paint","clip":[28,0,240,39],"t":25000,)"
        R"("ops":[{"op":"text","text":"Signal : 30%"}]})",
    }));
}

// Its own expect lines hold the stored margins; under UBSan a step from the stored number would
// stop the run.
TEST(Scenario, TheUpDownStepsWithinItsRangeFromAnyStoredMargin) {
    const ScenarioFile run("updown_stored_margin.scn");
    // The numbers are lines of the scenario file. An expectation that is not met already fails in
    // ScenarioFile; these lines show that all three were reached.
    EXPECT_TRUE(run.showsInOrder({
        R"({"ev":"expect","line":10,"met":true})",
        R"({"ev":"expect","line":15,"met":true})",
        R"({"ev":"expect","line":24,"met":true})",
    }));
}

// The Start bar (26 rows at 96 dpi) of a fresh phone after the scenario text has run.
std::vector<uint32_t> startBarAfter(const std::string& text) {
    TempFolder folder;
    sim::SimPhone phone(folder.path() / "device");
    app::SimEngine engine(phone);
    scenario::ScenarioRunner runner(engine, phone.trace, folder.path() / "out");
    scenario::Scenario scenario;
    EXPECT_EQ(scenario::parseScenario(text, "test", app::simChecks(), scenario), std::nullopt);
    EXPECT_EQ(runner.run(scenario), std::nullopt);
    const auto screen = engine.host().screenshot();
    return {screen.pixels.begin(), screen.pixels.begin() + 26 * screen.width};
}

// The Start bar's clock moves with the virtual time and with the clock set: its pixels are those
// of a phone that starts at the later time.
TEST(Scenario, TheStartBarClockShowsTheTimeNow) {
    const auto cold = startBarAfter("clock 2026-12-05 09:42:05\nstart\n");
    // Shows that a different minute does change the pixels; without this the equalities below
    // could hold for a bar that has no clock.
    EXPECT_NE(startBarAfter("clock 2026-12-05 09:41:50\nstart\n"), cold);
    // 09:41:50 plus 15 seconds is 09:42:05, the time of the cold start.
    EXPECT_EQ(startBarAfter("clock 2026-12-05 09:41:50\nstart\nwait 15000\n"), cold);
    EXPECT_EQ(startBarAfter("clock 2026-12-05 09:41:50\nstart\nclock 2026-12-05 09:42:05\n"), cold);
    // Two waits of a minute lead to 09:42:00, five seconds short of the cold start's time. The bar
    // must still be equal, as the clock shows no seconds.
    EXPECT_EQ(startBarAfter("clock 2026-12-05 09:40:00\nstart\nwait 60000\nwait 60000\n"), cold);
}

TEST(BadScenario, IsRefusedWithItsLineAndWhatIsWrong) {
    const struct {
        std::string_view text;
        std::string_view said;
    } cases[] = {
        {"start\njump 3", "test:2: unknown command 'jump'"},
        {"# a comment\n\nstart\ntap 10 x", "test:4: Y must be a whole number"},
        {"wait 1.5", "test:1: MS must be a whole number"},
        {"operator \"Kavri Net\" 65536", "test:1: LEVEL must be a whole number from 0 to 65535"},
        {"write \"KavriLog.txt \"x", "test:1: a quoted text must be followed by a blank"},
        {"write \"KavriLog.txt", "test:1: a quoted text is not closed"},
        {"write \"a\\..\\b\" \"x\"", "test:1: the device path 'a\\..\\b' has an empty"},
        {"write \"a\" \"\\xC3\" \"x\"", "test:1: write takes: \"PATH\" \"TEXT\""},
        {"clock 2026-02-29 10:00", "test:1: clock needs a real date"},
        {"clock 2026-13-01 10:00", "test:1: clock needs a real date"},
        {"clock 2026-02-28 24:00", "test:1: clock needs a time"},
        {"locale xx-YY", "test:1: no date and time pictures for locale 'xx-YY'"},
        {"shot \"../up.png\"", "test:1: a screenshot is named inside the output folder"},
        {"shot item \"/tmp/item.png\"", "test:1: a screenshot is named inside the output folder"},
        {"shot \"shots/../../up.png\"", "test:1: a screenshot is named inside the output folder"},
        {"key sideways", "test:1: key takes: left, right, up or down"},
        {"stop now", "test:1: stop takes: no words"},
    };
    for (const auto& c : cases) {
        scenario::Scenario scenario;
        const auto error = scenario::parseScenario(c.text, "test", app::simChecks(), scenario);
        ASSERT_TRUE(error.has_value()) << c.text;
        EXPECT_TRUE(error->text().starts_with(c.said)) << error->text() << "\nfor\n" << c.text;
    }
}

struct Outcome {
    // -1 stands for a process that did not exit by itself, such as one ended by a signal.
    int exitCode;
    std::string errors;
};

Outcome runKavriSim(const std::filesystem::path& scenario, const std::filesystem::path& out) {
    // The messages go beside the output folder, not into it: the shell opens this file before
    // kavri-sim starts, when only the parent needs to exist.
    const auto errors = out.parent_path() / "errors.txt";
    // The single quotes keep paths with blanks together as one argument. Standard output is
    // dropped and only the error stream is kept.
    const std::string command = std::string("'") + KAVRI_SIM_PATH + "' run '" + scenario.string() +
                                "' --out '" + out.string() + "' >/dev/null 2>'" + errors.string() +
                                "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::readHostFile(errors)};
}

TEST(KavriSim, ABadScenarioFileExitsTwoNamingItsLineBeforeAnythingRuns) {
    TempFolder folder;
    const auto scenario = folder.path() / "bad.scn";
    // The first two lines are valid and only the third is wrong, so a trace file would show that
    // commands had run before the whole file was parsed.
    test::writeHostFile(scenario, "start\nwait 100\nshot \"../escape.png\"\n");
    const auto outcome = runKavriSim(scenario, folder.path() / "out");
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_TRUE(outcome.errors.starts_with(scenario.string() + ":3: ")) << outcome.errors;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "out" / "trace.jsonl"));
}

// Each command is an event with its line, before the item's events it causes.
TEST(Scenario, EveryCommandIsTracedWithItsLine) {
    const ScenarioFile run("tap_icon_row.scn");
    // A quoted text such as "Kavri Net" arrives as one word without its quotes. The wait is traced
    // at t = 0, before it moves the time, so the tap after it has t = 1000.
    EXPECT_TRUE(run.showsInOrder({
        R"({"ev":"command","by":"scenario","line":3,"name":"clock",)"
        R"("words":["2026-12-05","09:41"]})",
        R"({"ev":"command","line":4,"name":"operator","words":["Kavri Net","40000"]})",
        R"({"ev":"command","line":5,"name":"start","words":[]})",
        R"({"ev":"entry","by":"host"})",
        R"({"ev":"command","line":6,"name":"wait","words":["1000"],"t":0})",
        R"({"ev":"command","line":7,"name":"tap","words":["160","50"],"t":1000})",
        R"({"ev":"launch","cmdline":"SetMode 4"})",
    }));
}

TEST(KavriSim, RunsAScenarioFileAndWritesItsTrace) {
    TempFolder folder;
    const auto outcome = runKavriSim(scenarioFolder + "tap_icon_row.scn", folder.path() / "out");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    std::ifstream trace(folder.path() / "out" / "trace.jsonl");
    std::vector<std::string> launches;
    size_t commands = 0;
    for (std::string line; std::getline(trace, line);) {
        const auto event = json::parse(line);
        // Every line of the file is one JSON object of its own, so they are parsed one at a time.
        commands += event["ev"] == "command" ? 1 : 0;
        if (event["ev"] == "launch") {
            launches.push_back(event["cmdline"]);
        }
    }
    EXPECT_EQ(commands, 8u);
    // This list covers the whole run and is not cleared at an entry call as launchesAfterEntry
    // does it, so the "SetMode 3" before the tap's "SetMode 4" is in it too.
    EXPECT_EQ(launches, Lines({"SetMode 3", "SetMode 4"}));
}

// A point the item window does not hold stops the run at its line; the edges are the last
// points inside.
TEST(KavriSim, ATouchOutsideTheItemWindowStopsTheRunWithItsLine) {
    // With a window of 240 x 70 the last point inside is (239, 69). Exit code 3 means the file was
    // valid but the run stopped, unlike the 2 for a file that does not parse. An action without a
    // point has nothing to be outside and passes.
    const struct {
        std::string_view command;
        int exitCode;
    } cases[] = {
        {"tap 240 10", 3}, {"tap 10 70", 3}, {"hold 10 70", 3}, {"action 300 300", 3},
        {"tap 239 69", 0}, {"hold 0 0", 0},  {"action", 0},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const auto scenario = folder.path() / "touch.scn";
        test::writeHostFile(scenario, "start\nselect\n" + std::string(c.command) + "\n");
        const auto outcome = runKavriSim(scenario, folder.path() / "out");
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.command << ": " << outcome.errors;
        if (c.exitCode == 3) {
            EXPECT_TRUE(outcome.errors.starts_with(scenario.string() + ":3: ")) << outcome.errors;
            EXPECT_NE(outcome.errors.find("outside the item window (240 x 70)"), std::string::npos)
                << outcome.errors;
        }
    }
}

} // namespace
} // namespace kavri
