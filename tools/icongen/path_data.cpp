/*
 * Turns the text of SVG attributes into numbers, points and flattened contours. For path data,
 * parsePathData picks the command letter, runCommand reads that command's arguments from
 * NumberReader, and PathBuilder adds the resulting points to its contours. Both helpers keep state
 * between commands: the reader its position in the text, the builder the current point and the
 * start of the subpath. Malformed text ends in a DataError, with no partial result.
 */
#include "path_data.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

namespace icongen {

namespace {

bool isSeparator(char c) {
    return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r';
}
bool isCommandLetter(char c) {
    return std::string_view("MmLlHhVvQqAaZz").find(c) != std::string_view::npos;
}

// A cursor over the text, which it views and does not own. The reading methods skip separators
// first, so callers need not care how the values are spaced.
class NumberReader {
  public:
    explicit NumberReader(std::string_view text) : text_(text) {}

    bool atEnd() {
        skipSeparators();
        return position_ == text_.size();
    }
    char peek() { return atEnd() ? '\0' : text_[position_]; }
    char takeChar() { return atEnd() ? '\0' : text_[position_++]; }

    double number() {
        skipSeparators();
        const char* begin = text_.data() + position_;
        const char* end = text_.data() + text_.size();
        // std::from_chars accepts a minus sign but no plus sign.
        if (begin != end && *begin == '+') {
            ++begin;
        }
        double value = 0;
        const auto [stop, error] = std::from_chars(begin, end, value);
        // from_chars also reads "inf" and "nan", hence the finiteness check. The position has not
        // moved yet, so the message can quote the text at fault.
        if (error != std::errc() || !std::isfinite(value) || std::abs(value) > coordinateLimit) {
            throw DataError("expected a number of at most " + std::to_string(int(coordinateLimit)) +
                            " at \"" + std::string(text_.substr(position_, 12)) + "\"");
        }
        // Reading stops at the first character that cannot continue the number, so "10-5" gives 10
        // and then -5 without a separator.
        position_ = static_cast<size_t>(stop - text_.data());
        return value;
    }

    // Takes a single character, because arc flags may be written without a space: "01" is two
    // flags here, while number() would read it as 1.
    bool flag() {
        const char c = takeChar();
        if (c != '0' && c != '1') {
            throw DataError("expected an arc flag 0 or 1");
        }
        return c == '1';
    }

  private:
    void skipSeparators() {
        while (position_ < text_.size() && isSeparator(text_[position_])) {
            ++position_;
        }
    }

