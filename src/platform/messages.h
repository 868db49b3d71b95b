// Window messages, styles and flags of the platform that the item uses, with the platform's
// numbers.
#pragma once

#include "platform/records.h"

#include <cstdint>

namespace kavri::msg {

constexpr uint32_t Paint = 0x000F;
constexpr uint32_t EraseBackground = 0x0014;
constexpr uint32_t SettingChange = 0x001A;
constexpr uint32_t InitDialog = 0x0110;
constexpr uint32_t Command = 0x0111;
constexpr uint32_t Timer = 0x0113;
constexpr uint32_t CtlColorButton = 0x0135;
constexpr uint32_t CtlColorDialog = 0x0136;
constexpr uint32_t CtlColorStatic = 0x0138;
constexpr uint32_t LeftButtonDown = 0x0201;
constexpr uint32_t LeftButtonUp = 0x0202;

constexpr uint32_t ButtonGetCheck = 0x00F0;
constexpr uint32_t ButtonSetCheck = 0x00F1;
constexpr uint32_t ButtonClick = 0x00F5;

constexpr uint32_t UpDownSetRange = 0x0465;
constexpr uint32_t UpDownSetPos = 0x0467;
constexpr uint32_t UpDownSetBuddy = 0x0469;
constexpr uint32_t UpDownSetBase = 0x046D;

} // namespace kavri::msg

namespace kavri::style {

constexpr uint32_t ClassRedrawOnResize = 0x0003; // CS_HREDRAW | CS_VREDRAW
constexpr uint32_t ChildVisible = 0x50000000;    // WS_CHILD | WS_VISIBLE
constexpr uint32_t SystemColourWindow =
    0x40000005; // COLOR_WINDOW as a class background on this platform

} // namespace kavri::style

namespace kavri::keys {

constexpr uintptr_t Left = 0x25;
constexpr uintptr_t Up = 0x26;
constexpr uintptr_t Right = 0x27;
constexpr uintptr_t Down = 0x28;

} // namespace kavri::keys

namespace kavri::draw {

// Text format flags of the platform's DrawText.
constexpr uint32_t TextLeft = 0x0000;
constexpr uint32_t TextCenter = 0x0001;
constexpr uint32_t TextVCenter = 0x0004;
constexpr uint32_t TextSingleLine = 0x0020;

constexpr int32_t WeightNormal = 400;
constexpr int32_t WeightBold = 700;

} // namespace kavri::draw

namespace kavri::launch {

constexpr uint32_t CreateNewConsole = 0x10;

} // namespace kavri::launch

namespace kavri {

// The x and y of a stylus message's lParam: the low and the high 16 bits, both unsigned.
constexpr Point pointFromLParam(intptr_t lParam) {
    const auto bits = static_cast<uintptr_t>(lParam);
    return Point{static_cast<int32_t>(bits & 0xFFFFu),
                 static_cast<int32_t>((bits >> 16) & 0xFFFFu)};
}

constexpr intptr_t lParamFromPoint(Point point) {
    return static_cast<intptr_t>((static_cast<uintptr_t>(point.y & 0xFFFF) << 16) |
                                 static_cast<uintptr_t>(point.x & 0xFFFF));
}

} // namespace kavri
