// A run as its report shows it, gathered from the trace event by event: the timeline's rows
// (long runs folded, so that memory stays small whatever the trace's length), the shots with
// what led to each, and the failed checks with what they expected and what they got.
#pragma once

#include "report_pictures.h"
#include "trace_reader.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kavri::app {

// Routine rows (paints, timers, heights, file writes) listed after one scenario line, and in
// all, before the rest are only counted, in one row after each line.
constexpr size_t kRowsListedPerLine = 20;
constexpr size_t kMaxRoutineRows = 10000;
// Rows of every kind; later ones are only counted, in one row at the end.
constexpr size_t kMaxReportRows = 50000;
// Marks kept on one shot.
constexpr size_t kMaxShotMarks = 256;
// Scenario files whose lines the page lists.
constexpr size_t kMaxScenarioFiles = 8;
// Texts of one paint listed on its row.
constexpr size_t kMaxPaintTexts = 32;

// Where a row, a shot or a failure came from: a line of one of the run's scenario files.
struct ScenarioPlace {
    size_t file = 0; // an index into ReportRun::scenarios, valid when line > 0
    size_t line = 0; // 0 before the first command, or in a file beyond kMaxScenarioFiles
};

struct ReportRow {
    int64_t t = 0;
    int64_t last = 0; // the time of the last row folded into this one
    size_t times = 1; // identical rows in a row, shown as one
    std::string kind; // the trace event, or "more" for a count of rows not listed
    std::string text;
    std::vector<std::string> texts; // a paint's texts
    ScenarioPlace place;
    std::string anchor; // a shot's figure, when the row is a shot
};

struct ReportShot {
    std::string file; // as the trace names it
    int64_t t = 0;
    Point itemOrigin; // where the item window sits in the shot
    ShotMarks marks;
    ScenarioPlace place;
};

struct ReportFailure {
    int64_t t = 0;
    ScenarioPlace place;
    std::string command; // the scenario line's words
    std::string expected;
    std::string actual;
    // For a shot: the reference, as the scenario names it from its folder, and the pictures of
    // what was shown and of the difference, as the check names them.
    std::string reference;
    std::string shown;
    std::string difference;
};

struct ReportRun {
    std::vector<std::string> scenarios;
    std::vector<ReportRow> rows;
    std::vector<ReportShot> shots;
    std::vector<ReportFailure> failures;
    size_t events = 0;
    size_t met = 0;
};

// The run of a whole trace; the first fault when a line is no trace event or lacks a field.
std::optional<TraceFault> readRun(std::istream& trace, ReportRun& run);

} // namespace kavri::app
