// The pictures of a report: shots at zoom with what led to them drawn on top, and contact sheets.
#pragma once

#include "imaging/picture.h"
#include "platform/records.h"

#include <vector>

namespace kavri::app {

// What happened to the item between one shot and the one before, in item-window coordinates.
struct ShotMarks {
    std::vector<Rect> invalidated;
    std::vector<Point> taps;
};

// The shot scaled up by `zoom` (nearest neighbour), the invalidated rectangles outlined and the
// taps marked; `itemOrigin` is where the item window sits in the shot.
sim::Picture markedShot(const sim::Picture& shot, int zoom, Point itemOrigin,
                        const ShotMarks& marks);

// Pictures in rows of `columns` on a grey sheet, each in a cell as large as the largest.
sim::Picture contactSheet(const std::vector<sim::Picture>& pictures, int columns);

constexpr uint32_t invalidatedColour = 0xFFFF8C00; // orange
constexpr uint32_t tapColour = 0xFFE0005A;         // magenta red

} // namespace kavri::app
