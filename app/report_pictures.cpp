/*
 * Draws the report's pictures in memory: a shot enlarged with marks on it, and a sheet of several
 * pictures in a grid. Pixels lie row by row without padding, so a pixel is found at y * width + x.
 * The marks go through put, which drops what falls outside the picture.
 */
#include "report_pictures.h"

#include <algorithm>

namespace kavri::app {

namespace {

// The bounds test lets rectangles and rings reach over the edge, as a tap near the border does.
void put(sim::Picture& picture, int32_t x, int32_t y, uint32_t argb) {
    if (x >= 0 && y >= 0 && x < picture.width && y < picture.height) {
        picture.pixels[static_cast<size_t>(y) * picture.width + x] = argb;
    }
}

// Right and bottom are exclusive: a rectangle from 2 to 5 is drawn on columns 2 and 4.
void outline(sim::Picture& picture, const Rect& rect, uint32_t argb) {
    for (int32_t x = rect.left; x < rect.right; ++x) {
        put(picture, x, rect.top, argb);
        put(picture, x, rect.bottom - 1, argb);
    }
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        put(picture, rect.left, y, argb);
        put(picture, rect.right - 1, y, argb);
    }
}

// A ring with a dot in the middle, so the point itself stays visible.
void ring(sim::Picture& picture, Point centre, int32_t radius, uint32_t argb) {
    for (int32_t dy = -radius; dy <= radius; ++dy) {
        for (int32_t dx = -radius; dx <= radius; ++dx) {
            // The squared distance, compared with squared radii to do without roots. At radius 10
            // the ring takes values from 65 to 100, and the dot is the centre with its four
            // neighbours.
            const int32_t distance = dx * dx + dy * dy;
            const bool onRing =
                distance <= radius * radius && distance > (radius - 2) * (radius - 2);
            if (onRing || distance <= 1) {
                put(picture, centre.x + dx, centre.y + dy, argb);
            }
        }
    }
}

} // namespace

sim::Picture markedShot(const sim::Picture& shot, int zoom, Point itemOrigin,
                        const ShotMarks& marks) {
    sim::Picture big{shot.width * zoom, shot.height * zoom, {}};
    big.pixels.resize(static_cast<size_t>(big.width) * big.height);
    for (int32_t y = 0; y < big.height; ++y) {
        for (int32_t x = 0; x < big.width; ++x) {
            // Integer division repeats each source pixel: at zoom 2, pixel (5, 3) comes from (2,
            // 1).
            big.pixels[static_cast<size_t>(y) * big.width + x] =
                shot.pixels[static_cast<size_t>(y / zoom) * shot.width + x / zoom];
        }
    }
    const auto onShot = [&](int32_t x, int32_t y) {
        // The origin is added before scaling. With the item at (0, 26) and zoom 2, its point (10,
        // 5) lands on (20, 62).
        return Point{(itemOrigin.x + x) * zoom, (itemOrigin.y + y) * zoom};
    };
    for (const Rect& rect : marks.invalidated) {
        const Point from = onShot(rect.left, rect.top);
        const Point to = onShot(rect.right, rect.bottom);
        outline(big, Rect{from.x, from.y, to.x, to.y}, invalidatedColour);
    }
    // Drawn after the rectangles, so that taps stay on top.
    for (const Point& tap : marks.taps) {
        ring(big, onShot(tap.x, tap.y), 5 * zoom, tapColour);
    }
    return big;
}

sim::Picture contactSheet(const std::vector<sim::Picture>& pictures, int columns) {
    constexpr int32_t gap = 12;
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    for (const auto& picture : pictures) {
        cellWidth = std::max(cellWidth, picture.width);
        cellHeight = std::max(cellHeight, picture.height);
    }
    const auto count = static_cast<int32_t>(pictures.size());
    // Fewer pictures than columns make a narrower sheet. The inner 1 keeps the division below
    // valid for an empty list; columns itself must be at least 1.
    const int32_t across = std::min(columns, std::max(count, 1));
    // Rounds up: seven pictures in three columns need (7 + 2) / 3 = 3 rows.
    const int32_t down = (count + across - 1) / across;
    sim::Picture sheet{gap + across * (cellWidth + gap), gap + down * (cellHeight + gap), {}};
    sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height, 0xFF505050u);
    for (int32_t i = 0; i < count; ++i) {
        const auto& picture = pictures[static_cast<size_t>(i)];
        const int32_t left = gap + (i % across) * (cellWidth + gap);
        const int32_t top = gap + (i / across) * (cellHeight + gap);
        for (int32_t y = 0; y < picture.height; ++y) {
            // Copies one row at a time, as the sheet is wider than the picture. Smaller pictures
            // sit at the top left of their cell.
            std::copy_n(
                picture.pixels.begin() + static_cast<ptrdiff_t>(y) * picture.width, picture.width,
                sheet.pixels.begin() + static_cast<ptrdiff_t>(top + y) * sheet.width + left);
        }
    }
    return sheet;
}

} // namespace kavri::app
