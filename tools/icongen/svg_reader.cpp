/*
 * Reads a strict subset of SVG into a drawing: a square grid size and a list of flattened shapes.
 * readSvg loads the file, TagScanner cuts the text into tags, and DrawingBuilder opens and closes
 * them in turn, keeping a stack of open elements from which children inherit their paint and
 * stroke settings. Attributes are removed as they are read, so whatever is left on a tag is
 * unknown and refused. Errors gather their place on the way out: the line first, then the file
 * name.
 */
#include "svg_reader.h"

#include "path_data.h"

#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace icongen {

namespace {

constexpr std::streamsize fileSizeLimit = 64 * 1024;
// At the manifest's largest scale of 4, this bounds a picture to 1024 pixels a side.
constexpr int unitsLimit = 256;
constexpr double strokeWidthLimit = 64;

[[noreturn]] void fail(int line, const std::string& message) {
    throw SourceError("line " + std::to_string(line) + ": " + message);
}

// Holds copies of the name and values, so that attributes can be removed without touching the
// text.
struct Tag {
    std::string name;
    std::map<std::string, std::string> attributes;
    bool closing = false;     // </name>
    bool selfClosing = false; // <name ... />
    int line = 0;
};

// Splits XML text into tags, skipping the declaration, comments and white space between tags.
class TagScanner {
  public:
    // Keeps a view only; the text must outlive the scanner.
    explicit TagScanner(std::string_view text) : text_(text) {}

    int line() const { return line_; }

    std::optional<Tag> next() {
        for (;;) {
            skipSpace();
            if (position_ == text_.size()) {
                return std::nullopt;
            }
            if (!startsWith("<")) {
                fail(line_, "text outside a tag is not allowed");
            }
            // Both tests come before the general tag. Other markup such as a DOCTYPE goes on to
            // tag(), where name() refuses the '!'.
            if (startsWith("<?")) {
                skipPast("?>");
            } else if (startsWith("<!--")) {
                skipPast("-->");
            } else {
                return tag();
            }
        }
    }

  private:
    // Expects the position to be on the '<'. The line is noted before moving on, so a tag spread
    // over several lines is reported by its first.
    Tag tag() {
        Tag tag;
        tag.line = line_;
        ++position_;
        tag.closing = take('/');
        tag.name = name();
        for (;;) {
            skipSpace();
            if (!tag.closing && startsWith("/>")) {
                position_ += 2;
                tag.selfClosing = true;
                return tag;
            }
            if (take('>')) {
                return tag;
            }
            // Only white space may stand between a closing tag's name and its '>', so attributes
            // and "/>" are refused there.
            if (tag.closing) {
                fail(line_, "expected > after </" + tag.name);
            }
            attribute(tag);
        }
    }

    void attribute(Tag& tag) {
        // A value may run over several lines; errors name the line where the attribute began.
        const int line = line_;
        std::string key = name();
        skipSpace();
        if (!take('=')) {
            fail(line, "expected = after " + key);
        }
        skipSpace();
        // Looks at the quote before take() consumes it, because the same character has to end the
        // value. The other kind of quote may appear inside.
        const char quote = position_ < text_.size() ? text_[position_] : '\0';
        if (!take('"') && !take('\'')) {
            fail(line, "expected a quoted value for " + key);
        }
        const size_t end = text_.find(quote, position_);
        if (end == std::string_view::npos) {
            fail(line, "unterminated value of " + key);
        }
        std::string value(text_.substr(position_, end - position_));
        // Steps past the closing quote while counting any line breaks within the value.
        countLines(end + 1);
        // References such as &amp; are not decoded, so they are refused rather than passed on as
        // plain text.
        if (value.find('&') != std::string::npos) {
            fail(line, "character references are not supported");
        }
        // emplace keeps the first value and reports false for a key already present.
        if (!tag.attributes.emplace(key, std::move(value)).second) {
            fail(line, "attribute " + key + " appears twice");
        }
    }

    std::string name() {
        const size_t start = position_;
        while (position_ < text_.size() && isNameChar(text_[position_])) {
            ++position_;
        }
        if (position_ == start) {
            fail(line_, "expected a name");
        }
        return std::string(text_.substr(start, position_ - start));
    }

