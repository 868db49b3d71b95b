// Finding a window by title and starting the companion program and the control panel.
#pragma once

#include "item/item_state.h"
#include "platform/platform.h"

#include <string_view>

namespace kavri {

namespace programs {
constexpr std::u16string_view companion = u"\\KavriTools.exe";
constexpr std::u16string_view controlPanel = u"\\Windows\\ctlpnl.exe";
constexpr std::u16string_view controlPanelCommand = u"cplmain.cpl,16,1";
constexpr std::u16string_view lockCommand = u"Lock";
constexpr std::u16string_view toolsCommand = u"Tools";
} // namespace programs

WindowHandle findWindowByTitle(Platform& platform, ItemState& state, std::u16string_view title);
void launchCompanion(Platform& platform, const ItemState& state, std::u16string_view commandLine);
void launchControlPanel(Platform& platform);
// "SetMode %d" with the mode in decimal.
std::u16string setModeCommand(int32_t mode);
// Sends the current mode with "SetMode %d" only when it is one of the modes shown, 1 to the mode
// count: a stored mode outside them (0, or 8 with five modes) is never sent back to be stored.
void launchCurrentMode(Platform& platform, const ItemState& state);

} // namespace kavri
