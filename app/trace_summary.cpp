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
    if (event != "file-write" && event != "launch" && event != "shot") {
        return;
    }
    const auto fields = nlohmann::json::parse(line);
    if (event == "file-write") {
        const auto path = fields["path"].get<std::string>();
        if (writes_[path]++ == 0) {
            writeOrder_.push_back(path);
        }
    } else if (event == "launch") {
        launches_.push_back(fields["program"].get<std::string>() + " \"" +
                            fields["cmdline"].get<std::string>() + "\"" +
                            (fields["started"].get<bool>() ? "" : " (could not start)"));
    } else {
        shots_.push_back(fields["file"].get<std::string>());
    }
}

void TraceSummary::printWrites(std::ostream& output) const {
    for (const auto& path : writeOrder_) {
        output << "wrote " << path;
        if (const int times = writes_.at(path); times > 1) {
            output << " (" << times << " times)";
        }
        output << '\n';
    }
}

void TraceSummary::print(std::ostream& output) const {
    printWrites(output);
    for (const auto& launch : launches_) {
        output << "launched " << launch << '\n';
    }
    for (const auto& shot : shots_) {
        output << "screenshot " << shot << '\n';
    }
    output << "trace: " << events_ << " events";
    for (const auto& [event, count] : counts_) {
        output << ", " << count << " " << event;
    }
    output << '\n';
}

} // namespace kavri::app
