// What passes between the item and the Today screen: the item record, the messages and their
// numbers, the colour indices, the watermark request and the item's registry entry.
#pragma once

#include "platform/handles.h"
#include "platform/records.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <type_traits>

namespace kavri {

// The kinds of item the Today screen knows; this library is a custom item.
enum class TodayItemType : uint32_t {
    OwnerInfo = 0,
    Appointments = 1,
    Mail = 2,
    Tasks = 3,
    Custom = 4,
};

// The Today screen's record of one item, in the platform's field order. Instance, Window and
// Bytes are the handle and pointer types, so that one declaration gives the layout for 32-bit
// and for 64-bit pointers. Later Today screens append dwSelectability; a host allocates room for
// it, and the item never touches it, since older hosts do not. The item reads fEnabled and
// hinstDLL and writes cyp.
template <typename Instance, typename Window, typename Bytes> struct BasicTodayListItem {
    char16_t szName[32] = {};
    TodayItemType tlit = TodayItemType::OwnerInfo;
    uint32_t dwOrder = 0;
    uint32_t cyp = 0;
    int32_t fEnabled = 0;
    int32_t fOptions = 0;
    uint32_t grfFlags = 0;
    char16_t szDLLPath[260] = {};
    Instance hinstDLL{};
    Window hwndCustom{};
    int32_t fSizeOnDraw = 0;
    Bytes prgbCachedData{};
    uint32_t cbCachedData = 0;
    uint32_t dwSelectability = 0;
};

using TodayListItem = BasicTodayListItem<InstanceHandle, WindowHandle, uint8_t*>;

template <typename Context, typename Window> struct BasicTodayDrawWatermarkInfo {
    Context hdc{};
    Rect rc;
    Window hwnd{};
};

using TodayDrawWatermarkInfo = BasicTodayDrawWatermarkInfo<DeviceContext, WindowHandle>;

// The options dialog procedure (export 241) as the platform declares a dialog procedure: its
// message parameters and its result are as wide as a pointer on every target.
using OptionsDialogProcedure = intptr_t(WindowHandle dialog, uint32_t message, uintptr_t wParam,
                                        intptr_t lParam);

// The record as the Today screen fills it for a custom item before calling export 240; the
// name and the path are cut to their capacities.
inline TodayListItem customItemRecord(std::u16string_view name, std::u16string_view libraryPath,
                                      uint32_t order, InstanceHandle instance, bool enabled) {
    TodayListItem record;
    name.copy(record.szName, std::size(record.szName) - 1);
    libraryPath.copy(record.szDLLPath, std::size(record.szDLLPath) - 1);
    record.tlit = TodayItemType::Custom;
    record.dwOrder = order;
    record.hinstDLL = instance;
    record.fEnabled = enabled ? 1 : 0;
    return record;
}

namespace contract_layout {

// The records as a target with pointers of Word's width lays them out.
template <typename Word> using ListItem = BasicTodayListItem<Word, Word, Word>;
template <typename Word> using Watermark = BasicTodayDrawWatermarkInfo<Word, Word>;

// The record without dwSelectability, as the first Today screens allocate it.
template <typename Word> constexpr size_t firstListItemSize() {
    return (offsetof(ListItem<Word>, cbCachedData) + 4 + alignof(Word) - 1) / alignof(Word) *
           alignof(Word);
}

static_assert(offsetof(ListItem<uint32_t>, tlit) == 64);
static_assert(offsetof(ListItem<uint32_t>, dwOrder) == 68);
static_assert(offsetof(ListItem<uint32_t>, cyp) == 72);
static_assert(offsetof(ListItem<uint32_t>, fEnabled) == 76);
static_assert(offsetof(ListItem<uint32_t>, fOptions) == 80);
static_assert(offsetof(ListItem<uint32_t>, grfFlags) == 84);
static_assert(offsetof(ListItem<uint32_t>, szDLLPath) == 88);
static_assert(offsetof(ListItem<uint32_t>, hinstDLL) == 608);
static_assert(offsetof(ListItem<uint32_t>, hwndCustom) == 612);
static_assert(offsetof(ListItem<uint32_t>, fSizeOnDraw) == 616);
static_assert(offsetof(ListItem<uint32_t>, prgbCachedData) == 620);
static_assert(offsetof(ListItem<uint32_t>, cbCachedData) == 624);
static_assert(offsetof(ListItem<uint32_t>, dwSelectability) == 628);
static_assert(firstListItemSize<uint32_t>() == 628);
static_assert(sizeof(ListItem<uint32_t>) == 632);

static_assert(offsetof(ListItem<uint64_t>, cyp) == 72);
static_assert(offsetof(ListItem<uint64_t>, fEnabled) == 76);
static_assert(offsetof(ListItem<uint64_t>, szDLLPath) == 88);
static_assert(offsetof(ListItem<uint64_t>, hinstDLL) == 608);
static_assert(offsetof(ListItem<uint64_t>, hwndCustom) == 616);
static_assert(offsetof(ListItem<uint64_t>, fSizeOnDraw) == 624);
static_assert(offsetof(ListItem<uint64_t>, prgbCachedData) == 632);
static_assert(offsetof(ListItem<uint64_t>, cbCachedData) == 640);
static_assert(offsetof(ListItem<uint64_t>, dwSelectability) == 644);
static_assert(firstListItemSize<uint64_t>() == 648);
static_assert(sizeof(ListItem<uint64_t>) == 648);

static_assert(offsetof(Watermark<uint32_t>, rc) == 4);
static_assert(offsetof(Watermark<uint32_t>, hwnd) == 20);
static_assert(sizeof(Watermark<uint32_t>) == 24);
static_assert(offsetof(Watermark<uint64_t>, rc) == 8);
static_assert(offsetof(Watermark<uint64_t>, hwnd) == 24);
static_assert(sizeof(Watermark<uint64_t>) == 32);

// This build's records are the layout of its own pointer width.
using Word = std::conditional_t<sizeof(void*) == 8, uint64_t, uint32_t>;
static_assert(sizeof(TodayListItem) == sizeof(ListItem<Word>));
static_assert(offsetof(TodayListItem, hinstDLL) == offsetof(ListItem<Word>, hinstDLL));
static_assert(offsetof(TodayListItem, prgbCachedData) == offsetof(ListItem<Word>, prgbCachedData));
static_assert(offsetof(TodayListItem, dwSelectability) ==
              offsetof(ListItem<Word>, dwSelectability));
static_assert(sizeof(TodayDrawWatermarkInfo) == sizeof(Watermark<Word>));
static_assert(offsetof(TodayDrawWatermarkInfo, hwnd) == offsetof(Watermark<Word>, hwnd));
static_assert(sizeof(uintptr_t) == sizeof(void*) && sizeof(intptr_t) == sizeof(void*));

} // namespace contract_layout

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
// Where the library is installed on the phone, unless a scenario names another place.
constexpr std::u16string_view defaultModulePath = u"\\Program Files\\Kavri\\KavriToday.dll";
constexpr std::u16string_view itemRegistryKey = u"\\Software\\Microsoft\\Today\\Items\\KavriToday";
constexpr std::u16string_view selectabilityValue = u"Selectability";

constexpr uint32_t EntryOrdinal = 240;
constexpr uint32_t OptionsOrdinal = 241;
constexpr int32_t OptionsDialogResource = 500;

constexpr uint32_t ReasonDetach = 0;
constexpr uint32_t ReasonAttach = 1;

} // namespace today

} // namespace kavri
