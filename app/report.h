// kavri-sim report: one HTML page of a run from its trace, with the shots at zoom, the taps and
// invalidated rectangles drawn on them and a timeline linked to the scenario's lines; and the
// same shots as PNG contact sheets.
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

// Exit codes: 0 written, 2 an unreadable trace or a line that is no trace event (said with its
// line), or an output folder that cannot be written.
int runReport(const ReportRequest& request, std::ostream& output, std::ostream& errors);

} // namespace kavri::app
