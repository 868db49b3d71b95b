// Composes a built-in picture: the style's frame or tile, then the subject in the style's colours.
#pragma once

#include "raster.h"
#include "svg_reader.h"

#include <optional>
#include <string_view>
#include <vector>

namespace icongen {

struct Style {
    std::string_view name;
    std::optional<Rgb> tile; // fill inside the border; none leaves the transparent key
    Rgb ink;                 // currentColor of the subject
    Rgb paper;               // what the subject's "paper" paints: the colour under it
};

// The key colour that the item's drawing treats as transparent.
inline constexpr Rgb transparentKey{255, 0, 255};

std::optional<Style> findStyle(std::string_view name);

// A picture of units × scale pixels a side, the layers (at least one) drawn in order; all share
// the first's grid.
Canvas renderPicture(const std::vector<Drawing>& layers, const Style& style, int scale);

} // namespace icongen
