// What passes between the item and the Today screen: the item record, the messages and their
// numbers, the colour indices, the watermark request and the item's registry entry.
#pragma once

#include "platform/handles.h"
#include "platform/records.h"

#include <cstdint>
#include <string_view>

namespace kavri {

// The Today screen's record of one item; the item reads fEnabled and hinstDLL and writes cyp.
struct TodayListItem {
    char16_t szName[32] = {};
    uint32_t cyp = 0;
    int32_t fEnabled = 0;
    InstanceHandle hinstDLL = InstanceHandle::None;
};

struct TodayDrawWatermarkInfo {
    DeviceContext hdc = DeviceContext::None;
    Rect rc;
    WindowHandle hwnd = WindowHandle::None;
};

namespace today {

constexpr uint32_t ClearCache = 0x4F2;
constexpr uint32_t QueryRefreshCache = 0x4F3;
constexpr uint32_t ReceivedSelection = 0x4F4;
constexpr uint32_t LostSelection = 0x4F5;
constexpr uint32_t UserNavigation = 0x4F6;
constexpr uint32_t Action = 0x4F7;

constexpr uint32_t GetColor = 0x464;
constexpr uint32_t DrawWatermark = 0x465;

constexpr uintptr_t ColorText = 0x10000004;
constexpr uintptr_t ColorHighlight = 0x10000022;
constexpr uintptr_t ColorHighlightedText = 0x10000023;

constexpr uint32_t RefreshMessage = 1576;

constexpr std::u16string_view itemClass = u"KavriToday";
constexpr std::u16string_view itemTitle = u"KavriToday";
constexpr std::u16string_view trayTitle = u"KavriTray";
constexpr std::u16string_view itemRegistryKey = u"\\Software\\Microsoft\\Today\\Items\\KavriToday";
constexpr std::u16string_view selectabilityValue = u"Selectability";

constexpr uint32_t EntryOrdinal = 240;
constexpr uint32_t OptionsOrdinal = 241;
constexpr int32_t OptionsDialogResource = 500;

constexpr uint32_t ReasonDetach = 0;
constexpr uint32_t ReasonAttach = 1;

} // namespace today

} // namespace kavri
