#include "display/line_texts.h"

#include "display/geometry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace kavri::painting {

FixedList<LineText*, 4> fromTheRight(Line& line) {
    FixedList<LineText*, 4> order;
    for (LineText& text : line) {
        order.push_back(&text);
    }
    // A stable insertion sort, with no buffer to take, of at most four.
    for (size_t sorted = 1; sorted < order.size(); ++sorted) {
        for (size_t at = sorted; at > 0 && order[at - 1]->left < order[at]->left; --at) {
            std::swap(order[at - 1], order[at]);
        }
    }
    return order;
}

void giveRoom(const PaintRun& run, LineText& text, int64_t nextLeft) {
    text.right = saturate(std::min<int64_t>(nextLeft - textGap(run.s), text.limit));
}

// A text that is not drawn and gives no room to another is placed whatever its forms: only a
// text that moves left takes its place from them.
bool formsMatter(const PaintRun& run, const LineText& text, int32_t top, bool leftmost) {
    return !leftmost || text.mayMoveLeft || run.reachesText(text.left, top, text.right);
}

// A status text takes the first of its forms that fits, moving the last form left where that is
// allowed; a name is cut at the end of its room.
int64_t chooseForm(PaintRun& run, LineText& text, int64_t nextLeft) {
    const int32_t firstLeft = firstTextLeft(run.state);
    if (!text.status) {
        if (text.left >= firstLeft && text.right > text.left) {
            text.chosen = 0;
            return text.left;
        }
        return nextLeft;
    }
    for (size_t form = 0; form < text.formCount(); ++form) {
        const int64_t width = run.textWidth(text.font, text.form(form));
        const bool last = form + 1 == text.formCount();
        const int64_t left = text.mayMoveLeft && last
                                 ? std::min<int64_t>(text.left, int64_t{text.right} - width)
                                 : int64_t{text.left};
        if (left >= firstLeft && left + width <= text.right) {
            text.left = saturate(left);
            text.chosen = static_cast<int32_t>(form);
            return text.left;
        }
    }
    return nextLeft;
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
