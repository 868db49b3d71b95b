// Small bridges between the logic's own types and the Windows API: texts, handles, rectangles
// and procedures looked up by name.
#pragma once

#include "platform/handles.h"
#include "platform/records.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <windows.h>

namespace kavri::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

// A null-terminated copy for the API.
inline std::wstring wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

inline std::u16string fromWide(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

// Our handles carry the native pointer values unchanged.
template <typename Handle, typename Native> Handle toHandle(Native native) {
    return static_cast<Handle>(reinterpret_cast<uintptr_t>(native));
}

template <typename Native, typename Handle> Native toNative(Handle handle) {
    return reinterpret_cast<Native>(handleValue(handle));
}

inline RECT toNative(const Rect& rect) {
    return RECT{rect.left, rect.top, rect.right, rect.bottom};
}

inline Rect fromNative(const RECT& rect) {
    return Rect{rect.left, rect.top, rect.right, rect.bottom};
}

// GetProcAddress with the function's own type; null when the module lacks it.
template <typename Function> Function procedureAddress(HMODULE module, const char* name) {
    // The detour through void (*)() keeps the cast between function types well-defined.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace kavri::win32
