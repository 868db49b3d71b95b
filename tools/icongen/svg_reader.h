// Reads a picture source: a small subset of SVG drawn on a square pixel grid.
//
// Elements: svg (with viewBox "0 0 N N"), g, rect (x y width height rx), circle, ellipse, line,
// polyline, polygon and path (M L H V Q A Z, absolute and relative). Presentation attributes,
// inherited through svg and g: fill and stroke ("none", "currentColor" for the picture's ink,
// "paper" for the colour under the subject, which is the tile or the transparent background),
// stroke-width and stroke-linecap. Nothing is painted unless a fill or stroke says so; strokes
// join round. Anything else is refused with the line where it stands.
#pragma once

#include "geometry.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace icongen {

struct Drawing {
    int units = 0; // width and height of the grid
    std::vector<Shape> shapes;
};

class SourceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws SourceError naming the file and line of the first problem.
Drawing readSvg(const std::filesystem::path& file);

} // namespace icongen