    static bool isNameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == ':' || c == '.';
    }

    bool startsWith(std::string_view prefix) const {
        return text_.substr(position_).starts_with(prefix);
    }

    bool take(char c) {
        if (position_ < text_.size() && text_[position_] == c) {
            ++position_;
            return true;
        }
        return false;
    }

    void skipSpace() {
        size_t end = position_;
        while (end < text_.size() &&
               std::string_view(" \t\r\n").find(text_[end]) != std::string_view::npos) {
            ++end;
        }
        countLines(end);
    }

    void skipPast(std::string_view terminator) {
        const size_t end = text_.find(terminator, position_);
        if (end == std::string_view::npos) {
            fail(line_, "missing " + std::string(terminator));
        }
        countLines(end + terminator.size());
    }

    // Moves to `end`, counting the line breaks passed.
    void countLines(size_t end) {
        // Moves over text that may hold line breaks go through here. The other places that advance
        // the position pass only name characters or fixed punctuation, so the line number stays
        // right.
        for (; position_ < end; ++position_) {
            line_ += text_[position_] == '\n' ? 1 : 0;
        }
    }

    std::string_view text_;
    size_t position_ = 0;
    int line_ = 1;
};

// The attributes of one tag, each taken once; any left over is refused as unknown.
class Attributes {
  public:
    // Works on the tag itself, not on a copy: what is taken here disappears from the tag.
    explicit Attributes(Tag& tag) : tag_(tag) {}

    std::optional<std::string> take(const std::string& key) {
        const auto found = tag_.attributes.find(key);
        if (found == tag_.attributes.end()) {
            return std::nullopt;
        }
        // The value is moved out before erase destroys its entry.
        std::string value = std::move(found->second);
        tag_.attributes.erase(found);
        return value;
    }

    // Without a fallback the attribute is required. The fallback covers only a missing attribute:
    // one that is present but empty, or holds two numbers, is an error.
    double number(const std::string& key, std::optional<double> fallback = std::nullopt) {
        const std::optional<std::string> text = take(key);
        if (!text) {
            if (!fallback) {
                throw DataError(tag_.name + " needs " + key);
            }
            return *fallback;
        }
        const std::vector<double> values = parseNumbers(*text);
        if (values.size() != 1) {
            throw DataError(key + " must be one number");
        }
        return values.front();
    }

    // Call it after the last take(), or attributes that are known but not yet read would be
    // refused.
    void refuseRest() const {
        if (!tag_.attributes.empty()) {
            throw DataError("unknown attribute " + tag_.attributes.begin()->first + " on " +
                            tag_.name);
        }
    }

  private:
    Tag& tag_;
};

// These defaults apply at the root. Fill starts as none, unlike SVG's black, so a shape shows only
// if it or an enclosing element names a paint.
struct Presentation {
    Paint fill = Paint::None;
    Paint stroke = Paint::None;
    double strokeWidth = 1;
    LineCap lineCap = LineCap::Butt;
};

// Sources name roles, not colours; "paper" is an addition to SVG's own paint words.
Paint parsePaint(const std::string& text) {
    if (text == "none") {
        return Paint::None;
    }
    if (text == "currentColor") {
        return Paint::Ink;
    }
    if (text == "paper") {
        return Paint::Paper;
    }
    throw DataError("unknown paint \"" + text + "\" (use none, currentColor or paper)");
}

LineCap parseLineCap(const std::string& text) {
    if (text == "butt") {
        return LineCap::Butt;
    }
    if (text == "round") {
        return LineCap::Round;
    }
    if (text == "square") {
        return LineCap::Square;
    }
    throw DataError("unknown stroke-linecap \"" + text + "\"");
}

