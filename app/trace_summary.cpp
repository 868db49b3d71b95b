/*
 * Tallies trace events as they arrive and prints the totals on demand. Each event raises the
 * counts, and three kinds also leave text taken from their JSON line. Printing changes no state,
 * so it can come at any point and shows what has arrived until then.
 */
#include "trace_summary.h"

#include <nlohmann/json.hpp>
#include <ostream>

namespace kavri::app {

void TraceSummary::write(std::string_view event, std::string_view line) {
    ++events_;
    const auto counted = counts_.find(event);
    if (counted == counts_.end()) {
        counts_.emplace(std::string(event), 1);
    } else {
        ++counted->second;
    }
    // Other events are only counted: their line is not parsed and need not be valid JSON.
    if (event != "file-write" && event != "launch" && event != "shot") {
        return;
    }
    const auto fields = nlohmann::json::parse(line);
    if (event == "file-write") {
        writes_.add(fields["path"].get<std::string>());
    } else if (event == "launch") {
        launches_.add(fields["program"].get<std::string>() + " \"" +
                      fields["cmdline"].get<std::string>() + "\"" +
                      (fields["started"].get<bool>() ? "" : " (could not start)"));
    } else {
        shots_.push_back(fields["file"].get<std::string>());
    }
}

void TraceSummary::Repeats::add(std::string line) {
    // A new line's count starts at zero, so it enters order just once: three equal adds leave one
    // entry there and 3 in times.
    if (times[line]++ == 0) {
        order.push_back(std::move(line));
    }
}

void TraceSummary::Repeats::print(std::ostream& output, std::string_view verb) const {
    for (const auto& line : order) {
        output << verb << ' ' << line;
        if (const size_t count = times.at(line); count > 1) {
            output << " (" << count << " times)";
        }
        output << '\n';
    }
}

void TraceSummary::printWrites(std::ostream& output) const {
    writes_.print(output, "wrote");
}

void TraceSummary::print(std::ostream& output) const {
    printWrites(output);
    launches_.print(output, "launched");
    for (const auto& shot : shots_) {
        output << "screenshot " << shot << '\n';
    }
    output << "trace: " << events_ << " events";
    // The map is sorted, so events are listed by name, not by arrival.
    for (const auto& [event, count] : counts_) {
        output << ", " << count << " " << event;
    }
    output << '\n';
}

} // namespace kavri::app
