// Aliased rasterising: a pixel takes a shape's colour when its centre lies inside the shape, so
// every pixel holds exactly one of the colours drawn and no edge blends with the background.
#pragma once

#include "geometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace icongen {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

class Canvas {
  public:
    Canvas(int size, Rgb background);

    int size() const { return size_; }
    Rgb at(int x, int y) const { return pixels_[index(x, y)]; }
    void set(int x, int y, Rgb colour) { pixels_[index(x, y)] = colour; }

  private:
    size_t index(int x, int y) const { return static_cast<size_t>(y) * size_ + x; }

    int size_;
    std::vector<Rgb> pixels_;
};

// Contours are in source units and drawn `scale` pixels per unit.
void fillContours(Canvas& canvas, const std::vector<Contour>& contours, double scale, Rgb colour);
void strokeContours(Canvas& canvas, const std::vector<Contour>& contours, double scale,
                    double width, LineCap cap, Rgb colour);

} // namespace icongen