    std::string_view text_;
    size_t position_ = 0;
};

struct ArcParameters {
    double rx;
    double ry;
    double rotation; // degrees
    bool largeArc;
    bool sweep;
};

// The signed angle from u to v, from -pi to pi, positive when turning from the x axis towards the
// y axis: (1, 0) to (0, 1) gives pi / 2.
double angleBetween(double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

// Lines extend the last contour of contours_. current_ is where the next command starts, start_ is
// where closing returns to.
class PathBuilder {
  public:
    Point current() const { return current_; }

    void moveTo(Point p) {
        countPoint();
        contours_.push_back({{p}, false});
        current_ = start_ = p;
    }

    void lineTo(Point p) {
        // Drawing on after a close starts a new contour at the current point, which close() has
        // put back at the subpath's start.
        if (contours_.empty() || contours_.back().closed) {
            moveTo(current_);
        }
        countPoint();
        contours_.back().points.push_back(p);
        current_ = p;
    }

    void quadTo(Point control, Point end) {
        // lineTo moves current_ at each step, so the curve's start has to be kept aside.
        const Point from = current_;
        constexpr int steps = 16;
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps;
            const double u = 1 - t;
            // The weights add up to 1. From (0, 0) with control (4, 8) to (8, 0), step 8 has t =
            // 0.5 and gives (4, 4); step 16 has t = 1 and lands on the end.
            lineTo({u * u * from.x + 2 * u * t * control.x + t * t * end.x,
                    u * u * from.y + 2 * u * t * control.y + t * t * end.y});
        }
    }

    // Endpoint to centre conversion of an SVG arc; out-of-range radii grow as SVG prescribes.
    void arcTo(ArcParameters arc, Point end) {
        const Point from = current_;
        double rx = std::abs(arc.rx);
        double ry = std::abs(arc.ry);
        const double phi = arc.rotation * std::numbers::pi / 180;
        const double c = std::cos(phi);
        const double s = std::sin(phi);
        const double hx = (from.x - end.x) / 2;
        const double hy = (from.y - end.y) / 2;
        // Half the chord, turned by -phi into the ellipse's own axes, where the rotation drops out
        // of the formulas below.
        const double x1 = c * hx + s * hy;
        const double y1 = -s * hx + c * hy;
        // A zero radius or coinciding ends leave no arc to compute, and the divisions below need
        // nonzero radii and a nonzero denominator.
        if (rx == 0 || ry == 0 || (x1 == 0 && y1 == 0)) {
            lineTo(end);
            return;
        }
        // Above 1 the ellipse is too small to reach both ends. Radii of 2 across a chord of 10
        // give 2.5, so they grow to 5 and just span it.
        const double growth = std::sqrt(x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry));
        if (growth > 1) {
            rx *= growth;
            ry *= growth;
        }
        const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
        const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
        // Two ellipses pass through both ends; the sign picks the centre that fits the pair of
        // flags.
        const double sign = arc.largeArc != arc.sweep ? 1 : -1;
        // After growing, the numerator is 0 up to rounding and may come out slightly negative,
        // which the square root must not see.
        const double k = sign * std::sqrt(std::max(0.0, numerator / denominator));
        const double cx1 = k * rx * y1 / ry;
        const double cy1 = -k * ry * x1 / rx;
        const double startAngle = angleBetween(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
        double sweepAngle =
            angleBetween((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
        // The angle found is the shorter way round. If the flag asks for the other direction, a
        // full turn is added or taken off: pi / 2 without sweep becomes -3 pi / 2.
        if (!arc.sweep && sweepAngle > 0) {
            sweepAngle -= 2 * std::numbers::pi;
        } else if (arc.sweep && sweepAngle < 0) {
            sweepAngle += 2 * std::numbers::pi;
        }
        std::vector<Point> unrotated;
        appendArc(unrotated, {cx1, cy1}, rx, ry, startAngle, sweepAngle);
        const Point middle{(from.x + end.x) / 2, (from.y + end.y) / 2};
        // Point 0 is the current point, already in the contour. The others are turned back by phi
        // and moved from the chord's middle to their place.
        for (size_t i = 1; i < unrotated.size(); ++i) {
            const Point p = unrotated[i];
            lineTo({c * p.x - s * p.y + middle.x, s * p.x + c * p.y + middle.y});
        }
        // The last computed point can miss the end by rounding; the exact end keeps later relative
        // commands from drifting.
        current_ = end;
    }

    void close() {
        if (!contours_.empty()) {
            contours_.back().closed = true;
        }
        current_ = start_;
    }

    std::vector<Contour> take() { return std::move(contours_); }

  private:
    // Counts over all contours of the path and runs before a point is stored, so the limit holds
    // while the path is still growing.
    void countPoint() {
        if (++pointCount_ > pointLimit) {
            throw DataError("path flattens to too many points");
        }
    }

    std::vector<Contour> contours_;
    Point current_;
    Point start_;
    size_t pointCount_ = 0;
};

void runCommand(char command, NumberReader& reader, PathBuilder& path) {
    // Lower-case letters follow the upper-case ones in ASCII. The base is fixed here, so both
    // points of a q command count from where the command started.
    const bool relative = command >= 'a';
    const Point base = relative ? path.current() : Point{};
    const auto point = [&] {
        const double x = reader.number();
        return Point{base.x + x, base.y + reader.number()};
    };
    switch (command) {
    case 'M':
    case 'm':
        path.moveTo(point());
        break;
    case 'L':
    case 'l':
        path.lineTo(point());
        break;
    case 'H':
    case 'h':
        // After "M2 3", "h4" leads to (6, 3): only x takes the base, y stays as it is.
        path.lineTo({base.x + reader.number(), path.current().y});
        break;
    case 'V':
    case 'v':
        path.lineTo({path.current().x, base.y + reader.number()});
        break;
    case 'Q':
    case 'q': {
        const Point control = point();
        path.quadTo(control, point());
        break;
    }
    case 'A':
    case 'a': {
        ArcParameters arc{};
        arc.rx = reader.number();
        arc.ry = reader.number();
        arc.rotation = reader.number();
        arc.largeArc = reader.flag();
        arc.sweep = reader.flag();
        path.arcTo(arc, point());
        break;
    }
    // Z and z land here, as parsePathData passes on no letter outside the supported set. They read
    // no arguments.
    default:
        path.close();
        break;
    }
}

} // namespace

std::vector<double> parseNumbers(std::string_view text) {
    NumberReader reader(text);
    std::vector<double> numbers;
    // atEnd skips separators, so trailing spaces or commas do not look like a missing number.
    // Empty text gives an empty list.
    while (!reader.atEnd()) {
        numbers.push_back(reader.number());
    }
    return numbers;
}

std::vector<Point> parsePoints(std::string_view text) {
    const std::vector<double> numbers = parseNumbers(text);
    if (numbers.size() % 2 != 0) {
        throw DataError("points need an even count of numbers");
    }
    std::vector<Point> points;
    for (size_t i = 0; i < numbers.size(); i += 2) {
        points.push_back({numbers[i], numbers[i + 1]});
    }
    return points;
}

std::vector<Contour> parsePathData(std::string_view text) {
    NumberReader reader(text);
    PathBuilder path;
    char command = '\0';
    if (!reader.atEnd() && reader.peek() != 'M' && reader.peek() != 'm') {
        throw DataError("path data must start with a move (M or m)");
    }
    while (!reader.atEnd()) {
        const char next = reader.peek();
        if (isCommandLetter(next)) {
            command = reader.takeChar();
        } else if ((next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z')) {
            throw DataError("unsupported path command " + std::string(1, next));
        } else if (command == '\0' || command == 'Z' || command == 'z') {
            throw DataError("expected a path command at \"" + std::string(1, next) + "\"");
        }
        runCommand(command, reader, path);
        // Coordinates repeated after a move continue as lines.
        if (command == 'M' || command == 'm') {
            // "m1 1 2 0" moves to (1, 1) and then draws a relative line to (3, 1).
            command = command == 'M' ? 'L' : 'l';
        }
    }
    return path.take();
}

} // namespace icongen