// Each setting is replaced on its own: in a group with stroke "paper", a line that gives only
// stroke-width 2 is still stroked with paper.
Presentation readPresentation(Attributes& attributes, Presentation inherited) {
    Presentation own = inherited;
    if (const auto fill = attributes.take("fill")) {
        own.fill = parsePaint(*fill);
    }
    if (const auto stroke = attributes.take("stroke")) {
        own.stroke = parsePaint(*stroke);
    }
    own.strokeWidth = attributes.number("stroke-width", inherited.strokeWidth);
    if (own.strokeWidth < 0 || own.strokeWidth > strokeWidthLimit) {
        throw DataError("stroke-width must lie between 0 and " +
                        std::to_string(int(strokeWidthLimit)));
    }
    if (const auto cap = attributes.take("stroke-linecap")) {
        own.lineCap = parseLineCap(*cap);
    }
    return own;
}

// Passes the value through so that a check can wrap a reading; 0 is accepted.
double nonNegative(double value, const char* what) {
    if (value < 0) {
        throw DataError(std::string(what) + " must not be negative");
    }
    return value;
}

// Takes only the geometry attributes of the given element, so one that belongs to another, such as
// r on a rect, stays behind for refuseRest. Presentation attributes must have been taken before.
std::vector<Contour> readOutline(const std::string& element, Attributes& a) {
    if (element == "rect") {
        const double x = a.number("x", 0);
        const double y = a.number("y", 0);
        const double width = nonNegative(a.number("width"), "width");
        const double height = nonNegative(a.number("height"), "height");
        // A radius too large for the rectangle is no error; roundedRectContour limits it to half
        // the shorter side.
        return {roundedRectContour(x, y, width, height, nonNegative(a.number("rx", 0), "rx"))};
    }
    if (element == "circle") {
        const Point centre{a.number("cx", 0), a.number("cy", 0)};
        const double r = nonNegative(a.number("r"), "r");
        return {ellipseContour(centre, r, r)};
    }
    if (element == "ellipse") {
        const Point centre{a.number("cx", 0), a.number("cy", 0)};
        const double rx = nonNegative(a.number("rx"), "rx");
        return {ellipseContour(centre, rx, nonNegative(a.number("ry"), "ry"))};
    }
    if (element == "line") {
        const Point from{a.number("x1", 0), a.number("y1", 0)};
        return {Contour{{from, {a.number("x2", 0), a.number("y2", 0)}}, false}};
    }
    if (element == "polyline" || element == "polygon") {
        const std::optional<std::string> points = a.take("points");
        // Missing points give a contour without points, which neither filling nor stroking draws.
        // Only a polygon is closed.
        return {Contour{parsePoints(points.value_or("")), element == "polygon"}};
    }
    if (element == "path") {
        const std::optional<std::string> data = a.take("d");
        return parsePathData(data.value_or(""));
    }
    throw DataError("unsupported element <" + element + ">");
}

int readGridSize(Attributes& attributes) {
    const std::optional<std::string> viewBox = attributes.take("viewBox");
    // A missing viewBox becomes an empty list and fails the size check below, so it needs no
    // message of its own.
    const std::vector<double> box = parseNumbers(viewBox.value_or(""));
    // "0 0 24 24" gives 24, while "0 0 24 16" fails as not square and "0 0 24.5 24.5" as not
    // whole.
    if (box.size() != 4 || box[0] != 0 || box[1] != 0 || box[2] != box[3] || box[2] < 1 ||
        box[2] > unitsLimit || box[2] != int(box[2])) {
        throw DataError("svg needs viewBox=\"0 0 N N\" with a whole N from 1 to " +
                        std::to_string(unitsLimit));
    }
    // Taken and dropped, so that refuseRest accepts them; the grid comes from the viewBox alone.
    for (const char* decorative : {"xmlns", "width", "height", "version"}) {
        attributes.take(decorative);
    }
    return int(box[2]);
}

size_t pointCount(const std::vector<Contour>& contours) {
    size_t count = 0;
    for (const Contour& contour : contours) {
        count += contour.points.size();
    }
    return count;
}

