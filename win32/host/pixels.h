// Pixels the host reads back: window captures by BitBlt from the window's device context, the
// library's built-in pictures, the search of one in the other, and PNG files.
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

    uint32_t at(int x, int y) const { return values[size_t(y) * size_t(width) + size_t(x)]; }
};

// The client area as it is on the screen; nullopt for an empty or missing window.
std::optional<Pixels> captureClient(HWND window);
// A built-in picture of `library`, decoded as the item decodes it.
std::optional<Pixels> builtInPicture(HMODULE library, int id);
// The first place, row by row, where every pixel of `picture` but the key colour shows.
std::optional<POINT> findPicture(const Pixels& screen, const Pixels& picture, uint32_t key);
bool savePng(const Pixels& pixels, const std::wstring& path);

} // namespace kavri::host
