#include "pixels.h"

#include "services/wic_pictures.h"

#include <span>

namespace kavri::host {

namespace {

constexpr uint32_t colourBits = 0x00FFFFFF;

// Copies `width` x `height` pixels from `source` into a fresh top-down DIB and reads them out.
std::optional<Pixels> copyFrom(HDC source, int width, int height) {
    const BITMAPINFO info = win32::topDownInfo(width, height);
    void* bits = nullptr;
    const HBITMAP target = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (target == nullptr) {
        return std::nullopt;
    }
    const HDC memory = CreateCompatibleDC(source);
    const HGDIOBJ previous = SelectObject(memory, target);
    const bool copied = BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY) != 0;
    GdiFlush();
    Pixels pixels{width, height, {}};
    if (copied) {
        const auto* first = static_cast<const uint32_t*>(bits);
        pixels.values.assign(first, first + size_t(width) * size_t(height));
        for (uint32_t& value : pixels.values) {
            value &= colourBits;
        }
    }
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(target);
    return copied ? std::optional(std::move(pixels)) : std::nullopt;
}

bool matchesAt(const Pixels& screen, const Pixels& picture, uint32_t key, int left, int top) {
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t wanted = picture.at(x, y);
            if (wanted != key && screen.at(left + x, top + y) != wanted) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

std::optional<Pixels> captureClient(HWND window) {
    RECT client{};
    if (window == nullptr || GetClientRect(window, &client) == 0 || client.right <= 0 ||
        client.bottom <= 0) {
        return std::nullopt;
    }
    const HDC context = GetDC(window);
    auto pixels = copyFrom(context, client.right, client.bottom);
    ReleaseDC(window, context);
    return pixels;
}

std::optional<Pixels> builtInPicture(HMODULE library, int id) {
    const HRSRC resource = FindResourceW(library, MAKEINTRESOURCEW(id), L"GIF");
    const HGLOBAL loaded = resource == nullptr ? nullptr : LoadResource(library, resource);
    const void* bytes = loaded == nullptr ? nullptr : LockResource(loaded);
    if (bytes == nullptr) {
        return std::nullopt;
    }
    const HBITMAP bitmap = win32::pictureFromBytes(
        {static_cast<const uint8_t*>(bytes), SizeofResource(library, resource)});
    DIBSECTION section{};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof section, &section) == 0) {
        return std::nullopt;
    }
    const int width = section.dsBm.bmWidth;
    const int height = std::abs(section.dsBm.bmHeight);
    const auto* first = static_cast<const uint32_t*>(section.dsBm.bmBits);
    Pixels pixels{width, height, {first, first + size_t(width) * size_t(height)}};
    for (uint32_t& value : pixels.values) {
        value &= colourBits;
    }
    DeleteObject(bitmap);
    return pixels;
}

std::optional<POINT> findPicture(const Pixels& screen, const Pixels& picture, uint32_t key) {
    for (int top = 0; top + picture.height <= screen.height; ++top) {
        for (int left = 0; left + picture.width <= screen.width; ++left) {
            if (matchesAt(screen, picture, key, left, top)) {
                return POINT{left, top};
            }
        }
    }
    return std::nullopt;
}

bool savePng(const Pixels& pixels, const std::wstring& path) {
    return win32::writePng(path, pixels.width, pixels.height, pixels.values);
}

} // namespace kavri::host
