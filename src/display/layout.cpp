#include "display/layout.h"

#include "common/text.h"
#include "config/config_document.h"
#include "config/default_documents.h"
#include "display/geometry.h"
#include "display/icon_bar.h"

namespace kavri {

namespace {

// Every file matching the wildcard counts, whatever follows "KavriMode" in its name. An unknown
// module folder gives 0.
int32_t countModeDocuments(Platform& platform, const ItemState& state) {
    int32_t count = 0;
    const DataPathText wildcard = dataPathText(state, paths::modeDocumentWildcard);
    if (!wildcard.empty()) {
        platform.files().findFiles(wildcard.view(), [&count](std::u16string_view) { ++count; });
    }
    return count;
}

} // namespace

void readScreenDpi(Platform& platform, ItemState& state) {
    // A dpiX of 0 means not read yet; once it is set, later calls keep both densities.
    if (state.dpiX != 0) {
        return;
    }
    const auto density = platform.drawing().screenDensity();
    state.dpiX = density.dpiX;
    state.dpiY = density.dpiY;
}

int32_t refreshLayout(Platform& platform, ItemState& state) {
    FixedText<260> defaultMode;
    {
        ConfigDocument phone(platform.files());
        phone.load(dataPathText(state, paths::phoneDocument).view());
        phone.getValue(u"DefaultMode", defaultMode, 0);
    }
    state.modeCount = 0;
    if (defaultMode.empty()) {
        defaultMode.assign(u"3");
        state.modeCount = 4;
    } else {
        state.modeCount = countModeDocuments(platform, state);
    }
    const int32_t iconHeight = state.iconBar->measure(IconSide::Height);
    state.itemHeight = itemHeightFor(state, iconHeight);
    if (state.oneLine != 1 && state.textMode != 1) {
        state.iconBar->modeCount = state.modeCount;
    }
    state.currentMode = parseDecimal(defaultMode.view());
    return 0;
}

int32_t invalidateModeCell(Platform& platform, ItemState& state, int32_t cell) {
    const int32_t screenWidth = platform.windows().screenWidth();
    const auto cells = modeCells(state, screenWidth);
    if (!cells) {
        return 0;
    }
    const Rect client = platform.windows().clientRect(state.itemWindow);
    const Rect rect = modeCellRect(state, client, *cells, cell);
    const bool highlightFillsItem = highlightCoversItem(state, screenWidth, client);
    platform.windows().invalidate(state.itemWindow, &rect, !highlightFillsItem);
    return 0;
}

} // namespace kavri
