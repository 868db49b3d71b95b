/*
 * Reads a window's client area into plain 32-bit values and hands such values on to be written as
 * a PNG. One BitBlt goes from the window's device context into a bitmap whose memory the program
 * can read, and from there the pixels move into a vector. The GDI objects are released before the
 * capture returns, so the result owns just its numbers.
 */
#include "pixels.h"

#include "phone/wic_pictures.h"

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
    // GDI may batch its drawing, so the batch is flushed before the bitmap's memory is read
    // directly.
    GdiFlush();
    Pixels pixels{width, height, {}};
    if (copied) {
        const auto* first = static_cast<const uint32_t*>(bits);
        pixels.values.assign(first, first + size_t(width) * size_t(height));
        for (uint32_t& value : pixels.values) {
            // The top byte after a BitBlt is not dependable; clearing it turns 0xFF102030 into
            // 0x00102030, so equal colours compare equal.
            value &= colourBits;
        }
    }
    // A bitmap cannot be deleted while it is selected, so the old one goes back first. The values
    // were copied out above because deleting the bitmap frees the memory behind bits.
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(target);
    return copied ? std::optional(std::move(pixels)) : std::nullopt;
}

} // namespace

std::optional<Pixels> captureClient(HWND window) {
    RECT client{};
    // GetClientRect sets left and top to 0, so right and bottom are the width and height.
    if (window == nullptr || GetClientRect(window, &client) == 0 || client.right <= 0 ||
        client.bottom <= 0) {
        return std::nullopt;
    }
    const HDC context = GetDC(window);
    auto pixels = copyFrom(context, client.right, client.bottom);
    ReleaseDC(window, context);
    return pixels;
}

bool savePng(const Pixels& pixels, const std::wstring& path) {
    return win32::writePng(path, pixels.width, pixels.height, pixels.values);
}

} // namespace kavri::host
