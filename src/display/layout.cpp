#include "display/layout.h"

#include "common/text.h"
#include "config/config_document.h"
#include "config/default_documents.h"
#include "display/icon_bar.h"

namespace kavri {

namespace {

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
    const int32_t iconHeight = state.iconBar->measure(state.moduleHandle, 1);
    state.itemHeight = itemHeightFor(state, iconHeight);
    if (state.oneLine != 1 && state.textMode != 1) {
        state.iconBar->modeCount = state.modeCount;
    }
    state.currentMode = parseDecimal(defaultMode.view());
    return 0;
}

std::optional<CellGeometry> itemCells(Platform& platform, const ItemState& state) {
    return cellGeometry(platform.windows().screenWidth(), state.iconBar->cellsLeft,
                        state.rightMargin, state.scale, state.modeCount);
}

int32_t invalidateModeCell(Platform& platform, ItemState& state, int32_t cell) {
    const auto cells = itemCells(platform, state);
    if (!cells) {
        return 0;
    }
    Rect rect = platform.windows().clientRect(state.itemWindow);
    rect.left = cells->cellStart(cell);
    rect.right = saturate(int64_t{rect.left} + cells->width);
    rect.top = iconRowTop(state);
    const bool highlightFillsItem = highlightCoversItem(
        state, platform.windows().screenWidth(), platform.windows().clientRect(state.itemWindow));
    platform.windows().invalidate(state.itemWindow, &rect, !highlightFillsItem);
    return 0;
}

} // namespace kavri
