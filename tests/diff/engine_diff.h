// The differential check of one scenario run on both engines: the trace events the two must
// share, one for one, and the item window's screenshots, pixel by pixel within a tolerance.
#pragma once

#include "imaging/picture.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kavri::diff {

// A pixel differs when one of its channels differs by more than this.
constexpr int channelTolerance = 2;

// The events both engines write, in the form both write them: without the time, screenshots by
// file name, device paths without the folder that stands for the phone's root.
std::vector<nlohmann::json> comparableEvents(const std::vector<nlohmann::json>& trace,
                                             const std::string& deviceRoot);

// The first place where the two lists part, said in words; nullopt when they match.
std::optional<std::string> firstMismatch(const std::vector<nlohmann::json>& simulated,
                                         const std::vector<nlohmann::json>& real);

struct PixelDifference {
    bool sameSize = true;
    int largestChannel = 0; // the largest difference of one channel, 0 to 255
    int pixelsBeyond = 0;   // pixels with a channel beyond channelTolerance
    int firstX = -1, firstY = -1;
};

PixelDifference comparePictures(const sim::Picture& simulated, const sim::Picture& real);

} // namespace kavri::diff
