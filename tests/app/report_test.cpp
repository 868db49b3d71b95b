// kavri-sim report on the trace of a short run: the marked shots, the contact sheet, the timeline
// linked to the scenario's lines, and the page as headless Chromium shows it.
#include "commands.h"
#include "report.h"
#include "report_pictures.h"
#include "report_run.h"
#include "support/temp_folder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace kavri::app {
namespace {

namespace fs = std::filesystem;
using test::readHostFile;
using test::TempFolder;
using test::writeHostFile;

// Opaque ARGB, compared exactly by countPixels, so a shade even one step away from it is not
// counted.
constexpr uint32_t taskBarColour = 0xFF103C8Cu;
// ReportTest leaves the zoom of its ReportRequest unset, so its size checks also hold the
// request's default to 2. reportOf passes this value itself.
constexpr int zoom = 2;
// Height of the bar in screen pixels before zoom. A tap is given in the item's own coordinates, so
// its place on a shot is this much lower: y 50 is row 76 of the screen and row 152 of the zoomed
// picture.
constexpr int taskBar = 26;

// Matches all four channels, alpha included, so blended edge pixels of a mark or a letter do not
// count.
size_t countPixels(const sim::Picture& picture, uint32_t argb) {
    return static_cast<size_t>(std::count(picture.pixels.begin(), picture.pixels.end(), argb));
}

// Text as the page writes it.
std::string escapedForTest(const std::string& text) {
    // Going character by character over the input keeps the "&" of a new entity from being escaped
    // again. For example, a<b gives a&lt;b and not a&amp;lt;b.
    std::string out;
    for (const char c : text) {
        out += c == '&'   ? "&amp;"
               : c == '<' ? "&lt;"
               : c == '>' ? "&gt;"
               : c == '"' ? "&quot;"
                          : std::string(1, c);
    }
    return out;
}

// Pixels are stored row after row, so (320, 142) in a picture 480 wide is index 142 * 480 + 320 =
// 68480. Nothing checks the range: x and y must lie inside the picture.
uint32_t pixelAt(const sim::Picture& picture, int x, int y) {
    return picture.pixels[static_cast<size_t>(y) * picture.width + x];
}

// Runs the scenario text as a file in the folder, the run's files into OUT; its exit code.
int runIn(const fs::path& folder, const std::string& text, const fs::path& out,
          std::string& errors) {
    // The name is fixed, so a second run in the same folder would overwrite the first scenario.
    // Paths written in the scenario, such as "ref/white.png", are laid out beside this file by the
    // callers.
    writeHostFile(folder / "run.scn", text);
    RunRequest run;
    run.scenario = folder / "run.scn";
    run.out = out;
    std::ostringstream output;
    std::ostringstream said;
    const int exitCode = runScenario(run, output, said);
    // Replaces the caller's text whatever the exit code, because the callers print it when their
    // check of that code fails. What the run writes to its normal output is dropped.
    errors = said.str();
    return exitCode;
}

class ReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string errors;
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // goes on to read files that a failed run did not write.
        ASSERT_EQ(runIn(folder_.path(),
                        "clock 2026-12-05 09:41\n"
                        "operator \"Kavri Net\" 40000\n"
                        "start\n"
                        "wait 1000\n"
                        "shot \"before.png\"\n"
                        "tap 160 50\n"
                        "shot \"after.png\"\n"
                        "shot item \"item.png\"\n",
                        folder_.path() / "run", errors),
                  0)
            << errors;
        std::ostringstream output;
        // Only the trace is set. With no output folder given, the report goes into a "report"
        // folder beside the trace, which is where reportFile looks.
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
        // The string goes through the shell. The paths added here are put in single quotes, but
        // the arguments go in as they are, so a caller has to quote any path inside them. The
        // profile lies in the test's own folder, which keeps the run apart from the user's browser
        // profile. Without the sandbox Chromium can also start as root, as it often does in a
        // container.
        const std::string command = "chromium --headless --no-sandbox --disable-gpu "
                                    "--hide-scrollbars --user-data-dir='" +
                                    (folder_.path() / "profile").string() + "' " + arguments +
                                    " 'file://" + reportFile("index.html").string() + "' >'" +
                                    output.string() + "' 2>/dev/null";
        const int status = std::system(command.c_str());
        // std::system gives a wait status, not an exit code, so it has to be unpacked. A shell
        // that was killed by a signal gives -1, and a browser that is not installed shows up as
        // the shell's 127. Both fail the callers' comparison with 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Holds the scenario, the run, the report and the browser's profile and output, so it has to
    // live as long as the test.
    TempFolder folder_;
    std::ostringstream errors_;
    std::string said_;
};

