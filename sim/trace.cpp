/*
 * Builds one JSON object per event, writes it as a line when a stream is set, and keeps it for
 * lookup by name.
 */
#include "trace.h"

namespace kavri::sim {

void Trace::record(const std::string& event, nlohmann::json fields) {
    nlohmann::json line = nlohmann::json::object();
    line["t"] = clock_ ? clock_() : 0;
    line["ev"] = event;
    // Merged last, so a field named t or ev would replace the stamp above.
    for (auto& [name, value] : fields.items()) {
        line[name] = std::move(value);
    }
    if (output_ != nullptr) {
        *output_ << line.dump() << '\n';
    }
    events_.push_back(std::move(line));
}

std::vector<nlohmann::json> Trace::eventsNamed(const std::string& event) const {
    std::vector<nlohmann::json> named;
    for (const auto& line : events_) {
        if (line["ev"] == event) {
            named.push_back(line);
        }
    }
    return named;
}

} // namespace kavri::sim
