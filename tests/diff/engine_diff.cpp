#include "engine_diff.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string_view>

namespace kavri::diff {

namespace {

// What the Today screen itself does and both hosts write alike; the rest of the host's events
// (its own file writes, the simulated companion, the item's state) one engine alone has.
const std::set<std::string>& sharedHostEvents() {
    static const std::set<std::string> events = {"entry", "shot", "dialog-open", "dialog-end",
                                                 "select-refused"};
    return events;
}

// The item's events carry no "by"; the scenario's commands and expectations are the runner's.
bool compared(const nlohmann::json& event) {
    if (!event.contains("ev")) {
        return false;
    }
    if (!event.contains("by")) {
        return true;
    }
    return event["by"] == "host" && sharedHostEvents().contains(event["ev"].get<std::string>());
}

void cutRoot(nlohmann::json& value, std::string_view prefix, const std::string& deviceRoot) {
    const auto text = value.get<std::string>();
    if (text.starts_with(std::string(prefix) + deviceRoot)) {
        value = std::string(prefix) + text.substr(prefix.size() + deviceRoot.size());
    }
}

// Device paths from the phone's root: under Wine the folder that stands for it comes first.
void cutDeviceRoot(nlohmann::json& event, const std::string& deviceRoot) {
    if (deviceRoot.empty()) {
        return;
    }
    for (const char* field : {"path", "program"}) {
        if (event.contains(field)) {
            cutRoot(event[field], "", deviceRoot);
        }
    }
    if (event.contains("ops")) {
        for (auto& op : event["ops"]) {
            if (op.contains("source")) {
                cutRoot(op["source"], "file:", deviceRoot);
            }
        }
    }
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
        if (!compared(event)) {
            continue;
        }
        event.erase("by");
        event.erase("t");
        if (event["ev"] == "shot") {
            // Where the host puts the item window on its screen is the host's own choice.
            event.erase("item");
            event["file"] = fileNameOf(event["file"].get<std::string>());
        }
        cutDeviceRoot(event, deviceRoot);
        if (event.contains("window")) {
            // Under Wine the options dialog keeps the caption and frame of its template, so its
            // client area is the screen less them; the simulated page fills the screen.
            event.erase("clip");
        }
        if (event.contains("ops")) {
            // Wine erases the item window at once when the host moves it, outside any paint, so
            // the trace sees the watermark of that erase in no paint; the pixels hold it.
            auto& ops = event["ops"];
            ops.erase(std::remove_if(ops.begin(), ops.end(),
                                     [](const auto& op) { return op["op"] == "watermark"; }),
                      ops.end());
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
