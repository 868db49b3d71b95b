// Vector shapes of a picture source, flattened to straight segments in source units.
#pragma once

#include <vector>

namespace icongen {

struct Point {
    double x = 0;
    double y = 0;
};

// A run of points; a closed contour also joins its last point to its first.
struct Contour {
    std::vector<Point> points;
    bool closed = false;
};

// What a part of a source is painted with; the picture style decides the colours.
enum class Paint { None, Ink, Paper };

enum class LineCap { Butt, Round, Square };

// One element of a source: its outline filled (nonzero rule), then stroked with round joins.
struct Shape {
    std::vector<Contour> contours;
    Paint fill = Paint::None;
    Paint stroke = Paint::None;
    double strokeWidth = 1;
    LineCap lineCap = LineCap::Butt;
};

// Points along an elliptical arc from start to start + sweep (radians), both ends included.
void appendArc(std::vector<Point>& points, Point centre, double rx, double ry, double start,
               double sweep);

Contour ellipseContour(Point centre, double rx, double ry);
Contour roundedRectContour(double x, double y, double width, double height, double radius);

} // namespace icongen