// The tap at (160, 50) of the item, below the task bar, is ringed on the shot after it, and the
// icon cells it invalidated are outlined.
TEST_F(ReportTest, MarksTheTapAndTheInvalidatedRectanglesOnTheShotAfterThem) {
    EXPECT_NE(said_.find("report written to "), std::string::npos) << said_;
    // The second shot is the first one taken after the tap, so it is the one that carries the
    // marks.
    const auto after = sim::readPictureFile(reportFile("shot-02.png"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->width, 240 * zoom);
    EXPECT_EQ(after->height, 320 * zoom);
    // The ring's top edge is 5 screen pixels above the tap: (26 + 50 - 5) * 2 = row 142. The
    // column checked is the tap's own, 160 * 2 = 320, where the ring is at its highest.
    const int ringTop = (taskBar + 50 - 5) * zoom;
    EXPECT_EQ(pixelAt(*after, 160 * zoom, ringTop), tapColour);
    // Column 0 is the left side of an outline that starts at the screen's edge. Row (26 + 35) * 2
    // = 122 falls inside that outline's height.
    EXPECT_EQ(pixelAt(*after, 0, (taskBar + 35) * zoom), invalidatedColour);
    const auto before = sim::readPictureFile(reportFile("shot-01.png"));
    ASSERT_TRUE(before);
    // A mark belongs to the shot that follows its event, so the shot taken before the tap has
    // none.
    EXPECT_EQ(countPixels(*before, tapColour), 0u);
    // The whole bar is 240 * 26 * 4 = 24960 pixels at zoom 2. Half of it, 12480, is enough here,
    // which leaves room for whatever is drawn on the bar in other colours.
    EXPECT_GT(countPixels(*before, taskBarColour), 240u * 26 * zoom * zoom / 2);

    const auto sheet = sim::readPictureFile(reportFile("contact-1.png"));
    ASSERT_TRUE(sheet);
    // Three shots side by side take 3 * 480 = 1440 pixels. The sheet has to be wider than that, so
    // the shots are neither shrunk nor wrapped into rows.
    EXPECT_GT(sheet->width, 3 * 240 * zoom);
    // Equal counts mean that the ring is copied without scaling and that the other two shots bring
    // no ring of their own.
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
    // --dump-dom prints the document after the page's scripts have run, so attributes that a
    // script sets can be read from the output as text.
    ASSERT_EQ(chromium("--dump-dom", dom), 0) << "is Debian's chromium installed?";
    const auto loaded = readHostFile(dom);
    EXPECT_NE(loaded.find(R"(data-ready="3")"), std::string::npos) << loaded.substr(0, 400);
    EXPECT_EQ(loaded.find("data-errors"), std::string::npos);

    const auto screenshot = folder_.path() / "page.png";
    // The window is given in pixels: two shots of 480 take 960 of its 1100. The picture's path is
    // quoted here because chromium() passes its arguments on unquoted.
    ASSERT_EQ(chromium("--window-size=1100,900 --screenshot='" + screenshot.string() + "'",
                       folder_.path() / "screenshot.txt"),
              0);
    const auto page = sim::readPictureFile(screenshot);
    ASSERT_TRUE(page);
    // Both screen shots show the task bar, pixel for pixel at zoom 2.
    EXPECT_GT(countPixels(*page, taskBarColour), 2u * 240 * 26 * zoom * zoom * 9 / 10);
}

// The report of a trace: its exit code, with what it printed and said.
struct Reported {
    // 0 when the report is written, 2 when the trace is refused and 3 when a report file cannot be
    // written.
    int exitCode;
    std::string said;
    std::string errors;
};

// Without OUT the report goes into "report" beside the trace, so the trace's folder must be
// writable unless OUT is given.
Reported reportOf(const fs::path& trace, std::optional<fs::path> out = std::nullopt) {
    std::ostringstream output;
    std::ostringstream errors;
    const int exitCode = runReport(ReportRequest{trace, std::move(out), zoom}, output, errors);
    return {exitCode, output.str(), errors.str()};
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Moves on by one character after each match, so overlapping matches count too: "aa" is found
    // twice in "aaa". The row tags counted here cannot overlap, so for them it is the plain number
    // of rows.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

struct BadTrace {
    // Used only in the failure messages, to tell the cases of the loop apart.
    std::string name;
    std::string line; // the second line of the trace, after a good one
    // The message without its "FILE:2: " prefix and its line end, both of which the loop adds.
    std::string said;
};

TEST(Report, ADamagedOrCraftedTraceIsNamedWithItsLineAndExitsTwo) {
    const BadTrace traces[] = {
        {"an empty rectangle", R"({"t":0,"ev":"invalidate","rect":[]})",
         "\"rect\" of the invalidate event is not [left, top, right, bottom]"},
        {"a short rectangle", R"({"t":0,"ev":"paint","clip":[0,0,240],"ops":[]})",
         "\"clip\" of the paint event is not [left, top, right, bottom]"},
        {"a rectangle beyond 32 bits", R"({"t":0,"ev":"invalidate","rect":[0,0,4294967296,1]})",
         "\"rect\" of the invalidate event is not [left, top, right, bottom]"},
        {"a shot's item place of texts", R"({"ev":"shot","file":"a.png","w":1,"h":1,"item":["0"]})",
         "\"item\" of the shot event is not [left, top, right, bottom]"},
        {"a timer without an id", R"({"t":0,"ev":"set-timer","ms":25000})",
         "the set-timer event has no \"id\""},
        {"a timer id that is a text", R"({"t":0,"ev":"kill-timer","id":"2"})",
         "\"id\" of the kill-timer event is not a whole number"},
        {"a time that is no whole number", R"({"t":1e300,"ev":"entry"})",
         "\"t\" of the entry event is not a whole number"},
        {"a time beyond 64 bits", R"({"t":18446744073709551615,"ev":"entry"})",
         "\"t\" of the entry event is not a whole number"},
        {"a shot without its file", R"({"t":0,"ev":"shot","w":240,"h":320})",
         "the shot event has no \"file\""},
        {"a launch of no program", R"({"t":0,"ev":"launch","program":5,"cmdline":""})",
         "\"program\" of the launch event is not a text"},
        {"words that are no list", R"({"ev":"command","name":"tap","words":"160 50"})",
         "\"words\" of the command event is not a list of texts"},
        {"a tap at no number", R"({"ev":"command","name":"tap","words":["x","50"]})",
         "\"words\" of the command event is not numbers: \"x\""},
        {"a tap beyond 32 bits", R"({"ev":"command","name":"hold","words":["1","99999999999"]})",
         "\"words\" of the command event is not numbers: \"99999999999\""},
        {"a paint without its operations", R"({"ev":"paint","clip":[0,0,1,1]})",
         "the paint event has no \"ops\""},
        {"operations that are no list", R"({"ev":"paint","clip":[0,0,1,1],"ops":7})",
         "\"ops\" of the paint event is not a list"},
        {"a text operation without its text",
         R"({"ev":"paint","clip":[0,0,1,1],"ops":[{"op":"text"}]})",
         "\"ops\" of the paint event is a list with a text operation without a \"text\""},
        {"an operation without its name", R"({"ev":"paint","clip":[0,0,1,1],"ops":[3]})",
         "\"ops\" of the paint event is not a list of operations, each with an \"op\" text"},
        {"a check met by a text", R"({"ev":"expect","line":1,"met":"no"})",
         "\"met\" of the expect event is not true or false"},
        {"binary bytes", std::string("\x00\x01\xFF\xFE\x89PNG", 8), "not a trace event"},
        {"a text that is not UTF-8", "{\"ev\":\"launch\",\"program\":\"\xFF\",\"cmdline\":\"\"}",
         "not a trace event"},
        {"an event without its name", R"({"t":0})", "not a trace event: no \"ev\" text"},
        {"a line of 100 MB", std::string(size_t{100} << 20, ' '), "a line longer than 1 MB"},
    };
    TempFolder folder;
    const auto trace = folder.path() / "trace.jsonl";
    for (const auto& bad : traces) {
        writeHostFile(trace, "{\"t\":0,\"ev\":\"entry\"}\n" + bad.line + "\n{\"ev\":\"entry\"}\n");
        const auto reported = reportOf(trace);
        EXPECT_EQ(reported.exitCode, 2) << bad.name;
        // The whole text is compared, so a second message after the first refusal fails too.
        EXPECT_EQ(reported.errors, trace.string() + ":2: " + bad.said + "\n") << bad.name;
        // A refused trace leaves no report folder. All cases share one temporary folder, so a
        // folder left by one case would make the later ones fail as well.
        EXPECT_FALSE(fs::exists(folder.path() / "report")) << bad.name;
    }
    // A line without an end is refused once it is too long, not read to its end.
    const auto endless = reportOf("/dev/zero", folder.path() / "report");
    EXPECT_EQ(endless.exitCode, 2);
    EXPECT_EQ(endless.errors, "/dev/zero:1: a line longer than 1 MB\n");
}

// A run whose checks fail: a text the item never drew, a screen unlike its all-white reference
// and a launch that never came.
class FailedRunReport : public ::testing::Test {
  protected:
    // One run and its report for every test of the suite.
    static void SetUpTestSuite() {
        folder_ = std::make_unique<TempFolder>();
        // Has the screen's size before zoom, so the check compares it pixel by pixel with the
        // screen and fails on the content, not on the size.
        const sim::Picture white{240, 320, std::vector<uint32_t>(240 * 320, 0xFFFFFFFFu)};
        fs::create_directories(folder_->path() / "ref");
        ASSERT_TRUE(sim::writePngFile(folder_->path() / "ref" / "white.png", white));
        std::string errors;
        ASSERT_EQ(runIn(folder_->path(),
                        "clock 2026-12-05 09:41\n"
                        "start\n"
                        "wait 1000\n"
                        "expect text \"Mode : Office\"\n"
                        "expect shot \"ref/white.png\"\n"
                        "expect launch \"SetMode 9\"\n"
                        "shot \"after.png\"\n",
                        folder_->path() / "run", errors),
                  4)
            << errors;
        std::istringstream said(errors);
        for (std::string line; std::getline(said, line);) {
            missed_.push_back(line);
        }
        // Exactly three lines, one for each missed check and in the scenario's order. Any other
        // message would shift the pairing of missed_ with the line numbers.
        ASSERT_EQ(missed_.size(), 3u) << errors;
        const auto reported = reportOf(folder_->path() / "run" / "trace.jsonl");
        ASSERT_EQ(reported.exitCode, 0) << reported.errors;
        html_ = readHostFile(reportFile("index.html"));
    }

    // The tests still read pictures from this folder, so it is let go only after the last of them.
    static void TearDownTestSuite() { folder_.reset(); }

    static fs::path reportFile(const std::string& name) {
        return folder_->path() / "run" / "report" / name;
    }

    // A pointer, so that the folder is made in SetUpTestSuite and not when the program's static
    // objects are set up.
    static inline std::unique_ptr<TempFolder> folder_;
    static inline std::vector<std::string> missed_; // FILE:LINE: expected ..., got ...
    static inline std::string html_;
};

// What `run` said of each missed check stands on the page, its two sides in two cells, linked to
// its line, before the shots and the timeline.
TEST_F(FailedRunReport, ListsEachFailureFirstWithWhatWasExpectedBesideWhatWasShown) {
    const size_t failuresAt = html_.find("<h2>Failures</h2>");
    ASSERT_NE(failuresAt, std::string::npos);
    EXPECT_LT(failuresAt, html_.find("<h2>Shots</h2>"));
    EXPECT_LT(failuresAt, html_.find("<h2>Timeline</h2>"));
    const std::string lines[] = {"4", "5", "6"};
    for (size_t i = 0; i < missed_.size(); ++i) {
        const auto& said = missed_[i];
        // 11 is the length of ": expected " and the 6 below is that of ", got ". From "run.scn:4:
        // expected A, got B; see C" the two sides are cut as "A" and "B".
        const size_t expected = said.find(": expected ") + 11;
        const size_t got = said.find(", got ");
        ASSERT_NE(got, std::string::npos) << said;
        // When a message has no "; see " part, find gives npos, the length becomes huge and substr
        // stops at the end of the text, so the whole rest is taken.
        const auto actual = said.substr(got + 6, said.find("; see ") - got - 6);
        const auto cells = "<td>" + escapedForTest(said.substr(expected, got - expected)) +
                           "</td><td>" + escapedForTest(actual) + "</td>";
        const size_t at = html_.find(cells);
        EXPECT_NE(at, std::string::npos) << cells;
        EXPECT_LT(at, html_.find("<h2>Shots</h2>"));
        EXPECT_NE(html_.find("<div class=\"failure\" id=\"failure-" + std::to_string(i + 1) +
                             "\"><p><a href=\"#line-" + lines[i] + "\">" + lines[i] + "</a>"),
                  std::string::npos)
            << lines[i];
    }
    // The pattern stops at the end of the code element, so it allows more to follow in the same
    // list item.
    EXPECT_NE(html_.find("<li id=\"line-5\"><code>expect shot &quot;ref/white.png&quot;</code>"),
              std::string::npos);
}

// The shot's failure shows the reference, what was shown and their difference, each as the
// check read or wrote it.
TEST_F(FailedRunReport, ShowsTheReferenceTheShotAndTheirDifferenceOfAFailedShot) {
    const auto reference = sim::readPictureFile(folder_->path() / "ref" / "white.png");
    const auto shown = sim::readPictureFile(folder_->path() / "run" / "white_err.png");
    const auto difference = sim::readPictureFile(folder_->path() / "run" / "white_diff.png");
    // Needed before the comparisons below: if a source and its copy were both missing, two empty
    // results could compare equal and the test would prove nothing.
    ASSERT_TRUE(reference && shown && difference);
    // Compares decoded pictures, so the copy may be packed differently as a PNG as long as its
    // size and pixels are the same.
    EXPECT_EQ(sim::readPictureFile(reportFile("failure-2-reference.png")), reference);
    EXPECT_EQ(sim::readPictureFile(reportFile("failure-2-shown.png")), shown);
    EXPECT_EQ(sim::readPictureFile(reportFile("failure-2-difference.png")), difference);
    for (const auto* image :
         {"failure-2-reference.png", "failure-2-shown.png", "failure-2-difference.png"}) {
        EXPECT_NE(html_.find(std::string("<img src=\"") + image + "\""), std::string::npos)
            << image;
    }
    // The first failure is the text check, which has no pictures to copy.
    EXPECT_FALSE(fs::exists(reportFile("failure-1-reference.png")));
}

// Each paint row lists the texts it drew; the page offers one box per kind of row to hide them.
TEST_F(FailedRunReport, EachPaintRowListsItsTextsAndEveryKindOfRowCanBeHidden) {
    const size_t paint = html_.find("<td>paint</td>");
    ASSERT_NE(paint, std::string::npos);
    // Cuts out the first paint row alone, so the texts below cannot be found in some later row.
    const auto row = html_.substr(paint, html_.find("</tr>", paint) - paint);
    // Both texts come from the scenario's clock, 2026-12-05 09:41, and not from the host's, so
    // they are the same on every day the test runs.
    EXPECT_NE(row.find("<q>9:41 AM</q>"), std::string::npos) << row;
    EXPECT_NE(row.find("<q>12/5/2026</q>"), std::string::npos) << row;
    // One word ties three things together: the box's data-kind, the class of the row, and the
    // "hide-" class on the timeline that its style rule matches. If one of them is renamed alone,
    // the box no longer hides its rows.
    for (const std::string kind : {"command", "paint", "set-timer", "missed", "shot"}) {
        EXPECT_NE(html_.find("<input type=\"checkbox\" checked data-kind=\"" + kind + "\">"),
                  std::string::npos)
            << kind;
        EXPECT_NE(html_.find("#timeline.hide-" + kind + " tr." + kind + "{display:none}"),
                  std::string::npos)
            << kind;
    }
}

// A long run between two lines is listed up to a limit and counted beyond it; identical rows in
// a row are one row with a count.
TEST(Report, FoldsLongRunsOfRowsAndCountsWhatItDoesNotList) {
    TempFolder folder;
    std::string trace =
        R"({"t":0,"ev":"command","file":"x.scn","line":1,"name":"wait","words":["1"]})"
        "\n";
    // These events differ only in their time, so they fold into one row that gives the span, 0 to
    // 999, and the count.
    for (int i = 0; i < 1000; ++i) {
        trace += R"({"t":)" + std::to_string(i) +
                 R"(,"ev":"set-timer","id":2,"ms":25000})"
                 "\n";
    }
    // Each paint draws a different text, n0 to n999, so none of them fold and the limit on listed
    // rows has to cut them off.
    for (int i = 0; i < 1000; ++i) {
        trace += R"({"t":)" + std::to_string(1000 + i) +
                 R"(,"ev":"paint","clip":[0,0,1,1],"ops":[{"op":"text","text":"n)" +
                 std::to_string(i) + "\"}]}\n";
    }
    writeHostFile(folder.path() / "trace.jsonl", trace);
    ASSERT_EQ(reportOf(folder.path() / "trace.jsonl").exitCode, 0);
    const auto html = readHostFile(folder.path() / "report" / "index.html");
    EXPECT_NE(html.find("<td>0 to 999</td><td><a href=\"#line-1\">1</a></td><td>set-timer</td>"
                        "<td>timer 2 every 25000 ms (1000 times)</td>"),
              std::string::npos);
    EXPECT_EQ(countOf(html, "<tr class=\"set-timer\""), 1u);
    // The folded timer row takes one of the places allowed for the line, and the paints get the
    // rest. With a limit of 10, for example, n0 to n8 would be listed, n9 would be missing and 991
    // would be counted as not listed.
    const size_t listed = kRowsListedPerLine - 1;
    EXPECT_EQ(countOf(html, "<tr class=\"paint\""), listed);
    EXPECT_NE(html.find("<q>n" + std::to_string(listed - 1) + "</q>"), std::string::npos);
    EXPECT_EQ(html.find("<q>n" + std::to_string(listed) + "</q>"), std::string::npos);
    EXPECT_NE(html.find(std::to_string(1000 - listed) +
                        " more rows not listed: " + std::to_string(1000 - listed) + " paint</td>"),
              std::string::npos);
}

// The report's files never replace the run's: the run's shots keep their bytes when the report
// goes into the run's own folder, and a link planted at a report file's name is replaced, never
// followed.
TEST(Report, WritesBesideTheRunsOwnFilesWithoutReplacingThemOrFollowingALink) {
    TempFolder folder;
    const auto out = folder.path() / "run";
    std::string errors;
    // The run's shots take the very names the report would give its own first shot and contact
    // sheet.
    ASSERT_EQ(runIn(folder.path(), "start\nshot \"shot-01.png\"\nshot item \"contact-1.png\"\n",
                    out, errors),
              0)
        << errors;
    const auto shot = readHostFile(out / "shot-01.png");
    const auto item = readHostFile(out / "contact-1.png");
    writeHostFile(folder.path() / "victim.html", "kept");
    // Writing through this link would change victim.html, so that file's text shows afterwards
    // whether the link was followed.
    fs::create_symlink(folder.path() / "victim.html", out / "index.html");

    const auto reported = reportOf(out / "trace.jsonl", out);
    ASSERT_EQ(reported.exitCode, 0) << reported.errors;
    // Bytes are compared, not pictures, so even rewriting the same image in another packing would
    // fail.
    EXPECT_EQ(readHostFile(out / "shot-01.png"), shot);
    EXPECT_EQ(readHostFile(out / "contact-1.png"), item);
    EXPECT_EQ(readHostFile(folder.path() / "victim.html"), "kept");
    // The page keeps its name and takes the link's place, whereas a picture whose name is taken
    // gets a "-2" before its extension.
    EXPECT_FALSE(fs::is_symlink(out / "index.html"));
    const auto html = readHostFile(out / "index.html");
    EXPECT_NE(html.find("<img src=\"shot-01-2.png\""), std::string::npos);
    EXPECT_NE(reported.said.find("contact sheet " + (out / "contact-1-2.png").string()),
              std::string::npos)
        << reported.said;
    ASSERT_TRUE(sim::readPictureFile(out / "shot-01-2.png"));
}

// A report file that cannot be written ends the report with exit 3, naming it and why; the page
// is not said to be written.
TEST(Report, AFileItCannotWriteEndsItWithExitThree) {
    TempFolder folder;
    writeHostFile(folder.path() / "trace.jsonl", "{\"t\":0,\"ev\":\"entry\"}\n");
    // Makes index.html a folder with a file in it. Neither opening it for writing nor renaming a
    // file onto it can succeed, whatever rights the user running the test has.
    writeHostFile(folder.path() / "report" / "index.html" / "in-the-way", "x");
    const auto reported = reportOf(folder.path() / "trace.jsonl");
    EXPECT_EQ(reported.exitCode, 3);
    // Found at position 0, so the message begins with the path. The reason after the colon comes
    // from the system and is left unchecked.
    EXPECT_EQ(reported.errors.find((folder.path() / "report" / "index.html").string() +
                                   ": cannot write the report: "),
              0u)
        << reported.errors;
    EXPECT_EQ(reported.said.find("report written"), std::string::npos) << reported.said;
}

// A scenario file or a shot named by the trace is read only when it is a plain file under the
// cap: a FIFO, a device or a huge file is named on the page, never opened for reading.
TEST(Report, ReadsOnlyPlainFilesOfBoundedSizeThatTheTraceNames) {
    TempFolder folder;
    const auto fifo = folder.path() / "fifo.scn";
    // Opening a FIFO for reading waits until someone opens it for writing. Nobody does here, so a
    // report that opened it would hang instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto huge = folder.path() / "huge.scn";
    writeHostFile(huge, "");
    // One byte over the cap: 1048576 + 1. Growing the file by resizing avoids writing a megabyte
    // of content.
    fs::resize_file(huge, (uintmax_t{1} << 20) + 1);
    std::string trace;
    for (const auto& file : {fifo.string(), std::string("/dev/zero"), huge.string()}) {
        trace += R"({"t":0,"ev":"command","file":")" + file +
                 R"(","line":1,"name":"wait","words":["1"]})"
                 "\n";
    }
    // Names the same FIFO as a shot this time, so the check on pictures is tested apart from the
    // one on scenario files.
    trace += R"({"t":0,"ev":"shot","file":")" + fifo.string() +
             R"(","w":1,"h":1})"
             "\n";
    writeHostFile(folder.path() / "trace.jsonl", trace);
    const auto reported = reportOf(folder.path() / "trace.jsonl");
    // Files that cannot be used are noted on the page, and the report still counts as a success.
    ASSERT_EQ(reported.exitCode, 0) << reported.errors;
    const auto html = readHostFile(folder.path() / "report" / "index.html");
    // The last note ends in "</p>" so that it matches only the shot's message. Without it, the
    // scenario's longer message for the same FIFO would match as well.
    for (const auto& note : {fifo.string() + " is not a plain file; its lines are not listed",
                             std::string("/dev/zero is not a plain file; its lines are not listed"),
                             huge.string() + " is larger than 1024 KiB; its lines are not listed",
                             fifo.string() + " is not a plain file</p>"}) {
        EXPECT_NE(html.find(note), std::string::npos) << note;
    }
}

