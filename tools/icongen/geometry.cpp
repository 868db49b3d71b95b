/*
 * Flattens arcs, ellipses and rounded rectangles into points; both contour makers build on
 * appendArc and leave the edge from last point to first to the closed flag.
 */
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace icongen {

namespace {

// Fine enough that no flattened edge is visible at four times the source size.
constexpr double segmentsPerRadianAndUnit = 8;

} // namespace

void appendArc(std::vector<Point>& points, Point centre, double rx, double ry, double start,
               double sweep) {
    // A quarter turn of radius 2 gives 25.1, so 26 steps and 27 points; tiny arcs still get 4
    // steps.
    const double extent = std::abs(sweep) * std::max(rx, ry) * segmentsPerRadianAndUnit;
    const int steps = std::max(4, static_cast<int>(std::ceil(extent)));
    for (int i = 0; i <= steps; ++i) {
        const double angle = start + sweep * i / steps;
        points.push_back({centre.x + rx * std::cos(angle), centre.y + ry * std::sin(angle)});
    }
}

Contour ellipseContour(Point centre, double rx, double ry) {
    Contour contour;
    contour.closed = true;
    appendArc(contour.points, centre, rx, ry, 0, 2 * std::numbers::pi);
    // The full turn ends on its starting point, which closing the contour joins anyway.
    contour.points.pop_back();
    return contour;
}

Contour roundedRectContour(double x, double y, double width, double height, double radius) {
    // The inner max keeps the upper bound at 0 for a negative size, as std::clamp needs ordered
    // bounds.
    const double r = std::clamp(radius, 0.0, std::max(0.0, std::min(width, height) / 2));
    const double quarter = std::numbers::pi / 2;
    Contour contour;
    contour.closed = true;
    appendArc(contour.points, {x + width - r, y + r}, r, r, -quarter, quarter);
    appendArc(contour.points, {x + width - r, y + height - r}, r, r, 0, quarter);
    appendArc(contour.points, {x + r, y + height - r}, r, r, quarter, quarter);
    appendArc(contour.points, {x + r, y + r}, r, r, 2 * quarter, quarter);
    return contour;
}

} // namespace icongen
