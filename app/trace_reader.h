// A trace read back event by event, for kavri-sim report: each line is one JSON object with a
// string "ev"; a line that is no such object, too long, or an event whose field is missing or of
// the wrong type is a fault with its line number, never a crash.
#pragma once

#include "platform/records.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::app {

// Longer lines are refused: a paint of the largest screen takes a few kilobytes.
constexpr size_t kMaxTraceLineBytes = size_t{1} << 20;

struct TraceFault {
    size_t line = 0;
    std::string message;
};

// A field that is missing or of the wrong type, said as what was expected.
class BadTraceEvent : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One event's fields, each read with its type checked; a failed read throws BadTraceEvent.
class TraceEvent {
  public:
    explicit TraceEvent(nlohmann::json fields) : fields_(std::move(fields)) {}

    const std::string& name() const { return fields_["ev"].get_ref<const std::string&>(); }
    bool has(std::string_view key) const { return fields_.contains(key); }
    // The event's time; 0 when it has none.
    int64_t time() const { return integer("t", 0); }
    std::string text(std::string_view key) const;
    std::string text(std::string_view key, std::string_view fallback) const;
    int64_t integer(std::string_view key) const;
    int64_t integer(std::string_view key, int64_t fallback) const;
    bool flag(std::string_view key, bool fallback) const;
    Rect rect(std::string_view key) const;
    // An array of strings.
    std::vector<std::string> words(std::string_view key) const;
    // An array of any values.
    const nlohmann::json& list(std::string_view key) const;
    // Every field but "t" and "ev", as compact JSON; empty when there are none.
    std::string rest() const;
    // The fault of a field: "FIELD" of the EV event is WHAT.
    BadTraceEvent wrong(std::string_view key, std::string_view what) const;

  private:
    const nlohmann::json& field(std::string_view key) const;

    nlohmann::json fields_;
};

// Reads every event of the stream in order and hands it to `take`; the first fault stops the
// reading. A BadTraceEvent thrown by `take` is that line's fault.
std::optional<TraceFault> readTrace(std::istream& in,
                                    const std::function<void(const TraceEvent&)>& take);

} // namespace kavri::app