// open_ holds the name and resolved settings of each element still open, outermost first.
// rootDone_ turns true once the root has closed, after which further tags are refused.
class DrawingBuilder {
  public:
    void open(Tag& tag) {
        // An svg tag needs an empty stack and any other tag a non-empty one; the comparison is
        // true when either rule is broken.
        if (rootDone_ || (tag.name == "svg") == !open_.empty()) {
            throw DataError(tag.name == "svg" ? "only one svg element, as the root"
                                              : "<" + tag.name + "> outside the svg element");
        }
        Attributes attributes(tag);
        // An id is accepted on any element and has no effect.
        attributes.take("id");
        if (tag.name == "svg") {
            drawing_.units = readGridSize(attributes);
        }
        const Presentation inherited = open_.empty() ? Presentation{} : open_.back().second;
        const Presentation style = readPresentation(attributes, inherited);
        if (tag.name == "svg" || tag.name == "g") {
            attributes.refuseRest();
            open_.emplace_back(tag.name, style);
            // Goes through close(), so that a self-closing svg also marks the root as done.
            closeIfSelfClosing(tag);
            return;
        }
        // The settings were read above, so the outline reader finds only geometry attributes, and
        // what it leaves is refused before the shape is added.
        Shape shape{readOutline(tag.name, attributes), style.fill, style.stroke, style.strokeWidth,
                    style.lineCap};
        attributes.refuseRest();
        addShape(std::move(shape));
        if (!tag.selfClosing) {
            // Pushed so that the separate closing tag finds its match; a self-closing shape never
            // enters the stack.
            open_.emplace_back(tag.name, style);
        }
    }

    void close(const Tag& tag) {
        if (open_.empty() || open_.back().first != tag.name) {
            throw DataError("unexpected </" + tag.name + ">");
        }
        open_.pop_back();
        // The svg element lies at the bottom of the stack, so the stack empties only when the root
        // closes.
        rootDone_ = open_.empty();
    }

    // Call it last, as it moves the drawing out. An unclosed element is reported first, because it
    // also leaves rootDone_ false and the second message would then mislead.
    Drawing finish(int line) {
        if (!open_.empty()) {
            fail(line, "<" + open_.back().first + "> is not closed");
        }
        if (!rootDone_) {
            fail(line, "no svg element");
        }
        return std::move(drawing_);
    }

  private:
    void closeIfSelfClosing(const Tag& tag) {
        if (tag.selfClosing) {
            close(tag);
        }
    }

    void addShape(Shape shape) {
        // parsePathData applies the limit to one path; this applies it to the sum. Paths of 150000
        // and 60000 points pass singly but are refused together.
        totalPoints_ += pointCount(shape.contours);
        if (totalPoints_ > pointLimit) {
            throw DataError("the drawing flattens to too many points");
        }
        drawing_.shapes.push_back(std::move(shape));
    }

    Drawing drawing_;
    std::vector<std::pair<std::string, Presentation>> open_;
    bool rootDone_ = false;
    size_t totalPoints_ = 0;
};

Drawing readSvgText(std::string_view text) {
    TagScanner scanner(text);
    DrawingBuilder builder;
    while (std::optional<Tag> tag = scanner.next()) {
        try {
            if (tag->closing) {
                builder.close(*tag);
            } else {
                builder.open(*tag);
            }
        } catch (const DataError& error) {
            // A DataError knows no position, so the line of the tag's start is added here.
            fail(tag->line, error.what());
        }
    }
    // The scanner has reached the end of the text, so this is the file's last line.
    return builder.finish(scanner.line());
}

std::string readSmallFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw SourceError("cannot open the file");
    }
    // Room for one byte over the limit tells a file of exactly 65536 bytes, which is accepted,
    // from a larger one.
    std::string text(static_cast<size_t>(fileSizeLimit) + 1, '\0');
    stream.read(text.data(), fileSizeLimit + 1);
    // A shorter file ends the read early, which is normal here; gcount tells how much arrived.
    if (stream.gcount() > fileSizeLimit) {
        throw SourceError("larger than " + std::to_string(fileSizeLimit) + " bytes");
    }
    text.resize(static_cast<size_t>(stream.gcount()));
    return text;
}

} // namespace

Drawing readSvg(const std::filesystem::path& file) {
    try {
        // The file's text is a temporary that lives until readSvgText returns, long enough for the
        // views into it.
        return readSvgText(readSmallFile(file));
    } catch (const SourceError& error) {
        throw SourceError(file.string() + ": " + error.what());
    }
}

} // namespace icongen
