// Where a framebuffer differs from its background: the tests' view of what was drawn.
#pragma once

#include "render/framebuffer.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kavri::sim::test {

// Counts the pixels that differ from a background colour and keeps the half-open box around them.
// The box starts inverted, so the first such pixel sets all four edges through min and max.
struct Ink {
    int64_t count = 0;
    Rect bounds{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
};

inline Ink inkOf(const Framebuffer& fb, uint32_t background) {
    Ink ink;
    for (int32_t y = 0; y < fb.height(); ++y) {
        for (int32_t x = 0; x < fb.width(); ++x) {
            if (fb.pixel(x, y) != background) {
                ++ink.count;
                // Right and bottom lie one past the pixel: a single one at (3, 4) gives {3, 4, 4,
                // 5}.
                ink.bounds = {std::min(ink.bounds.left, x), std::min(ink.bounds.top, y),
                              std::max(ink.bounds.right, x + 1),
                              std::max(ink.bounds.bottom, y + 1)};
            }
        }
    }
    return ink;
}

// The inverted bounds of an empty Ink pass for every outer rect, so ink has to be checked by its
// count.
inline bool inside(const Rect& inner, const Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

} // namespace kavri::sim::test
