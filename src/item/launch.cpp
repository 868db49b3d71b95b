/*
 * Finds top-level windows by title and starts the companion program or the control panel. A mode
 * travels as command text: launchCurrentMode checks its range, setModeCommand words it and
 * launchCompanion passes it to the program in the module folder.
 */
#include "item/launch.h"

#include "common/text.h"

#include <algorithm>
#include <array>

namespace kavri {

namespace {

// Text beyond the fixed buffer is cut, so long titles are compared by their leading part, on both
// sides alike.
FixedText<260> lowerCased(std::u16string_view text) {
    FixedText<260> buffer(text);
    std::u16string lowered(buffer.view());
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), lowerCase);
    return FixedText<260>(lowered);
}

} // namespace

// Ignores case and takes the first match: returning false from the callback ends the enumeration.
// The result is also left in foundWindow, which is reset first so that a failed search yields None
// and not an earlier find.
WindowHandle findWindowByTitle(Platform& platform, ItemState& state, std::u16string_view title) {
    state.foundWindow = WindowHandle::None;
    platform.windows().enumerateTopLevel([&](WindowHandle window) {
        std::array<char16_t, 260> titleBuffer{};
        const size_t length = platform.windows().windowText(window, titleBuffer);
        // The length is held to 259 so that the view stays inside the 260-unit buffer whatever
        // length is reported.
        const std::u16string_view windowTitle(titleBuffer.data(), std::min<size_t>(length, 259));
        if (lowerCased(title) == lowerCased(windowTitle).view()) {
            state.foundWindow = window;
            return false;
        }
        return true;
    });
    return state.foundWindow;
}

void launchCompanion(Platform& platform, const ItemState& state, std::u16string_view commandLine) {
    if (state.libraryPathTooLong == 1) {
        return; // the companion's folder is unknown
    }
    // The program path is formatted into a 260-character buffer, so a long folder cuts it.
    FixedText<260> program(state.moduleFolder.view());
    program.append(programs::companion);
    platform.processes().createProcess(program.view(), FixedText<260>(commandLine).view(),
                                       launch::CreateNewConsole);
}

void launchControlPanel(Platform& platform) {
    platform.processes().createProcess(programs::controlPanel, programs::controlPanelCommand, 0);
}

std::u16string setModeCommand(int32_t mode) {
    return u"SetMode " + decimalText(mode);
}

void launchCurrentMode(Platform& platform, const ItemState& state) {
    if (state.currentMode >= 1 && state.currentMode <= state.modeCount) {
        launchCompanion(platform, state, setModeCommand(state.currentMode));
    }
}

} // namespace kavri
