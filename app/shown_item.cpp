#include "shown_item.h"

#include "display/icon_bar.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <nlohmann/json.hpp>
#include <set>

namespace kavri::app {

namespace {

// The comparisons are strict, so rectangles that only share an edge do not meet: one ending at x
// 10 and one starting at x 10 are apart.
bool meets(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A value that is not an array of four gives a default Rect instead of a failure. The four
// elements themselves must be numbers, since get throws on a string.
Rect paintRect(const nlohmann::json& value) {
    if (!value.is_array() || value.size() != 4) {
        return Rect{};
    }
    return Rect{value[0].get<int32_t>(), value[1].get<int32_t>(), value[2].get<int32_t>(),
                value[3].get<int32_t>()};
}

// A text's rectangle reaches to the bottom of the window; its line is one font size high, at the
// top or, centred, in the middle.
Rect inkOf(const nlohmann::json& op) {
    Rect rect = paintRect(op.value("rect", nlohmann::json()));
    // At least 1, so that a size of 0 still leaves a line with some height.
    const int32_t size = std::max(1, op.value("size", 1));
    if (op.value("format", "") == "center") {
        // A rectangle from 0 to 40 with size 12 moves the top down by (40 - 12) / 2 = 14, and the
        // line then ends at 26. The max keeps a font taller than its rectangle from starting above
        // it.
        rect.top += std::max(0, (rect.bottom - rect.top - size) / 2);
    }
    rect.bottom = std::min(rect.bottom, rect.top + size);
    return rect;
}

// Operations other than texts and pictures give nullopt, and apply() passes over them.
std::optional<ShownDrawing> drawingOf(const nlohmann::json& op) {
    const auto kind = op.value("op", "");
    if (kind == "text") {
        return ShownDrawing{true, op.value("text", ""), inkOf(op)};
    }
    if (kind == "image") {
        const int32_t x = op.value("x", 0);
        const int32_t y = op.value("y", 0);
        return ShownDrawing{false, op.value("source", ""),
                            Rect{x, y, x + op.value("w", 0), y + op.value("h", 0)}};
    }
    return std::nullopt;
}

// Shared edges count as held, so a second paint with the very same clip makes the first one
// droppable.
bool holds(const Rect& outer, const Rect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The clip as the trace writes it, "clip":[L,T,R,B]; nothing when the line says it otherwise.
std::optional<Rect> plainClip(std::string_view line) {
    // Searches the raw text instead of parsing the JSON, which keeps paint() cheap. The match is
    // exact: a space after the colon or inside the brackets gives nullopt, and the line is then
    // simply kept.
    constexpr std::string_view key = R"("clip":[)";
    const size_t at = line.find(key);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const char* next = line.data() + at + key.size();
    const char* const end = line.data() + line.size();
    std::array<int32_t, 4> sides{};
    for (size_t side = 0; side < sides.size(); ++side) {
        const auto [stop, error] = std::from_chars(next, end, sides[side]);
        const char expected = side + 1 < sides.size() ? ',' : ']';
        // The test against end must come before *stop is read, because a line cut off after a
        // number leaves nothing there to read.
        if (error != std::errc() || stop == end || *stop != expected) {
            return std::nullopt;
        }
        next = stop + 1;
    }
    return Rect{sides[0], sides[1], sides[2], sides[3]};
}

Point centreOf(const Rect& rect) {
    return Point{rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2};
}

// A date holds its year: four digits in a row, where a time or a signal level has at most two
// or three.
bool holdsYear(const std::string& text) {
    // In "12.05.2024" the dots reset the run and the last digit brings it to 4; "12:45" never gets
    // past 2.
    size_t run = 0;
    for (const char c : text) {
        run = std::isdigit(static_cast<unsigned char>(c)) != 0 ? run + 1 : 0;
        if (run == 4) {
            return true;
        }
    }
    return false;
}

std::optional<int32_t> digitsValue(std::string_view text) {
    // At most four digits, so stoi sees no more than 9999 and can neither overflow nor throw; an
    // empty text is refused for the same reason.
    if (text.empty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stoi(std::string(text));
}

} // namespace

int32_t modeOfPicture(std::string_view source) {
    if (source.starts_with("res:")) {
        const auto id = digitsValue(source.substr(4)).value_or(-1);
        if (id >= pictures::settingsSmall && id <= pictures::lastId) {
            return 0;
        }
        // The pictures come in runs of modesWithPictures, one picture for each mode, so firstId
        // and firstId + modesWithPictures both give mode 1.
        return id >= pictures::firstId && id < pictures::settingsSmall
                   ? (id - pictures::firstId) % pictures::modesWithPictures + 1
                   : -1;
    }
    if (!source.starts_with("file:")) {
        return -1;
    }
    // Takes the name after the last backslash and up to its first dot: "file:\pics\3_checked.bmp"
    // becomes "3_checked", then "3" without the suffix, and so mode 3.
    auto name = source.substr(std::min(source.find_last_of('\\') + 1, source.size()));
    name = name.substr(0, name.find('.'));
    if (name == "settings" || name == "lock") {
        return 0;
    }
    if (name.ends_with("_checked")) {
        name.remove_suffix(std::string_view("_checked").size());
    }
    return digitsValue(name).value_or(-1);
}

void ShownItem::paint(std::string_view line) {
    const std::optional<Rect> clip = plainClip(line);
    size_t kept = 0;
    for (size_t index = 0; index < pendingLines_; ++index) {
        const auto& earlier = pending_[index].clip;
        if (!(clip && earlier && holds(*clip, *earlier))) {
            // Swapping moves the lines that stay to the front in their old order and leaves the
            // dropped ones behind as spare entries, whose string buffers are reused. With A, B and
            // C queued and a new clip that holds only B's, the queue becomes A, C and the new line
            // takes B's entry.
            std::swap(pending_[kept++], pending_[index]);
        }
    }
    pendingLines_ = kept;
    // Settling a full queue applies its lines to shown_ and empties it, so the new line goes into
    // the first entry.
    if (pendingLines_ == maxPendingLines) {
        settle();
    }
    if (pendingLines_ == pending_.size()) {
        pending_.emplace_back();
    }
    pending_[pendingLines_].clip = clip;
    pending_[pendingLines_++].line.assign(line);
}

// The reference is to shown_ itself, so a later paint, question or clear() may change what it
// refers to.
const std::vector<ShownDrawing>& ShownItem::shown() const {
    settle();
    return shown_;
}

void ShownItem::settle() const {
    for (size_t line = 0; line < pendingLines_; ++line) {
        apply(pending_[line].line);
    }
    pendingLines_ = 0;
}

void ShownItem::apply(std::string_view line) const {
    // Parsing without exceptions gives a discarded value for bad JSON, which is not an object, so
    // such a line changes nothing.
    const auto paint = nlohmann::json::parse(line, nullptr, false);
    if (!paint.is_object()) {
        return;
    }
    const Rect clip = paintRect(paint.value("clip", nlohmann::json()));
    // Must run before the new drawings are added, or it would remove them too. A drawing that only
    // partly lies in the clip goes as a whole, and returns only if this paint draws it again.
    std::erase_if(shown_, [&](const ShownDrawing& drawing) { return meets(drawing.rect, clip); });
    const auto ops = paint.value("ops", nlohmann::json::array());
    for (const auto& op : ops) {
        if (auto drawing = drawingOf(op); drawing && meets(drawing->rect, clip)) {
            shown_.push_back(std::move(*drawing));
        }
    }
}

std::string ShownItem::textsSaid() const {
    std::string texts;
    for (const auto& drawing : shown()) {
        if (drawing.text) {
            texts += (texts.empty() ? "\"" : ", \"") + drawing.value + "\"";
        }
    }
    return texts.empty() ? std::string("no text") : texts;
}

std::variant<Point, std::string> ShownItem::locate(const scenario::TapTarget& target) const {
    if (target.kind == scenario::TapTarget::Date) {
        for (const auto& drawing : shown()) {
            if (drawing.text && holdsYear(drawing.value)) {
                return centreOf(drawing.rect);
            }
        }
        return std::string("the date is not shown: the item shows ") + textsSaid();
    }
    std::set<int32_t> modes;
    for (const auto& drawing : shown()) {
        const int32_t mode = drawing.text ? -1 : modeOfPicture(drawing.value);
        if (mode == (target.kind == scenario::TapTarget::Settings ? 0 : target.mode)) {
            return centreOf(drawing.rect);
        }
        if (mode > 0) {
            modes.insert(mode);
        }
    }
    if (target.kind == scenario::TapTarget::Settings) {
        return std::string("the settings icon is not shown");
    }
    return "mode " + std::to_string(target.mode) + " is not shown: " +
           (modes.empty() ? std::string("no mode icons") : std::to_string(modes.size()) + " modes");
}

} // namespace kavri::app
