// Pictures through the Windows Imaging Component: decoding into 32-bit top-down DIB sections
// and encoding captured pixels as PNG.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <windows.h>

namespace kavri::win32 {

// The transparent key colour, magenta, as a pixel of these pictures.
constexpr uint32_t keyPixel = 0x00FF00FF;

// Pixels that are mostly transparent become the magenta key, so that a picture with an alpha
// channel draws as transparent through the key-colour copy. Null when it is not a picture.
HBITMAP pictureFromFile(const std::wstring& path);
HBITMAP pictureFromBytes(std::span<const uint8_t> bytes);

// The description of a 32-bit top-down DIB of this size.
BITMAPINFO topDownInfo(int width, int height);

// Writes 32-bit BGRA rows, top-down, as a PNG file.
bool writePng(const std::wstring& path, int width, int height, std::span<const uint32_t> pixels);

} // namespace kavri::win32
