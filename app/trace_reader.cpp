/*
 * Reads a trace line by line, turns every non-empty line into a TraceEvent and hands it to the
 * caller's function. The line reader checks that a line is an object with a text "ev"; the typed
 * getters check the other fields when they are asked for. A getter throws BadTraceEvent, which
 * readTrace catches and returns as a fault with the line's number, so a caller's function needs no
 * error handling for bad fields.
 */
#include "trace_reader.h"

#include <array>
#include <cstring>
#include <limits>

namespace kavri::app {

using nlohmann::json;

namespace {

std::string quoted(std::string_view field) {
    return "\"" + std::string(field) + "\"";
}

std::optional<int64_t> integerOf(const json& value) {
    // Must come first, since is_number_integer is true for unsigned values as well.
    // 9223372036854775808 is one more than int64_t can hold and gives nullopt instead of turning
    // negative; 3.0 is a float and gives nullopt too.
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<int64_t>(number);
    }
    if (value.is_number_integer()) {
        return value.get<int64_t>();
    }
    return std::nullopt;
}

bool isInt32(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

// The line's fault, or nullopt when it is an event object.
std::optional<std::string> checkEvent(const json& event) {
    if (event.is_discarded() || !event.is_object()) {
        return "not a trace event";
    }
    // Every TraceEvent made by readTrace has passed this test, and name() relies on it: it reads
    // "ev" without a check of its own.
    if (!event.contains("ev") || !event["ev"].is_string()) {
        return "not a trace event: no \"ev\" text";
    }
    return std::nullopt;
}

} // namespace

const json& TraceEvent::field(std::string_view key) const {
    const auto found = fields_.find(key);
    // The name in the message tells which event lacks the field. The reference returned points
    // into this event and lives no longer than it.
    if (found == fields_.end()) {
        throw BadTraceEvent("the " + name() + " event has no " + quoted(key));
    }
    return *found;
}

// Builds the error without throwing it, so that a caller can also throw it for a value of the
// right type but wrong content. It reads like: "x" of the tap event is not a whole number.
BadTraceEvent TraceEvent::wrong(std::string_view key, std::string_view what) const {
    return BadTraceEvent(quoted(key) + " of the " + name() + " event is " + std::string(what));
}

std::string TraceEvent::text(std::string_view key) const {
    const auto& value = field(key);
    if (!value.is_string()) {
        throw wrong(key, "not a text");
    }
    return value.get<std::string>();
}

std::string TraceEvent::text(std::string_view key, std::string_view fallback) const {
    // The fallback stands in only for an absent field; one of the wrong type still throws. The
    // integer and flag readers keep the same rule.
    return has(key) ? text(key) : std::string(fallback);
}

int64_t TraceEvent::integer(std::string_view key) const {
    const auto number = integerOf(field(key));
    if (!number) {
        throw wrong(key, "not a whole number");
    }
    return *number;
}

int64_t TraceEvent::integer(std::string_view key, int64_t fallback) const {
    return has(key) ? integer(key) : fallback;
}

bool TraceEvent::flag(std::string_view key, bool fallback) const {
    if (!has(key)) {
        return fallback;
    }
    const auto& value = field(key);
    if (!value.is_boolean()) {
        throw wrong(key, "not true or false");
    }
    return value.get<bool>();
}

Rect TraceEvent::rect(std::string_view key) const {
    const auto& value = field(key);
    std::array<int32_t, 4> sides{};
    bool right = value.is_array() && value.size() == sides.size();
    for (size_t i = 0; right && i < sides.size(); ++i) {
        const auto side = integerOf(value[i]);
        // A side must be a whole number that fits 32 bits, so the cast below loses nothing. The
        // first bad side ends the loop, and the whole field is refused.
        right = side && isInt32(*side);
        sides[i] = right ? static_cast<int32_t>(*side) : 0;
    }
    if (!right) {
        throw wrong(key, "not [left, top, right, bottom]");
    }
    return Rect{sides[0], sides[1], sides[2], sides[3]};
}

std::vector<std::string> TraceEvent::words(std::string_view key) const {
    const auto& value = field(key);
    std::vector<std::string> words;
    // A value that is no array is replaced by a list holding one null, which fails the text test
    // below, so both faults end in the same message. An empty array gives an empty list.
    for (const auto& word : value.is_array() ? value : json::array({nullptr})) {
        if (!word.is_string()) {
            throw wrong(key, "not a list of texts");
        }
        words.push_back(word.get<std::string>());
    }
    return words;
}

const json& TraceEvent::list(std::string_view key) const {
    const auto& value = field(key);
    if (!value.is_array()) {
        throw wrong(key, "not a list");
    }
    // Refers into the event, which readTrace destroys once the caller's function returns; copy
    // whatever has to last longer.
    return value;
}

std::string TraceEvent::rest() const {
    // Works on a copy, so the event keeps its "t" and "ev".
    json rest = fields_;
    rest.erase("t");
    rest.erase("ev");
    // The replace handler writes a substitute character for bytes that are not UTF-8, where the
    // default would throw.
    return rest.empty() ? std::string() : rest.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<TraceFault> readTrace(std::istream& in,
                                    const std::function<void(const TraceEvent&)>& take) {
    std::array<char, size_t{64} << 10> block{};
    // Gathers a line across blocks: a block ending in {"ev":"ta and the next one starting with p"}
    // make one event.
    std::string line;
    size_t number = 1;
    // One line complete: an event, a fault, or nothing for an empty line.
    const auto finish = [&]() -> std::optional<TraceFault> {
        // An empty line gives no event but still counts, so fault numbers match the lines of the
        // file.
        if (line.empty()) {
            return std::nullopt;
        }
        auto fields = json::parse(line, nullptr, false);
        if (const auto bad = checkEvent(fields)) {
            return TraceFault{number, *bad};
        }
        // Only BadTraceEvent becomes a fault of the line; other exceptions from take pass on to
        // the caller.
        try {
            take(TraceEvent(std::move(fields)));
        } catch (const BadTraceEvent& error) {
            return TraceFault{number, error.what()};
        }
        return std::nullopt;
    };
    while (in) {
        // The last read usually comes up short and fails the stream, but gcount still tells how
        // many bytes arrived, and they are handled before the loop ends.
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        std::string_view rest(block.data(), static_cast<size_t>(in.gcount()));
        while (!rest.empty()) {
            // Without a line end find gives npos, and the min turns it into the rest of the block.
            const size_t end = std::min(rest.find('\n'), rest.size());
            // Said at once: a line without an end (a device, say) is never read to its end.
            if (line.size() + end > kMaxTraceLineBytes) {
                return TraceFault{number, "a line longer than " +
                                              std::to_string(kMaxTraceLineBytes >> 20) + " MB"};
            }
            line.append(rest.substr(0, end));
            // The line goes on in the next block, so it is neither finished nor counted yet.
            if (end == rest.size()) {
                break;
            }
            if (const auto fault = finish()) {
                return fault;
            }
            line.clear();
            ++number;
            rest.remove_prefix(end + 1);
        }
    }
    // Tested before the last line is finished, so a line cut short by a read error is reported as
    // unreadable, not as bad JSON.
    if (in.bad()) {
        return TraceFault{number, "cannot be read"};
    }
    // The last line may lack a line end; after a trace that ends with one, line is empty and this
    // gives nullopt.
    return finish();
}

} // namespace kavri::app
