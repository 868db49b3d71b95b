// The texts of a line: each in its forms and at its place, its room given from the right, and
// the line as a paint draws it. A status text is drawn whole or not at all, a name is cut, and a
// text that a paint redraws only in part keeps the value it shows.
#pragma once

#include "display/geometry.h"
#include "display/paint_run.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace kavri::painting {

// One text of a line at the place the design gives it. A status text (date, time, signal) is
// drawn whole or not at all, in the first of its forms that fits its room; a signal text that
// does not fit may move left to end at its room's end, into the room of the name before it. A
// name (the mode's, the operator's) is cut at the end of its room. A text's forms are views of
// texts that stand until the paint ends; a text composed for the line alone (the signal's label
// and level) is kept with it as its only form.
using TextForms = FixedList<std::u16string_view, 2>; // the long and the short date at most

struct LineText {
    TextForms forms;
    PaintText composed; // the only form where `forms` is empty
    int32_t left = 0;
    FontHandle font = FontHandle::None;
    bool status = false;
    bool* whole = nullptr; // the timer's "drawn whole" flag that the text feeds, if any
    bool mayMoveLeft = false;
    int32_t limit = std::numeric_limits<int32_t>::max(); // a right edge of its own
    int32_t chosen = -1;                                 // the form drawn; -1: it gives way
    int32_t right = 0;                                   // the end of its room
    // Its forms are made only where a paint needs them: where it may be drawn, and where it is
    // not the leftmost of its line, whose next text's room ends at its form.
    bool deferred = false;

    size_t formCount() const { return forms.size() == 0 ? 1 : forms.size(); }
    std::u16string_view form(size_t index) const {
        return forms.size() == 0 ? composed.view() : forms[index];
    }
};

// Rooms are given from the right: each text's room ends one blank column before the nearest text
// drawn to its right, so a text that gives way leaves its room to the text on its left.
using Line = FixedList<LineText, 4>; // the mode name, the signal, the date and the time

// The line's texts in the order their rooms are given: from the right; texts that start together
// keep their order.
FixedList<LineText*, 4> fromTheRight(Line& line);
// Gives the text its room, up to the blank column before `nextLeft`.
void giveRoom(const PaintRun& run, LineText& text, int64_t nextLeft);
// Whether a deferred text's forms can matter to this paint; `leftmost`: no text of its line is
// given its room after it.
bool formsMatter(const PaintRun& run, const LineText& text, int32_t top, bool leftmost);
// Chooses the text's form in its room, and answers where the next text's room ends.
int64_t chooseForm(PaintRun& run, LineText& text, int64_t nextLeft);

// A line's placement from `top`, carried out as far as it is asked; `fill` makes the forms of a
// deferred text.
template <typename Fill> class Placement {
  public:
    Placement(PaintRun& run, Line& line, int32_t top, const Fill& fill)
        : run_(run), top_(top), fill_(fill), order_(fromTheRight(line)),
          nextLeft_(int64_t{run.client.right} + textGap(run.s)) {}
    Placement(const Placement&) = delete;
    Placement& operator=(const Placement&) = delete;

    // Places every text of a line the paint draws; a deferred one gets its forms where they can
    // matter.
    void all() {
        for (; placed_ < order_.size(); ++placed_) {
            LineText& text = *order_[placed_];
            giveRoom(run_, text, nextLeft_);
            if (!text.deferred || formsMatter(run_, text, top_, placed_ + 1 == order_.size())) {
                takeForm(text);
            }
        }
    }

    // The place of one text of a line the paint does not draw: the texts right of it are placed,
    // and its own form is chosen only where it moves left, as no other place depends on it.
    const LineText& placeOf(const LineText& wanted) {
        const auto at =
            static_cast<size_t>(std::find(order_.begin(), order_.end(), &wanted) - order_.begin());
        for (; placed_ < at; ++placed_) {
            giveRoom(run_, *order_[placed_], nextLeft_);
            takeForm(*order_[placed_]);
        }
        if (placed_ == at) {
            giveRoom(run_, *order_[at], nextLeft_);
            if (order_[at]->mayMoveLeft) {
                takeForm(*order_[at]);
                ++placed_;
            }
        }
        return wanted;
    }

  private:
    void takeForm(LineText& text) {
        if (text.deferred) {
            fill_(text);
        }
        nextLeft_ = chooseForm(run_, text, nextLeft_);
    }

    PaintRun& run_;
    const int32_t top_;
    const Fill& fill_;
    const FixedList<LineText*, 4> order_;
    size_t placed_ = 0; // texts of `order_` given their room and their form
    int64_t nextLeft_;
};

