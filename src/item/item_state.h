// The one process-wide record of the item: settings, metrics, layout, mode, handles, tap state.
#pragma once

#include "common/fixed_text.h"
#include "platform/handles.h"
#include "platform/records.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kavri {

class IconBar;
class LineMonitor;

struct ItemState {
    ItemState();
    ~ItemState();
    ItemState(const ItemState&) = delete;
    ItemState& operator=(const ItemState&) = delete;

    // Each field: what it holds; who writes it.

    // Handles and owned objects
    // The library's instance handle; attach, then each entry call from the item's record.
    InstanceHandle moduleHandle = InstanceHandle::None;
    // The folder of the library file, without a trailing backslash; attach.
    FixedText<260> moduleFolder;
    // 1 when the library's path did not fit its 260-unit buffer, the folder then unknown; attach.
    int32_t libraryPathTooLong = 0;
    // The item's child window; the entry call.
    WindowHandle itemWindow = WindowHandle::None;
    // Finds, measures and draws the pictures; the entry call creates it, detach destroys it.
    std::unique_ptr<IconBar> iconBar;
    // The operator's name and the signal level; the entry call creates it, detach destroys it.
    std::unique_ptr<LineMonitor> lineMonitor;
    // The window that the last search by title found; the window search.
    WindowHandle foundWindow = WindowHandle::None;

    // Display settings, read from the phone document by the entry call
    // 1 for the mode's name as text, 0 for the icon row.
    int32_t textMode = 0;
    // 1 while the date and time are shown.
    int32_t showDate = 0;
    // 1 while the operator and the signal level are shown.
    int32_t showSignal = 0;
    // 1 for the one-line layout.
    int32_t oneLine = 0;
    // The right margin, unscaled (12 by default); also the options dialog as it opens.
    int32_t rightMargin = 0;
    // 1 while the settings icon is chosen.
    int32_t showSettingsIcon = 0;
    // 28 with the settings icon, 2 without; the icon counts as shown above 2.
    int32_t settingsColumnWidth = 0;

    // Screen metrics
    // The horizontal and vertical densities in dots per inch, 0 until read; readScreenDpi.
    int32_t dpiX = 0;
    int32_t dpiY = 0;
    // 1 below 192 dots per inch, else 2; the entry call.
    int32_t scale = 0;

    // Layout and mode, preset by the entry call
    // The mode shown as current, from 1; refreshLayout, taps and navigation steps.
    int32_t currentMode = 0;
    // How many mode documents there are (4 without a stored mode); refreshLayout.
    int32_t modeCount = 0;
    // The height asked of the Today screen; refreshLayout.
    int32_t itemHeight = 0;
    // 1 until the refresh query reports the height; the entry call, clear-cache and that query.
    int32_t firstRefresh = 0;

    // Texts; the labels are the language document's, read by the entry call
    // "Mode", before the mode's name in the text display.
    FixedText<260> modeLabel;
    // "Use smaller icons or less modes", in place of icons that do not fit their cells.
    FixedText<260> tooManyModesText;
    // The operator's name as the last paint that drew it whole showed it; the entry call, paint.
    FixedText<150> operatorName;

    // Phone status and time
    // Raw from the entry call; a paint records the percentage where the signal is shown, else raw.
    int32_t signalLevel = 0;
    // The date part and the time part each as the last paint that drew them whole showed them.
    LocalTime clock;

    // Selection, tap and navigation state: the window and timer procedures; entry ends a pick
    // 1 while the item holds the Today screen's selection.
    int32_t selected = 0;
    // 1 from the selection until the next background erase, which leaves the watermark out.
    int32_t skipNextWatermark = 0;
    // 1 once the pick timer has ticked since it was last started.
    int32_t pickTimerTicked = 0;
    // 1 while a mode picked with the navigation pad waits for the pick commit.
    int32_t pickedByNavigation = 0;
    // 1 when the pick commit is to send the picked mode.
    int32_t pickConfirmed = 0;
};

// The module folder followed by a fixed tail; empty when the folder is unknown, so that no
// document or picture is looked for at the root instead.
std::u16string dataPath(const ItemState& state, std::u16string_view tail);
// The same in a fixed buffer, for the paths every paint reads: the module folder and a tail of
// the program's own (a file name in a data folder) always fit.
using DataPathText = FixedText<320>;
DataPathText dataPathText(const ItemState& state, std::u16string_view tail);

} // namespace kavri
