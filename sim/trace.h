// The one trace of every observable effect of the simulated phone, as JSON lines.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace kavri::sim {

class Trace {
  public:
    using Clock = std::function<int64_t()>;

    void setClock(Clock clock) { clock_ = std::move(clock); }
    // Every event is kept; with a stream it is also written at once, one line each.
    void setOutput(std::ostream* output) { output_ = output; }

    void record(const std::string& event, nlohmann::json fields = nlohmann::json::object());
    const std::vector<nlohmann::json>& events() const { return events_; }
    std::vector<nlohmann::json> eventsNamed(const std::string& event) const;
    void clear() { events_.clear(); }

  private:
    Clock clock_;
    std::ostream* output_ = nullptr;
    std::vector<nlohmann::json> events_;
};

} // namespace kavri::sim
