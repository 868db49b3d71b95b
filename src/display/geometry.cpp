#include "display/geometry.h"

#include "display/icon_bar.h"

#include <algorithm>
#include <limits>

namespace kavri {

int32_t saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t firstTextLeft(const ItemState& state) {
    return settingsIconShown(state) ? textColumnEdge(state) : 0;
}

int32_t halfScreen(int32_t screenWidth) {
    return screenWidth / 2;
}

int32_t rightAlignedLeft(int32_t screenWidth, int64_t characters, int32_t rightMargin,
                         int32_t scale) {
    return saturate(int64_t{screenWidth} - (6 * characters + rightMargin) * scale);
}

int32_t timeEdge(const ItemState& state, int32_t screenWidth, int64_t timeLength) {
    return rightAlignedLeft(screenWidth, timeLength, state.rightMargin, state.scale);
}

int32_t textLinesShown(const ItemState& state) {
    return (state.showDate == 1 ? 1 : 0) + (state.showSignal == 1 ? 1 : 0);
}

int32_t itemHeightFor(const ItemState& state, int32_t iconHeight) {
    const int32_t s = state.scale;
    const int32_t lines = textLinesShown(state);
    if (state.oneLine == 1) {
        return 20 * s;
    }
    if (state.textMode == 1) {
        constexpr int32_t textHeights[] = {20, 36, 52};
        return textHeights[lines] * s;
    }
    constexpr int32_t iconExtras[] = {0, 20, 38};
    return saturate(int64_t{iconHeight} + iconExtras[lines] * s);
}

int32_t rowStep(const ItemState& state) {
    return state.textMode == 1 ? textLineHeight(state.scale) : 19 * state.scale;
}

int32_t modeAreaTop(const ItemState& state) {
    constexpr int32_t tops[] = {0, 16, 35};
    return tops[textLinesShown(state)] * state.scale;
}

int32_t iconRowTop(const ItemState& state) {
    constexpr int32_t tops[] = {0, 19, 36};
    return tops[textLinesShown(state)] * state.scale;
}

int32_t modeTextTop(const ItemState& state) {
    constexpr int32_t tops[] = {3, 19, 35};
    return tops[textLinesShown(state)] * state.scale;
}

Rect modeArea(const ItemState& state, Rect client) {
    client.top = modeAreaTop(state);
    return client;
}

Rect modeTextArea(const ItemState& state, Rect client) {
    client = modeArea(state, client);
    client.left = textColumnEdge(state);
    return client;
}

bool onSettingsColumn(const ItemState& state, int32_t x) {
    const auto settingsEdge = static_cast<uint32_t>(state.iconBar->cellsLeft * state.scale);
    return settingsIconShown(state) && static_cast<uint32_t>(x) <= settingsEdge;
}

bool onDateRow(const ItemState& state, int32_t y) {
    return state.showDate == 1 && y < 20 * state.scale;
}

int32_t oneLineSignalLeft(int32_t screenWidth, int32_t scale) {
    return halfScreen(screenWidth) - 30 * scale;
}

Rect modeNameArea(const ItemState& state, Rect client, int32_t screenWidth) {
    client.left = textColumnEdge(state);
    client.right = oneLineSignalLeft(screenWidth, state.scale);
    return client;
}

OneLineLefts oneLineLefts(const ItemState& state, int32_t screenWidth, int64_t timeCharacters,
                          int64_t dateCharacters) {
    const int32_t s = state.scale;
    const int64_t both = timeCharacters + dateCharacters;
    return OneLineLefts{
        oneLineSignalLeft(screenWidth, s),
        saturate(int64_t{screenWidth} - (6 * both + int64_t{state.rightMargin} + 5) * s),
        rightAlignedLeft(screenWidth, timeCharacters, state.rightMargin, s)};
}

bool longDateFits(const ItemState& state, int32_t screenWidth, int32_t textLeft,
                  int64_t longDateLength, int64_t timeLength) {
    const int64_t needed =
        (6 * (longDateLength + timeLength) + state.rightMargin) * state.scale + textLeft;
    return needed < screenWidth;
}

Rect highlightRect(const ItemState& state, int32_t screenWidth) {
    const int32_t s = state.scale;
    const int32_t itemHeight = state.oneLine == 1 ? 20 : state.itemHeight;
    if (settingsIconShown(state)) {
        return Rect{0, 0, 20 * s, saturate(int64_t{state.iconBar->cellsLeft} * s)};
    }
    return Rect{0, 0, saturate(int64_t{screenWidth} * s), saturate(int64_t{itemHeight} * s)};
}

bool highlightCoversItem(const ItemState& state, int32_t screenWidth, const Rect& client) {
    if (state.selected != 1 || settingsIconShown(state)) {
        return false;
    }
    const Rect fill = highlightRect(state, screenWidth);
    return fill.left <= client.left && fill.top <= client.top && fill.right >= client.right &&
           fill.bottom >= client.bottom;
}

int32_t CellGeometry::cellAt(int32_t x) const {
    for (int32_t cell = 1; cell <= count; ++cell) {
        if (x >= cellStart(cell - 1) && x <= cellStart(cell)) {
            return cell;
        }
    }
    return 0;
}

std::optional<CellGeometry> cellGeometry(int32_t screenWidth, int32_t cellsLeft,
                                         int32_t rightMargin, int32_t scale, int32_t count) {
    const int64_t available = int64_t{screenWidth} - (int64_t{cellsLeft} + rightMargin) * scale;
    if (count <= 0 || available < count) {
        return std::nullopt;
    }
    return CellGeometry{saturate(int64_t{cellsLeft} * scale), saturate(available / count), count};
}

std::optional<CellGeometry> modeCells(const ItemState& state, int32_t screenWidth) {
    return cellGeometry(screenWidth, state.iconBar->cellsLeft, state.rightMargin, state.scale,
                        state.modeCount);
}

std::optional<CellGeometry> iconRowCells(const ItemState& state, int32_t screenWidth,
                                         int32_t iconWidth) {
    const auto cells = modeCells(state, screenWidth);
    if (!cells || cells->width < iconWidth) {
        return std::nullopt;
    }
    return cells;
}

Rect modeCellRect(const ItemState& state, Rect client, const CellGeometry& cells, int32_t index) {
    client.left = cells.cellStart(index);
    client.right = saturate(int64_t{client.left} + cells.width);
    client.top = iconRowTop(state);
    return client;
}

Rect tooManyModesArea(const ItemState& state, Rect client, int64_t textWidth) {
    client.top = iconRowTop(state);
    const int32_t cellsLeft = saturate(int64_t{state.iconBar->cellsLeft} * state.scale);
    if ((int64_t{client.left} + client.right - textWidth) / 2 < cellsLeft) {
        client.left = std::min(cellsLeft, client.right);
    }
    return client;
}

namespace {

// One line: a new day or a time of another length moves the short date, whose left edge (less
// the blank column before it, where the signal's clip ends) starts the repaint; the old and the
// new date are both covered.
int32_t oneLineDateRepaintLeft(const ItemState& state, int32_t screenWidth,
                               const StatusChanges& changes) {
    const auto shown =
        oneLineLefts(state, screenWidth, changes.shownTimeLength, changes.shownDateLength);
    const auto next = oneLineLefts(state, screenWidth, changes.timeLength, changes.dateLength);
    return saturate(
        std::min({int64_t{halfScreen(screenWidth)}, int64_t{shown.date} - textGap(state.scale),
                  int64_t{next.date} - textGap(state.scale)}));
}

} // namespace

bool oneLineDateMoves(const ItemState& state, const StatusChanges& changes) {
    return !changes.signalChanged && state.showDate == 1 && state.showSignal != 1 &&
           (changes.dateChanged || changes.timeLengthChanged());
}

// A moved date also moves the end of the signal's room, and a signal text too wide for its room
// stands further left (into the mode name's room): with the signal shown such a change repaints the
// whole line.
std::optional<Rect> oneLineStatusRect(const ItemState& state, Rect client, int32_t screenWidth,
                                      const StatusChanges& changes) {
    if (changes.signalChanged) {
        client.left = firstTextLeft(state);
    } else if (state.showDate == 1) {
        if (oneLineDateMoves(state, changes)) {
            client.left = oneLineDateRepaintLeft(state, screenWidth, changes);
        } else if (!changes.dateChanged && !changes.timeLengthChanged()) {
            client.left = timeEdge(state, screenWidth, changes.timeLength);
        } else {
            client.left = firstTextLeft(state); // the signal's room moves with the date
        }
    } else {
        return std::nullopt;
    }
    return client;
}

// Two lines: a time of another length moves the time and with it the clip, and perhaps the
// form, of the date before it, so the whole date row is repainted.
Rect twoLineStatusRect(const ItemState& state, Rect client, int32_t screenWidth, int32_t iconHeight,
                       const StatusChanges& changes) {
    if (state.textMode == 1) {
        // The mode line's top: the text rows' descenders reach below 20 x s above the bottom.
        client.bottom = modeTextTop(state);
    } else {
        client.bottom = client.bottom - iconHeight + 1;
    }
    if (state.showSignal == 1 && !changes.signalChanged) {
        client.bottom -= rowStep(state);
    }
    if (state.showDate == 1) {
        const bool wholeRow =
            changes.dateChanged || changes.signalChanged || changes.timeLengthChanged();
        // A whole row starts where a line's first text may start, without the settings icon left
        // of the text column (right-aligned texts at large margins, with long labels, on narrow
        // screens at 192 dpi).
        client.left =
            wholeRow ? firstTextLeft(state) : timeEdge(state, screenWidth, changes.timeLength);
    }
    return client;
}

} // namespace kavri
