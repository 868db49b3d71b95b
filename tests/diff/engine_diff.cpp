#include "engine_diff.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace kavri::diff {

namespace {

// What the Today screen and the scenario runner themselves write: the same on both engines.
const std::set<std::string>& hostEvents() {
    static const std::set<std::string> events = {
        "entry", "answer", "height", "shot", "dialog-open", "dialog-end", "select-refused"};
    return events;
}

std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int channel(uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}

} // namespace

std::vector<nlohmann::json> comparableEvents(const std::vector<nlohmann::json>& trace,
                                             const std::string& deviceRoot) {
    std::vector<nlohmann::json> kept;
    for (nlohmann::json event : trace) {
        if (!event.contains("ev") || !hostEvents().contains(event["ev"].get<std::string>())) {
            continue;
        }
        // Whose event it is: the simulated phone marks its host's own.
        event.erase("by");
        event.erase("t");
        if (event["ev"] == "shot") {
            // Where the host puts the item window on its screen is the host's own choice.
            event.erase("item");
            event["file"] = fileNameOf(event["file"].get<std::string>());
        }
        for (const char* field : {"path", "program"}) {
            if (event.contains(field) && !deviceRoot.empty()) {
                auto text = event[field].get<std::string>();
                if (text.starts_with(deviceRoot)) {
                    event[field] = text.substr(deviceRoot.size());
                }
            }
        }
        kept.push_back(std::move(event));
    }
    return kept;
}

std::optional<std::string> firstMismatch(const std::vector<nlohmann::json>& simulated,
                                         const std::vector<nlohmann::json>& real) {
    const size_t shared = std::min(simulated.size(), real.size());
    for (size_t i = 0; i < shared; ++i) {
        if (simulated[i] != real[i]) {
            return "event " + std::to_string(i + 1) + ": simulator " + simulated[i].dump() +
                   ", Wine " + real[i].dump();
        }
    }
    if (simulated.size() != real.size()) {
        const bool simLonger = simulated.size() > real.size();
        const auto& extra = simLonger ? simulated[shared] : real[shared];
        return "event " + std::to_string(shared + 1) + " only on " +
               (simLonger ? "the simulator: " : "Wine: ") + extra.dump();
    }
    return std::nullopt;
}

PixelDifference comparePictures(const sim::Picture& simulated, const sim::Picture& real) {
    PixelDifference difference;
    if (simulated.width != real.width || simulated.height != real.height) {
        difference.sameSize = false;
        return difference;
    }
    for (int32_t y = 0; y < simulated.height; ++y) {
        for (int32_t x = 0; x < simulated.width; ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(simulated.width) +
                              static_cast<size_t>(x);
            int largest = 0;
            for (const int shift : {0, 8, 16}) {
                largest = std::max(largest, std::abs(channel(simulated.pixels[at], shift) -
                                                     channel(real.pixels[at], shift)));
            }
            difference.largestChannel = std::max(difference.largestChannel, largest);
            if (largest > channelTolerance) {
                if (difference.pixelsBeyond++ == 0) {
                    difference.firstX = x;
                    difference.firstY = y;
                }
            }
        }
    }
    return difference;
}

} // namespace kavri::diff
