// kavri-sim report: one HTML page of a run from its trace, read event by event: the failed checks
// first, the shots at zoom with the taps and invalidated rectangles drawn on them, a timeline
// linked to the scenario's lines; and the same shots as PNG contact sheets.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>

namespace kavri::app {

struct ReportRequest {
    std::filesystem::path trace;
    std::optional<std::filesystem::path> out; // default: report/ beside the trace
    int zoom = 2;
};

// Exit codes: 0 written; 2 an unreadable trace, a line that is no trace event or an event that
// lacks a field (said as TRACE:LINE), or an --out that cannot be a folder; 3 a file of the
// report that could not be written (said with the file and why). The report's files never
// replace a file of the run: a name the run uses gets a number.
int runReport(const ReportRequest& request, std::ostream& output, std::ostream& errors);

} // namespace kavri::app
