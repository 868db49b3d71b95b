// Any scenario text: the parser either accepts it or names the line that is wrong.
#include "scenario.h"
#include "sim_checks.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavri::scenario::Scenario scenario;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto error =
        kavri::scenario::parseScenario(text, "fuzz", kavri::app::simChecks(), scenario);
    if (error && (error->line == 0 || error->message.empty())) {
        std::abort();
    }
    return 0;
}
