#include "display/line_texts.h"

#include "display/geometry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace kavri::painting {

namespace {

// Chooses the form of a status text, moving the last form left where that is allowed.
void chooseForm(PaintRun& run, LineText& text) {
    const int32_t firstLeft = firstTextLeft(run.state);
    for (size_t form = 0; form < text.formCount(); ++form) {
        const int64_t width = run.textWidth(text.font, text.form(form));
        const bool last = form + 1 == text.formCount();
        const int64_t left = text.mayMoveLeft && last
                                 ? std::min<int64_t>(text.left, int64_t{text.right} - width)
                                 : int64_t{text.left};
        if (left >= firstLeft && left + width <= text.right) {
            text.left = saturate(left);
            text.chosen = static_cast<int32_t>(form);
            return;
        }
    }
}

} // namespace

void placeLine(PaintRun& run, Line& line) {
    FixedList<LineText*, 4> fromTheRight;
    for (LineText& text : line) {
        fromTheRight.push_back(&text);
    }
    // From the right; texts that start together keep their order (a stable insertion sort, with
    // no buffer to take, of at most four).
    for (size_t sorted = 1; sorted < fromTheRight.size(); ++sorted) {
        for (size_t at = sorted; at > 0 && fromTheRight[at - 1]->left < fromTheRight[at]->left;
             --at) {
            std::swap(fromTheRight[at - 1], fromTheRight[at]);
        }
    }
    int64_t nextLeft = int64_t{run.client.right} + textGap(run.s);
    for (LineText* text : fromTheRight) {
        text->right = saturate(std::min<int64_t>(nextLeft - textGap(run.s), text->limit));
        if (text->status) {
            chooseForm(run, *text);
        } else if (text->left >= firstTextLeft(run.state) && text->right > text->left) {
            text->chosen = 0;
        }
        if (text->chosen >= 0) {
            nextLeft = text->left;
        }
    }
}

bool placeRedrawn(const PaintRun& run, const LineText& text, int32_t top) {
    return run.redrawsWhole(std::max(text.left, firstTextLeft(run.state)), top, text.right);
}

bool keepShown(const PaintRun& run, const bool* whole, PhoneStatus& status) {
    const PhoneStatus shown = run.shown();
    const PhoneStatus before = status;
    if (whole == &run.dateWhole) {
        status.clock.year = shown.clock.year;
        status.clock.month = shown.clock.month;
        status.clock.dayOfWeek = shown.clock.dayOfWeek;
        status.clock.day = shown.clock.day;
    } else if (whole == &run.timeWhole) {
        status.clock.hour = shown.clock.hour;
        status.clock.minute = shown.clock.minute;
        status.clock.second = shown.clock.second;
        status.clock.milliseconds = shown.clock.milliseconds;
    } else {
        status.percent = shown.percent;
        status.operatorName = shown.operatorName;
    }
    return !(status.clock == before.clock && status.percent == before.percent &&
             status.operatorName == before.operatorName);
}

} // namespace kavri::painting
