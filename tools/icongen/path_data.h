// The number lists of SVG attributes: viewBox, points and path data.
#pragma once

#include "geometry.h"

#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace icongen {

// Raised for malformed lists; the reader adds the file and line.
class DataError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Coordinates beyond this many units from the origin are refused, which bounds every size.
inline constexpr double coordinateLimit = 1024;
// A source flattening to more points than this is refused, which bounds memory and time.
inline constexpr size_t pointLimit = 200000;

std::vector<double> parseNumbers(std::string_view text);
std::vector<Point> parsePoints(std::string_view text);
std::vector<Contour> parsePathData(std::string_view text);

} // namespace icongen
