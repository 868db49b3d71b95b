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

    // Handles and owned objects
    InstanceHandle moduleHandle = InstanceHandle::None;
    FixedText<260> moduleFolder;
    // 1 when the library's path did not fit its 260-unit buffer: the folder is then unknown.
    int32_t libraryPathTooLong = 0;
    WindowHandle itemWindow = WindowHandle::None;
    std::unique_ptr<IconBar> iconBar;
    std::unique_ptr<LineMonitor> lineMonitor;
    WindowHandle foundWindow = WindowHandle::None;

    // Display settings
    int32_t textMode = 0;
    int32_t showDate = 0;
    int32_t showSignal = 0;
    int32_t oneLine = 0;
    int32_t rightMargin = 0;
    int32_t showSettingsIcon = 0;
    int32_t settingsColumnWidth = 0;

    // Screen metrics
    int32_t dpiX = 0;
    int32_t dpiY = 0;
    int32_t scale = 0;

    // Layout and mode
    int32_t currentMode = 0;
    int32_t modeCount = 0;
    int32_t itemHeight = 0;
    int32_t firstRefresh = 0;

    // Texts
    FixedText<260> modeLabel;
    FixedText<260> tooManyModesText;
    FixedText<150> operatorName;

    // Phone status and time
    int32_t signalLevel = 0;
    // The date part and the time part each as the last paint that drew them whole showed them.
    LocalTime clock;

    // Selection, tap and navigation state
    int32_t selected = 0;
    int32_t skipNextWatermark = 0;
    int32_t pickTimerTicked = 0;
    int32_t pickedByNavigation = 0;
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
