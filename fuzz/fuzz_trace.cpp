// Any bytes as a trace for kavri-sim report: the reader either builds the run or names the line
// that is wrong.
#include "report_run.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream trace(std::string(reinterpret_cast<const char*>(data), size));
    kavri::app::ReportRun run;
    const auto fault = kavri::app::readRun(trace, run);
    if (fault && (fault->line == 0 || fault->message.empty())) {
        std::abort();
    }
    return 0;
}
