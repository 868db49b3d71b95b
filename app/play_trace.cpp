/*
 * Appends trace lines to the session's file while it can still be written, and turns launch and
 * companion lines into short notices whether or not there is a file.
 */
#include "play_trace.h"

#include <nlohmann/json.hpp>

namespace kavri::app {

std::string launchNotice(std::string_view event, std::string_view line) {
    if (event != "launch" && event != "companion") {
        return {};
    }
    // Parsing does not throw: a malformed line gives a value that is no object, so the lookups
    // find nothing and the texts stay empty.
    const auto fields = nlohmann::json::parse(line, nullptr, false);
    const auto text = [&](const char* name) {
        const auto found = fields.find(name);
        return found != fields.end() && found->is_string() ? found->get<std::string>()
                                                           : std::string();
    };
    if (event == "companion") {
        return "companion: " + text("cmdline");
    }
    const auto started = fields.find("started");
    // Only an explicit false counts as not started; a missing or non-boolean field adds nothing.
    const bool failed = started != fields.end() && started->is_boolean() && !started->get<bool>();
    return "launch: " + text("program") + " " + text("cmdline") + (failed ? " (not started)" : "");
}

void PlayTrace::write(std::string_view event, std::string_view line) {
    if (file_ != nullptr && file_->isOpen() && !file_->failure()) {
        pending_.assign(line);
        pending_ += '\n';
        file_->write(pending_);
    }
    if (const auto notice = launchNotice(event, line); !notice.empty()) {
        notices_.say(notice);
    }
}

} // namespace kavri::app
