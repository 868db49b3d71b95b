// Any history, not only a cold start: seeded random sessions on the simulated phone, every step's
// picture held to a cold full paint of the same state, every text's ink apart from the others';
// and the sessions that once failed, kept as scenarios in regressions/.
//
// KAVRI_WALK_SESSIONS (default 10), KAVRI_WALK_STEPS (default 14) and KAVRI_WALK_SEED (default 1,
// the first session's seed) set the walk; a failing session is shrunk and written as a scenario
// into KAVRI_WALK_OUT (default the working folder).
#include "cold_paint.h"
#include "display/display_test_support.h"
#include "support/temp_folder.h"
#include "walk_session.h"
#include "walk_steps.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace kavri::walk {
namespace {

using test::SimSession;

uint64_t setting(const char* name, uint64_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : fallback;
}

const std::string setupLines = "clock 2026-12-05 12:58:20\noperator \"Kavri Net\" 47815\n" +
                               display_test::phoneSettings({"DefaultMode : 2"}) +
                               display_test::modeDocuments(5) + "start";

TEST(WalkOracle, AgreesWithAnUntouchedItemAndSeesOneWrongPixel) {
    SimSession session;
    session.run(setupLines);
    const sim::Picture cold = coldPaint(session).picture;
    EXPECT_EQ(pictureDifference(itemPicture(session), cold), std::nullopt);

    const Rect item = session.host().itemScreenRect();
    auto& screen = session.phone().screenDrawing.screen();
    screen.setPixel(item.left + 7, item.top + 5, screen.pixel(item.left + 7, item.top + 5) ^ 0xFF);
    const auto difference = pictureDifference(itemPicture(session), cold);
    ASSERT_TRUE(difference.has_value());
    EXPECT_EQ(difference->substr(0, 35), "1 pixels differ, the first at (7, 5");
}

// The cold phone shows the clock and the level the item last showed, not the phone's own: a
// stale minute or level on the item is a difference only when the item believes it is gone.
TEST(WalkOracle, PaintsTheClockAndLevelTheItemHolds) {
    SimSession session;
    session.run(setupLines);
    const sim::Picture shown = itemPicture(session);
    session.run("clock 2026-12-05 13:30:00\noperator \"Kavri Net\" 20000");
    EXPECT_EQ(pictureDifference(shown, coldPaint(session).picture), std::nullopt);

    session.state().clock.minute = 31;
    EXPECT_TRUE(pictureDifference(shown, coldPaint(session).picture).has_value());
    session.state().clock.minute = 58;
    session.state().signalLevel = 30;
    EXPECT_TRUE(pictureDifference(shown, coldPaint(session).picture).has_value());
}

// A cold paint takes the walked item's settings, not what the documents say since its start.
TEST(WalkOracle, KeepsTheSettingsOfTheRunningItem) {
    SimSession session;
    session.run(setupLines + "\n" + display_test::phoneSettings({"KavriOneLine : 1"}) +
                display_test::modeDocuments(2));
    EXPECT_EQ(pictureDifference(itemPicture(session), coldPaint(session).picture), std::nullopt);
}

nlohmann::json textOp(const std::string& text, int32_t left, int32_t top) {
    return {{"op", "text"},  {"text", text}, {"rect", {left, top, 240, 70}},
            {"weight", 400}, {"size", 12},   {"format", "left"}};
}

TEST(WalkOracle, NamesTextsWhoseInkMeets) {
    SimSession session;
    session.run(setupLines);
    const sim::Picture area{240, 70, {}};
    const auto collisions = [&](const nlohmann::json& ops) {
        return inkCollisions(ops, area, session);
    };
    EXPECT_TRUE(collisions({textOp("Normal", 28, 2), textOp("12:58 PM", 180, 2),
                            textOp("Kavri Net", 28, 18)})
                    .empty());
    EXPECT_EQ(collisions({textOp("Saturday, December 5", 28, 2), textOp("12:58 PM", 120, 2)}),
              std::vector<std::string>{"the text \"Saturday, December 5\" at (28, 2) runs into "
                                       "the text \"12:58 PM\" at (120, 2)"});
    // Beside is touching too: a text that starts right where another's last stroke ends.
    EXPECT_EQ(collisions({textOp("I", 28, 2), textOp("I", 31, 2)}).size(), 1u);
    EXPECT_TRUE(collisions({textOp("I", 28, 2), textOp("I", 34, 2)}).empty());
    // The small settings picture is 16 pixels wide: its destination's last 4 columns stay empty.
    const nlohmann::json picture = {
        {"op", "image"}, {"source", "res:145"}, {"x", 2}, {"y", 0}, {"w", 20}, {"h", 20}};
    EXPECT_EQ(collisions({textOp("Mode : Normal", 12, 3), picture}).size(), 1u);
    EXPECT_TRUE(collisions({textOp("Mode : Normal", 22, 3), picture}).empty());
}

// Before a tick the item may show the minute and the level of its last paint; after one, not.
TEST(WalkOracle, SeesAnItemThatHasNotCaughtUp) {
    SimSession session;
    session.run(setupLines + "\nwait 25000");
    EXPECT_EQ(staleAfterTick(session), std::nullopt);
    session.run("operator \"Kavri Net\" 20000");
    EXPECT_TRUE(staleAfterTick(session).has_value());
    session.run("wait 25000");
    EXPECT_EQ(staleAfterTick(session), std::nullopt);
    session.run("clock 2026-12-05 13:30:00");
    EXPECT_TRUE(staleAfterTick(session).has_value());
}

// The walk looks just after the tick's paint: at 12:59:10 the item shows 12:59, while a look
// before that paint would find 12:58.
TEST(WalkOracle, LooksRightAfterTheLastStatusTickOfAWait) {
    const WalkRun run = runSteps(scenarioSteps(setupLines + "\nwait 50000\nwait 49999"));
    EXPECT_FALSE(run.notCarriedOut.has_value()) << *run.notCarriedOut;
    EXPECT_FALSE(run.fault.has_value()) << run.fault->what;
}

TEST(WalkSteps, OneSeedOneSession) {
    const auto session = [](uint64_t seed) {
        StepMaker maker(seed);
        std::vector<std::string> lines = maker.setup();
        for (int step = 0; step < 30; ++step) {
            const auto more = maker.step(ItemSize{240, 70});
            lines.insert(lines.end(), more.begin(), more.end());
        }
        return lines;
    };
    EXPECT_EQ(session(7), session(7));
    EXPECT_NE(session(7), session(8));
}

std::vector<std::string> linesOf(const std::vector<Step>& steps) {
    std::vector<std::string> lines;
    for (const Step& step : steps) {
        lines.insert(lines.end(), step.begin(), step.end());
    }
    return lines;
}

void reportFailure(uint64_t seed, const WalkRun& run) {
    std::vector<Step> minimal = shrink(run.steps);
    // The clock a session starts with when no line sets one, so that kavri-sim replays it alike.
    if (minimal.empty() || !minimal.front().front().starts_with("clock")) {
        minimal.insert(minimal.begin(), Step{"clock 2026-12-18 09:41"});
    }
    const WalkRun again = runSteps(minimal);
    const std::string text = scenarioText("walk seed " + std::to_string(seed) + ": " +
                                              (again.fault ? again.fault->what : "?"),
                                          minimal);
    const std::filesystem::path folder =
        std::getenv("KAVRI_WALK_OUT") != nullptr ? std::getenv("KAVRI_WALK_OUT") : ".";
    const auto file = folder / ("walk-seed-" + std::to_string(seed) + ".scn");
    test::writeHostFile(file, text);
    ADD_FAILURE() << "session " << seed << ", step " << run.fault->step << ": " << run.fault->what
                  << "\nshrunk to " << file.string() << ":\n"
                  << text;
}

TEST(Walk, RandomSessionsMatchColdPaints) {
    const uint64_t first = setting("KAVRI_WALK_SEED", 1);
    const uint64_t sessions = setting("KAVRI_WALK_SESSIONS", 10);
    const int steps = static_cast<int>(setting("KAVRI_WALK_STEPS", 14));
    size_t stepsRun = 0;
    size_t faults = 0;
    for (uint64_t seed = first; seed < first + sessions; ++seed) {
        const WalkRun run = randomSession(seed, steps);
        stepsRun += run.steps.size();
        ASSERT_FALSE(run.notCarriedOut.has_value())
            << "session " << seed << ": " << *run.notCarriedOut << "\n"
            << scenarioText("walk seed " + std::to_string(seed), run.steps);
        if (run.fault) {
            ++faults;
            reportFailure(seed, run);
        }
    }
    std::cout << sessions << " sessions, " << stepsRun << " steps, " << faults
              << " failing sessions\n";
}

// The differential stage's walk-SEED.scn scenarios are the walk's sessions for both engines,
// as the walk makes them today, and the simulated phone passes them; the stage then holds the
// real library under Wine to the same. KAVRI_WALK_DIFF_SEEDS="S ..." writes those seeds' files.
constexpr int diffSteps = 8;
constexpr int64_t diffWaitLimit = 7200;

TEST(Walk, DifferentialScenariosAreWalkSessions) {
    const std::filesystem::path folder = std::string(KAVRI_SOURCE_DIR) + "/tests/diff/scenarios";
    std::istringstream seeds(std::getenv("KAVRI_WALK_DIFF_SEEDS") != nullptr
                                 ? std::getenv("KAVRI_WALK_DIFF_SEEDS")
                                 : "");
    for (uint64_t seed = 0; seeds >> seed;) {
        const WalkRun run = bothEnginesSession(seed, diffSteps, diffWaitLimit);
        test::writeHostFile(folder / ("walk-" + std::to_string(seed) + ".scn"),
                            scenarioText("A session of the random walk, seed " +
                                             std::to_string(seed) + ", on both engines.",
                                         run.steps));
    }
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().stem().string();
        if (!name.starts_with("walk-") || entry.path().extension() != ".scn") {
            continue;
        }
        ++count;
        const WalkRun run =
            bothEnginesSession(std::stoull(name.substr(5)), diffSteps, diffWaitLimit);
        EXPECT_EQ(linesOf(scenarioSteps(test::readHostFile(entry.path()))), linesOf(run.steps))
            << entry.path().string();
        EXPECT_FALSE(run.notCarriedOut.has_value()) << name << ": " << *run.notCarriedOut;
        EXPECT_FALSE(run.fault.has_value())
            << name << ", step " << run.fault->step << ": " << run.fault->what;
    }
    EXPECT_GT(count, 0u) << "no walk-*.scn in " << folder.string();
}

