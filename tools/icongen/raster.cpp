/*
 * Colours the canvas pixels whose centres lie in a fill or a stroke. Filling goes row by row: it
 * collects where the contours cross the row, sorts the crossings and paints the spans with a
 * nonzero winding. Stroking instead tests each pixel against the bands along the segments and the
 * discs around the points. Both scale source points to pixels first and overwrite what is there,
 * so the order of calls decides what ends up on top.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>

namespace icongen {

namespace {

// Pixel centres are sampled a hair right of and below the true centre, so that an edge running
// exactly through a row or column of centres claims one side of it only.
constexpr double centreBias = 1.0 / 1024;

Point pixelCentre(int x, int y) {
    return {x + 0.5 + centreBias, y + 0.5 + centreBias};
}

Point scaled(Point p, double scale) {
    return {p.x * scale, p.y * scale};
}

struct Crossing {
    double x;
    int winding;
};

// Joins the last point to the first even for an open contour, as SVG does when filling. Each edge
// includes its upper end and excludes its lower one, so a vertex on the row between two descending
// edges counts once. Horizontal edges meet neither test, which keeps the division from a zero
// height.
std::vector<Crossing> rowCrossings(const std::vector<Contour>& contours, double scale, double y) {
    std::vector<Crossing> crossings;
    for (const Contour& contour : contours) {
        const size_t count = contour.points.size();
        for (size_t i = 0; i < count; ++i) {
            const Point a = scaled(contour.points[i], scale);
            const Point b = scaled(contour.points[(i + 1) % count], scale);
            const bool down = a.y <= y && y < b.y;
            const bool up = b.y <= y && y < a.y;
            if (down || up) {
                // The edge from (0, 0) to (4, 8) crosses y = 2 at x = 1, with winding 1.
                crossings.push_back({a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), down ? 1 : -1});
            }
        }
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
    return crossings;
}

// The first column whose centre lies at or right of x.
int firstColumnFrom(double x, int size) {
    // Clamping comes before the cast, so far-off crossings become 0 or the canvas size. For x =
    // 2.5 the result is column 2, whose biased centre lies just right of it.
    return static_cast<int>(std::clamp(std::ceil(x - 0.5 - centreBias), 0.0, double(size)));
}

// The right end is excluded, so spans that meet share no pixel: 1 to 3 fills columns 1 and 2.
void fillSpan(Canvas& canvas, int y, double left, double right, Rgb colour) {
    const int end = firstColumnFrom(right, canvas.size());
    for (int x = firstColumnFrom(left, canvas.size()); x < end; ++x) {
        canvas.set(x, y, colour);
    }
}

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Inside the band of width 2 × half along a to b, lengthened by the given amounts at its ends.
bool insideBand(Point p, Point a, Point b, double half, double extendA, double extendB) {
    const double length = distance(a, b);
    // Coinciding points give no direction to divide by; they are left to the discs in
    // insideStroke.
    if (length == 0) {
        return false;
    }
    const double ux = (b.x - a.x) / length;
    const double uy = (b.y - a.y) / length;
    const double along = (p.x - a.x) * ux + (p.y - a.y) * uy;
    // With a unit direction, the cross product is the distance from the line.
    const double across = std::abs((p.y - a.y) * ux - (p.x - a.x) * uy);
    return along >= -extendA && along <= length + extendB && across <= half;
}

// Needs at least one point, since count - 1 would wrap round for an empty open contour;
// strokeContours skips those.
bool insideStroke(Point p, const std::vector<Point>& points, bool closed, double half,
                  LineCap cap) {
    const size_t count = points.size();
    const size_t segments = closed ? count : count - 1;
    const double capExtension = cap == LineCap::Square ? half : 0;
    for (size_t i = 0; i < segments; ++i) {
        // Square caps lengthen only the two outer ends of an open contour, by half the stroke's
        // width.
        const double extendA = !closed && i == 0 ? capExtension : 0;
        const double extendB = !closed && i + 1 == segments ? capExtension : 0;
        if (insideBand(p, points[i], points[(i + 1) % count], half, extendA, extendB)) {
            return true;
        }
    }
    // A disc around each inner point makes the round join. The ends of an open contour get one
    // only with round caps.
    for (size_t i = 0; i < count; ++i) {
        const bool openEnd = !closed && (i == 0 || i + 1 == count);
        if ((!openEnd || cap == LineCap::Round) && distance(p, points[i]) <= half) {
            return true;
        }
    }
    return false;
}

} // namespace

Canvas::Canvas(int size, Rgb background)
    : size_(size), pixels_(static_cast<size_t>(size) * size, background) {}

void fillContours(Canvas& canvas, const std::vector<Contour>& contours, double scale, Rgb colour) {
    for (int y = 0; y < canvas.size(); ++y) {
        // The crossings of all contours are taken together, so an inner contour running the
        // opposite way cuts a hole: the windings go 1, 0, 1, 0. Running the same way, it stays
        // filled.
        const std::vector<Crossing> crossings = rowCrossings(contours, scale, pixelCentre(0, y).y);
        int winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].winding;
            if (winding != 0) {
                fillSpan(canvas, y, crossings[i].x, crossings[i + 1].x, colour);
            }
        }
    }
}

void strokeContours(Canvas& canvas, const std::vector<Contour>& contours, double scale,
                    double width, LineCap cap, Rgb colour) {
    // Half the width in pixels: a stroke of 2 units at scale 3 reaches 3 pixels to each side.
    const double half = width * scale / 2;
    for (const Contour& contour : contours) {
        if (contour.points.empty()) {
            continue;
        }
        std::vector<Point> points;
        for (const Point& p : contour.points) {
            points.push_back(scaled(p, scale));
        }
        for (int y = 0; y < canvas.size(); ++y) {
            for (int x = 0; x < canvas.size(); ++x) {
                if (insideStroke(pixelCentre(x, y), points, contour.closed, half, cap)) {
                    canvas.set(x, y, colour);
                }
            }
        }
    }
}

} // namespace icongen