// The demo's page lists its built-in scenario, and the rows link to its lines.
TEST(Report, TheDemosPageLinksTheLinesOfItsBuiltInScenario) {
    TempFolder folder;
    std::ostringstream output;
    std::ostringstream errors;
    ASSERT_EQ(runDemo(folder.path() / "demo", output, errors), 0) << errors.str();
    const auto reported = reportOf(folder.path() / "demo" / "trace.jsonl");
    ASSERT_EQ(reported.exitCode, 0) << reported.errors;
    const auto html = readHostFile(folder.path() / "demo" / "report" / "index.html");
    const std::string tour(demoScenario());
    // The line feed in front makes sure that "tap" starts a command and is not found inside
    // another line. It also means that a tap on the very first line would be missed.
    const size_t tap = tour.find("\ntap ");
    ASSERT_NE(tap, std::string::npos);
    const auto line = std::to_string(std::count(tour.begin(), tour.begin() + tap + 1, '\n') + 1);
    // Takes the command without its line feeds: in the same example 13 - 5 - 1 = 7 characters from
    // position 6, "tap 1 2". It is compared without escaping, so it must hold no character that
    // HTML escapes.
    const auto words = tour.substr(tap + 1, tour.find('\n', tap + 1) - tap - 1);
    EXPECT_NE(html.find("<li id=\"line-" + line + "\"><code>" + words + "</code></li>"),
              std::string::npos)
        << line << " " << words;
    EXPECT_NE(html.find("<a href=\"#line-" + line + "\">" + line + "</a></td><td>command</td><td>" +
                        words + "</td>"),
              std::string::npos);
}

TEST(Report, ALineThatIsNoTraceEventIsRefusedWithItsLine) {
    TempFolder folder;
    // The second line is readable text but not JSON, and gets the same message as the binary bytes
    // in the table above.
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