// A folder git does not keep, as open/ with no fault open, holds no scenario.
std::vector<std::filesystem::path> scenariosIn(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path path = std::string(KAVRI_SOURCE_DIR) + "/tests/walk/" + folder;
    if (!std::filesystem::is_directory(path)) {
        return files;
    }
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.path().extension() == ".scn") {
            files.push_back(entry.path());
        }
    }
    return files;
}

// Every scenario of regressions/, a session the walk once failed, passes the same oracle.
TEST(Walk, RegressionsStayMended) {
    size_t count = 0;
    for (const auto& file : scenariosIn("regressions")) {
        ++count;
        const WalkRun run = runSteps(scenarioSteps(test::readHostFile(file)));
        EXPECT_FALSE(run.notCarriedOut.has_value())
            << file.string() << ": " << run.notCarriedOut.value_or("");
        EXPECT_FALSE(run.fault.has_value())
            << file.string() << ", step " << (run.fault ? run.fault->step : 0) << ": "
            << (run.fault ? run.fault->what : "");
    }
    EXPECT_GT(count, 0u) << "no scenario in regressions/";
}

// The scenarios of open/ are sessions the walk fails on faults not mended yet; each must still
// fail, so that a mend is seen: its scenario then moves to regressions/.
TEST(Walk, OpenFaultsAreStillOpen) {
    for (const auto& file : scenariosIn("open")) {
        const WalkRun run = runSteps(scenarioSteps(test::readHostFile(file)));
        EXPECT_FALSE(run.notCarriedOut.has_value())
            << file.string() << ": " << run.notCarriedOut.value_or("");
        EXPECT_TRUE(run.fault.has_value())
            << file.string() << " passes now: move it to tests/walk/regressions/";
    }
}

} // namespace
} // namespace kavri::walk
