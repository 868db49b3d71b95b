// kavri-sim report on the trace of a short run: the marked shots, the contact sheet, the timeline
// linked to the scenario's lines, and the page as headless Chromium shows it.
#include "commands.h"
#include "report.h"
#include "report_pictures.h"
#include "support/temp_folder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

namespace kavri::app {
namespace {

namespace fs = std::filesystem;
using test::readHostFile;
using test::TempFolder;
using test::writeHostFile;

constexpr uint32_t taskBarColour = 0xFF103C8Cu;
constexpr int zoom = 2;
constexpr int taskBar = 26;

size_t countPixels(const sim::Picture& picture, uint32_t argb) {
    return static_cast<size_t>(std::count(picture.pixels.begin(), picture.pixels.end(), argb));
}

uint32_t pixelAt(const sim::Picture& picture, int x, int y) {
    return picture.pixels[static_cast<size_t>(y) * picture.width + x];
}

class ReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        writeHostFile(folder_.path() / "tap.scn", "clock 2026-12-05 09:41\n"
                                                  "operator \"Kavri Net\" 40000\n"
                                                  "start\n"
                                                  "wait 1000\n"
                                                  "shot \"before.png\"\n"
                                                  "tap 160 50\n"
                                                  "shot \"after.png\"\n"
                                                  "shot item \"item.png\"\n");
        RunRequest run;
        run.scenario = folder_.path() / "tap.scn";
        run.out = folder_.path() / "run";
        std::ostringstream output;
        ASSERT_EQ(runScenario(run, output, errors_), 0) << errors_.str();
        ReportRequest report;
        report.trace = folder_.path() / "run" / "trace.jsonl";
        ASSERT_EQ(runReport(report, output, errors_), 0) << errors_.str();
        said_ = output.str();
    }

    fs::path reportFile(const std::string& name) const {
        return folder_.path() / "run" / "report" / name;
    }

    // Headless Chromium on the page; its exit code.
    int chromium(const std::string& arguments, const fs::path& output) const {
        const std::string command = "chromium --headless --no-sandbox --disable-gpu "
                                    "--hide-scrollbars --user-data-dir='" +
                                    (folder_.path() / "profile").string() + "' " + arguments +
                                    " 'file://" + reportFile("index.html").string() + "' >'" +
                                    output.string() + "' 2>/dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempFolder folder_;
    std::ostringstream errors_;
    std::string said_;
};

// The tap at (160, 50) of the item, below the task bar, is ringed on the shot after it, and the
// icon cells it invalidated are outlined.
TEST_F(ReportTest, MarksTheTapAndTheInvalidatedRectanglesOnTheShotAfterThem) {
    EXPECT_NE(said_.find("report written to "), std::string::npos) << said_;
    const auto after = sim::readPictureFile(reportFile("shot-02.png"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->width, 240 * zoom);
    EXPECT_EQ(after->height, 320 * zoom);
    const int ringTop = (taskBar + 50 - 5) * zoom;
    EXPECT_EQ(pixelAt(*after, 160 * zoom, ringTop), tapColour);
    EXPECT_EQ(pixelAt(*after, 0, (taskBar + 35) * zoom), invalidatedColour);
    const auto before = sim::readPictureFile(reportFile("shot-01.png"));
    ASSERT_TRUE(before);
    EXPECT_EQ(countPixels(*before, tapColour), 0u);
    EXPECT_GT(countPixels(*before, taskBarColour), 240u * 26 * zoom * zoom / 2);

    const auto sheet = sim::readPictureFile(reportFile("contact-1.png"));
    ASSERT_TRUE(sheet);
    EXPECT_GT(sheet->width, 3 * 240 * zoom);
    EXPECT_EQ(countPixels(*sheet, tapColour), countPixels(*after, tapColour));
}

TEST_F(ReportTest, TheTimelineLinksCommandsLaunchesAndShotsToTheirLines) {
    const auto html = readHostFile(reportFile("index.html"));
    for (
        const auto* part : {
            R"(<a href="#line-6">6</a></td><td>command</td><td>tap 160 50</td>)",
            R"(<a href="#line-6">6</a></td><td>launch</td><td>\Program Files\Kavri\KavriTools.exe &quot;SetMode 4&quot;</td>)",
            R"(<a href="#line-7">7</a></td><td>shot</td><td><a href="#shot-2">after.png</a>)",
            R"(<li id="line-6"><code>tap 160 50</code></li>)",
            R"(<img src="shot-03.png")",
        }) {
        EXPECT_NE(html.find(part), std::string::npos) << part;
    }
}

TEST_F(ReportTest, ThePageLoadsInChromiumWithoutAScriptErrorAndShowsTheShots) {
    const auto dom = folder_.path() / "dom.html";
    ASSERT_EQ(chromium("--dump-dom", dom), 0) << "is Debian's chromium installed?";
    const auto loaded = readHostFile(dom);
    EXPECT_NE(loaded.find(R"(data-ready="3")"), std::string::npos) << loaded.substr(0, 400);
    EXPECT_EQ(loaded.find("data-errors"), std::string::npos);

    const auto screenshot = folder_.path() / "page.png";
    ASSERT_EQ(chromium("--window-size=1100,900 --screenshot='" + screenshot.string() + "'",
                       folder_.path() / "screenshot.txt"),
              0);
    const auto page = sim::readPictureFile(screenshot);
    ASSERT_TRUE(page);
    // Both screen shots show the task bar, pixel for pixel at zoom 2.
    EXPECT_GT(countPixels(*page, taskBarColour), 2u * 240 * 26 * zoom * zoom * 9 / 10);
}

TEST(Report, ALineThatIsNoTraceEventIsRefusedWithItsLine) {
    TempFolder folder;
    writeHostFile(folder.path() / "trace.jsonl", "{\"t\":0,\"ev\":\"entry\"}\nnot json\n");
    std::ostringstream output;
    std::ostringstream errors;
    EXPECT_EQ(
        runReport(ReportRequest{folder.path() / "trace.jsonl", std::nullopt, 2}, output, errors),
        2);
    EXPECT_EQ(errors.str(), (folder.path() / "trace.jsonl").string() + ":2: not a trace event\n");
}

} // namespace
} // namespace kavri::app
