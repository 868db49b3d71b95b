// The item's geometry: density and scale, columns, row tops and heights, the one-line texts, the
// date line, the highlight, the cells and the status tick's repaints, as pure functions of the
// settings, the scale, the screen width W and the texts' lengths. Nothing here asks the platform
// or writes the state. Text lengths count the characters plus one, as the formatter reports them.
#pragma once

#include "item/item_state.h"
#include "platform/records.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace kavri {

// --- Density and scale

constexpr int32_t largeDensity = 192;

// From 192 dots per inch every length doubles and the large pictures are drawn.
constexpr bool isLargeDensity(int32_t dpiX) {
    return dpiX >= largeDensity;
}

constexpr int32_t scaleForDensity(int32_t dpiX) {
    return isLargeDensity(dpiX) ? 2 : 1;
}

// Results wider than 32 bits (a margin read from a document can be anything) saturate.
int32_t saturate(int64_t value);

// Whether two rectangles share a pixel; an empty one meets nothing.
constexpr bool rectsMeet(const Rect& a, const Rect& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// --- Columns

// The settings icon counts as shown while its column is wider than 2.
inline bool settingsIconShown(const ItemState& state) {
    return static_cast<uint32_t>(state.settingsColumnWidth) > 2;
}
// Where texts that start at the left begin: the settings column's width, scaled.
inline int32_t textColumnEdge(const ItemState& state) {
    return state.settingsColumnWidth * state.scale;
}
// Where the texts of a line may start: right of the settings column while its picture is shown,
// else anywhere in the item, also left of the text column.
int32_t firstTextLeft(const ItemState& state);
// Half the screen: in the one-line layout a tap from here on opens the control panel.
int32_t halfScreen(int32_t screenWidth);
// Left edge of a right-aligned text estimated at 6 pixels per character.
int32_t rightAlignedLeft(int32_t screenWidth, int64_t characters, int32_t rightMargin,
                         int32_t scale);
// The time's left edge, W - (6 x time length + M) x s, where a new minute's repaint starts.
int32_t timeEdge(const ItemState& state, int32_t screenWidth, int64_t timeLength);

// The blank column, scaled, kept between two texts of one line.
constexpr int32_t textGap(int32_t scale) {
    return scale;
}

// --- Rows and heights

// How many of the two text lines (date, signal) are shown.
int32_t textLinesShown(const ItemState& state);
// The height asked of the Today screen, with the icon layout's measured icon height.
int32_t itemHeightFor(const ItemState& state, int32_t iconHeight);
// Top of the first text line: 2 x s.
constexpr int32_t firstLineTop(int32_t scale) {
    return 2 * scale;
}
// A text line's height, 16 x s, which is also the step from the date line to the signal line.
constexpr int32_t textLineHeight(int32_t scale) {
    return 16 * scale;
}
// The row step: the signal row's height in the two-line layouts, a text line with text display,
// 19 x s with the icon row.
int32_t rowStep(const ItemState& state);
// Top of the mode area as taps and keys see it: 0, 16 or 35, scaled.
int32_t modeAreaTop(const ItemState& state);
// Top of the icon row: 0, 19 or 36, scaled.
int32_t iconRowTop(const ItemState& state);
// Top of the mode line in the text layout: 3, 19 or 35, scaled.
int32_t modeTextTop(const ItemState& state);

// The mode area of the two-line layouts: the client below the mode-area top.
Rect modeArea(const ItemState& state, Rect client);
// The text display's mode area: the mode area from the text column edge on.
Rect modeTextArea(const ItemState& state, Rect client);

// Where taps fall: on the settings column (up to the cells' left edge, while its picture is
// shown), and on the date row of the two-line layouts (the top 20 x s, while the date is shown).
bool onSettingsColumn(const ItemState& state, int32_t x);
bool onDateRow(const ItemState& state, int32_t y);

// --- The one-line layout

// Where the one-line signal text starts, and so where the mode-name area ends: W / 2 - 30 x s.
int32_t oneLineSignalLeft(int32_t screenWidth, int32_t scale);
// The mode name's area, which a pick repaints: from the text column edge to the signal's place,
// over the client's height.
Rect modeNameArea(const ItemState& state, Rect client, int32_t screenWidth);

// Left edges of the one-line layout's texts; the mode-name area ends where the signal starts.
struct OneLineLefts {
    int32_t signal = 0;
    int32_t date = 0;
    int32_t time = 0;
};
OneLineLefts oneLineLefts(const ItemState& state, int32_t screenWidth, int64_t timeCharacters,
                          int64_t dateCharacters);

// --- The date line of the two-line layouts

// Whether the long date may stand on the date line from `textLeft` by the estimate,
// (6 x long date length + 6 x time length + M) x s + x0 below W; else the short date replaces it.
bool longDateFits(const ItemState& state, int32_t screenWidth, int32_t textLeft,
                  int64_t longDateLength, int64_t timeLength);

// --- The highlight

// The highlight's fill while the item is selected: the settings icon's corner, 20 x s wide and
// cells left x s high, or without the icon W x s wide and 20 x s (one line) or the item's height
// x s high, past the item's edges where the window clips it.
Rect highlightRect(const ItemState& state, int32_t screenWidth);
// While selected, the highlight alone covers every pixel of the client area, so that nothing
// under it needs the watermark.
bool highlightCoversItem(const ItemState& state, int32_t screenWidth, const Rect& client);

// --- The cells

struct CellGeometry {
    int32_t left = 0;  // cells left, scaled
    int32_t width = 0; // width of one cell, at least 1
    int32_t count = 0;
    int32_t cellStart(int32_t index) const {
        return saturate(int64_t{left} + int64_t{index} * width);
    }
    // The cell (from 1) whose span, both ends included, holds x: the lower one on a shared edge;
    // 0 for none.
    int32_t cellAt(int32_t x) const;
};

// The cells over the row between the settings column and the right margin; nullopt when there
// is no cell or no room for one, so that nothing divides by zero or by a negative width.
std::optional<CellGeometry> cellGeometry(int32_t screenWidth, int32_t cellsLeft,
                                         int32_t rightMargin, int32_t scale, int32_t count);
// The item's mode cells: one per mode, from the icon bar's cells left.
std::optional<CellGeometry> modeCells(const ItemState& state, int32_t screenWidth);
// The mode cells where icons `iconWidth` wide fit them; nullopt where the too-many-modes text
// stands instead.
std::optional<CellGeometry> iconRowCells(const ItemState& state, int32_t screenWidth,
                                         int32_t iconWidth);
// What the single-cell invalidation marks: cell `index` (from 0) from the icon row top to the
// client's bottom.
Rect modeCellRect(const ItemState& state, Rect client, const CellGeometry& cells, int32_t index);
// Where the too-many-modes text is centred: the client below the icon row top; a text too wide to
// pass the settings column so is centred right of it and clipped there, clear of the settings
// picture.
Rect tooManyModesArea(const ItemState& state, Rect client, int64_t textWidth);

// --- The status tick's repaints

// What a status tick finds changed since the paint that showed the status: the lengths of the
// time and of the short date as shown and as they stand now (the short date's only where the
// one-line date moves).
struct StatusChanges {
    bool dateChanged = false;
    bool signalChanged = false;
    int64_t shownTimeLength = 0;
    int64_t timeLength = 0;
    int64_t shownDateLength = 0;
    int64_t dateLength = 0;
    bool timeLengthChanged() const { return shownTimeLength != timeLength; }
};

// Whether the change moves the one-line short date with the signal hidden: a new day or a time of
// another length, while the date is shown. Only then does the repaint ask the date's lengths.
bool oneLineDateMoves(const ItemState& state, const StatusChanges& changes);
// What of the client a status tick repaints in the one-line layout; nullopt when nothing
// shown changed.
std::optional<Rect> oneLineStatusRect(const ItemState& state, Rect client, int32_t screenWidth,
                                      const StatusChanges& changes);
// The same in the two-line layouts, above the mode area (`iconHeight` with the icon row).
Rect twoLineStatusRect(const ItemState& state, Rect client, int32_t screenWidth, int32_t iconHeight,
                       const StatusChanges& changes);

} // namespace kavri
