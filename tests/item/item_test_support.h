// Scenario lines that lay documents on the device before the item starts, and short readings of
// the trace, for the item's end-to-end tests.
#pragma once

#include "support/sim_session.h"

#include <string>
#include <string_view>
#include <vector>

namespace kavri::test {

// A quoted scenario word: backslashes doubled, so that device paths pass the escapes unchanged.
inline std::string quoted(std::string_view text) {
    std::string word = "\"";
    for (const char c : text) {
        word += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return word + "\"";
}

// A `write` line for a tagged document with one "<entry>" line, CR LF ended, per entry.
inline std::string writeDocument(std::string_view path, const std::vector<std::string>& entries) {
    std::string text;
    for (const auto& entry : entries) {
        text += "<" + entry + ">\\r\\n";
    }
    return "write " + quoted(path) + " \"" + text + "\"\n";
}

inline std::string phoneSettings(const std::vector<std::string>& entries) {
    return writeDocument("KavriModes\\KavriPhone.txt", entries);
}

// Mode documents 1 to `count`, each naming its mode "Mode i".
inline std::string modeDocuments(int count) {
    std::string lines;
    for (int mode = 1; mode <= count; ++mode) {
        lines += writeDocument("KavriModes\\KavriMode" + std::to_string(mode) + ".txt",
                               {"Mode Name : Mode " + std::to_string(mode)});
    }
    return lines;
}

// A device with `modes` mode documents, the stored mode `mode` and further display settings.
inline std::string device(int modes, int mode, std::vector<std::string> settings = {}) {
    settings.insert(settings.begin(), "DefaultMode : " + std::to_string(mode));
    return phoneSettings(settings) + modeDocuments(modes);
}

// The invalidations since a mark, each as "[left,top,right,bottom] erase" or "... keep".
inline std::vector<std::string> invalidationsSince(const SimSession& session, size_t mark) {
    std::vector<std::string> found;
    for (const auto& line : session.eventsSince(mark, "invalidate")) {
        found.push_back(line["rect"].dump() + (line["erase"].get<bool>() ? " erase" : " keep"));
    }
    return found;
}

// The virtual times of the events of one kind since a mark.
inline std::vector<int64_t> timesSince(const SimSession& session, size_t mark,
                                       const std::string& event) {
    std::vector<int64_t> times;
    for (const auto& line : session.eventsSince(mark, event)) {
        times.push_back(line["t"].get<int64_t>());
    }
    return times;
}

} // namespace kavri::test
