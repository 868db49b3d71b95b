// The context of one paint, shared by the layouts and the texts of their lines: the phone's
// status as a line shows it, what the paint redraws and reads afresh, its fonts, and the lists
// in place that keep a paint from allocating.
#pragma once

#include "common/fixed_text.h"
#include "display/geometry.h"
#include "item/item_state.h"
#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace kavri::painting {

using PaintText = FixedText<260>;

// At most N values in place: a paint's lines and their texts' forms allocate nothing.
template <typename Value, size_t N> class FixedList {
  public:
    // Provided, so that a list made empty ({} in a text's fields) is not cleared whole first.
    FixedList() {}
    FixedList(std::initializer_list<Value> values) {
        for (const Value& value : values) {
            push_back(value);
        }
    }
    // A value past the capacity is dropped; no line has more texts, no text more forms.
    void push_back(const Value& value) {
        if (count_ < N) {
            values_[count_++] = value;
        }
    }
    size_t size() const { return count_; }
    static constexpr size_t capacity() { return N; }
    void clear() { count_ = 0; }
    Value& operator[](size_t index) { return values_[index]; }
    const Value& operator[](size_t index) const { return values_[index]; }
    Value& back() { return values_[count_ - 1]; }
    Value* begin() { return values_.data(); }
    Value* end() { return values_.data() + count_; }
    const Value* begin() const { return values_.data(); }
    const Value* end() const { return values_.data() + count_; }

  private:
    std::array<Value, N> values_{};
    size_t count_ = 0;
};

// The phone's status that a line shows: as the paint reads it afresh, or as last shown. The name
// is the paint's fresh reading or the state's, which stand until the paint ends.
struct PhoneStatus {
    LocalTime clock{};
    int32_t percent = 0; // the signal level as its texts show it
    std::u16string_view operatorName;
};

// A part of the clock as the locale formats it: the time, or the date in one of its forms.
enum class ClockPart { Time, ShortDate, LongDate };

struct ClockText {
    ClockPart part = ClockPart::Time;
    LocalTime fields{}; // the clock's fields of that part, the others 0
    PaintText text;
    int32_t characters = 0; // the text's length plus one, as the platform's formatter reports it
};

struct MeasuredText {
    FontHandle font = FontHandle::None;
    PaintText text;
    int64_t width = 0;
};

// Everything one paint needs, opened at its start and released at its end.
struct PaintRun {
    // Made member by member: a brace-initialized run would be zeroed whole first, its lists too.
    PaintRun(Platform& platformOfPaint, ItemState& stateOfPaint)
        : platform(platformOfPaint), state(stateOfPaint) {}

    Platform& platform;
    ItemState& state;
    DeviceContext context = DeviceContext::None;
    Rect client{};
    Rect text{};
    int32_t screenWidth = 0;
    int32_t s = 1;
    FontDescription baseFont{};
    FontHandle previousFont = FontHandle::None;
    // The font the paint selected last; a font is selected only where another stands.
    FontHandle selectedFont = FontHandle::None;
    FontHandle normalFont = FontHandle::None;
    // The date line's font, or the signal line's left one without the date: made where a text
    // first needs it, so that a paint that draws and measures none makes none.
    FontHandle secondFont = FontHandle::None;
    int32_t secondWeight = draw::WeightNormal;
    // What this paint redraws, and the status it reads afresh.
    Rect area{};
    FixedText<150> freshOperatorName{};
    PhoneStatus fresh{};
    int32_t rawLevel = 0; // the line monitor's signal level, 0 to 65535
    // Whether the texts of the date, the time and the signal are drawn whole within `area`; only
    // a status drawn whole counts as shown for the status timer.
    bool dateWhole = true;
    bool timeWhole = true;
    bool signalWhole = true;
    // The texts this paint has formatted and measured: a line is built for the status as shown
    // and as it stands, which share some of their texts or all.
    FixedList<ClockText, 6> clockTexts{};
    FixedList<MeasuredText, 8> measuredTexts{};

    FontHandle makeFont(int32_t weight) {
        FontDescription description = baseFont;
        description.weight = weight;
        return platform.drawing().createFont(description);
    }
    void select(FontHandle font) {
        if (font != selectedFont) {
            platform.drawing().selectFont(context, font);
            selectedFont = font;
        }
    }
    FontHandle second() {
        if (secondFont == FontHandle::None) {
            secondFont = makeFont(secondWeight);
        }
        return secondFont;
    }
    // Whether a drawing call on `rect` can touch what this paint redraws: a text is drawn clipped
    // to its rectangle, a picture and a fill cover exactly theirs.
    bool reaches(const Rect& rect) const { return rectsMeet(rect, area); }
    // A text from (left, top) clipped at `right` runs to the item's bottom.
    bool reachesText(int32_t left, int32_t top, int32_t right) const {
        return reaches(Rect{left, top, right, client.bottom});
    }
    // Draws from (left, top), clipped at `right`, where that reaches what this paint redraws.
    void drawAt(std::u16string_view content, int32_t left, int32_t top, int32_t right) {
        if (reachesText(left, top, right)) {
            platform.drawing().drawText(context, content, Rect{left, top, right, client.bottom},
                                        draw::TextLeft);
        }
    }
    void drawAt(std::u16string_view content, int32_t left, int32_t top) {
        drawAt(content, left, top, client.right);
    }
    // The text's width in the font, measured once a paint.
    int64_t textWidth(FontHandle font, std::u16string_view content) {
        for (const MeasuredText& measured : measuredTexts) {
            if (measured.font == font && measured.text.view() == content) {
                return measured.width;
            }
        }
        select(font);
        const int64_t width = platform.drawing().textExtent(context, content).width;
        measuredTexts.push_back(MeasuredText{font, PaintText(content), width});
        return width;
    }
    Rect withinClient(const Rect& rect) const {
        return Rect{std::max(rect.left, client.left), std::max(rect.top, client.top),
                    std::min(rect.right, client.right), std::min(rect.bottom, client.bottom)};
    }
    // Whether this paint redraws all of a text's place on its line: from its left edge to the end
    // of its room, one text line high.
    bool redrawsWhole(int32_t left, int32_t top, int32_t right) const {
        const Rect place =
            withinClient(Rect{left, top, right, saturate(int64_t{top} + textLineHeight(s))});
        const bool empty = place.left >= place.right || place.top >= place.bottom;
        return empty || (area.left <= place.left && area.top <= place.top &&
                         area.right >= place.right && area.bottom >= place.bottom);
    }
    // Where a signal text is shown, a paint records the level as a percentage.
    PhoneStatus shown() const {
        return PhoneStatus{state.clock, state.signalLevel, state.operatorName.view()};
    }
    void releaseSecondFont() {
        if (secondFont != FontHandle::None) {
            select(normalFont);
            platform.drawing().deleteFont(secondFont);
            secondFont = FontHandle::None;
            // A font made later may take the deleted one's handle.
            measuredTexts.clear();
        }
    }
};

} // namespace kavri::painting
