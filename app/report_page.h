// The report's HTML page: the failed checks first, each with what was expected beside what was
// shown (and for a shot the reference, the shot and their difference); then the marked shots,
// the timeline with a filter by kind of row, and the scenario files' lines the rows link to.
#pragma once

#include "report_run.h"

#include <optional>
#include <string>
#include <vector>

namespace kavri::app {

// A picture in the report folder, or why there is none.
struct PagePicture {
    std::string image; // the file name in the report folder; empty when there is none
    std::string note;
};

struct FailurePictures {
    PagePicture reference;
    PagePicture shown;
    PagePicture difference;
};

// A scenario file's text, or why it is not listed.
struct ScenarioListing {
    std::optional<std::string> text;
    std::string note;
};

struct PageParts {
    std::string title; // the trace as named
    int zoom = 2;
    std::vector<PagePicture> shots;               // one per run shot
    std::vector<FailurePictures> failurePictures; // one per failure
    std::vector<ScenarioListing> scenarios;       // one per run scenario file
};

std::string reportPage(const ReportRun& run, const PageParts& parts);

// The id of a scenario line on the page: "line-N" in the first file, "sK-line-N" in the K-th.
std::string lineAnchor(const ScenarioPlace& place);

} // namespace kavri::app
