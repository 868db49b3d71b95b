// Pixels the host reads back: window captures by BitBlt from the window's device context, and
// PNG files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace kavri::host {

// 32-bit pixels 0x00RRGGBB, top-down rows.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> values;
};

// The client area as it is on the screen; nullopt for an empty or missing window.
std::optional<Pixels> captureClient(HWND window);
bool savePng(const Pixels& pixels, const std::wstring& path);

} // namespace kavri::host