template <typename Fill> void placeLine(PaintRun& run, Line& line, int32_t top, const Fill& fill) {
    Placement(run, line, top, fill).all();
}

// Whether this paint redraws all of a text's place. A text that gives way has no place left of
// where a line's texts may start, so that a tick's whole row covers it.
bool placeRedrawn(const PaintRun& run, const LineText& text, int32_t top);

// Takes the shown value of the status that `whole` stands for into `status`; false when
// `status` held it already.
bool keepShown(const PaintRun& run, const bool* whole, PhoneStatus& status);

// The line as this paint draws it; `build` makes the line's texts for a status, and `fill` the
// forms of its deferred texts. Where the paint redraws a text only in part, at its place as shown
// or as it would stand now, that text keeps the value it showed, so that none is half old and
// half new, and its status stays unrecorded for the next status tick, which repaints it whole. A
// kept value that differs may move its neighbours, so the check repeats until no more is kept.
template <typename Build, typename Fill>
Line lineToDraw(PaintRun& run, const Build& build, const Fill& fill, int32_t top) {
    const auto placed = [&run, &build, &fill, top](const PhoneStatus& status) {
        Line line = build(status);
        placeLine(run, line, top, [&fill, &status](LineText& text) { fill(status, text); });
        return line;
    };
    Line line = placed(run.fresh);
    if (run.redrawsWhole(firstTextLeft(run.state), top, run.client.right)) {
        return line;
    }
    // The line as shown is not drawn: only the places asked of it are placed.
    const PhoneStatus shown = run.shown();
    Line shownLine = build(shown);
    const auto fillShown = [&fill, &shown](LineText& text) { fill(shown, text); };
    Placement shownPlaces(run, shownLine, top, fillShown);
    PhoneStatus status = run.fresh;
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t index = 0; index < line.size(); ++index) {
            bool* whole = line[index].whole;
            if (whole != nullptr && *whole &&
                !(placeRedrawn(run, line[index], top) &&
                  placeRedrawn(run, shownPlaces.placeOf(shownLine[index]), top))) {
                *whole = false;
                changed = keepShown(run, whole, status) || changed;
            }
        }
        if (changed) {
            line = placed(status);
        }
    }
    return line;
}

template <typename Build, typename Fill>
void drawLine(PaintRun& run, const Build& build, const Fill& fill, int32_t top) {
    for (const LineText& text : lineToDraw(run, build, fill, top)) {
        if (text.chosen >= 0 && run.reachesText(text.left, top, text.right)) {
            run.select(text.font);
            run.drawAt(text.form(static_cast<size_t>(text.chosen)), text.left, top, text.right);
        }
    }
    run.select(run.normalFont);
}

// A line without deferred texts.
template <typename Build> void drawLine(PaintRun& run, const Build& build, int32_t top) {
    drawLine(
        run, build, [](const PhoneStatus&, LineText&) {}, top);
}

inline LineText nameText(std::u16string_view name, int32_t left, FontHandle font, bool* whole) {
    return LineText{{name}, {}, left, font, false, whole};
}

inline LineText statusText(const TextForms& forms, int32_t left, FontHandle font, bool* whole) {
    return LineText{forms, {}, left, font, true, whole};
}

// A status text whose font and forms `fill` makes where the paint needs them.
inline LineText deferredText(int32_t left, bool* whole) {
    LineText text = statusText({}, left, FontHandle::None, whole);
    text.deferred = true;
    return text;
}

// The signal's text, composed for the line, which may move left where it does not fit its room.
inline LineText signalText(const PaintText& text, int32_t left, FontHandle font, bool* whole) {
    return LineText{{}, text, left, font, true, whole, true};
}

} // namespace kavri::painting
