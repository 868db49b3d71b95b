// Shared by the decoders: the size limit, the pixel layout and the raw RGBA byte form that
// libpng and libjpeg write.
#pragma once

#include "imaging/picture.h"

#include <cstdint>

namespace kavri::sim::detail {

constexpr uint32_t argb(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue) {
    return alpha << 24 | red << 16 | green << 8 | blue;
}

constexpr uint32_t kTransparent = 0;

bool isAllowedPictureSize(int64_t width, int64_t height);

// Sizes `picture` to width x height pixels of `fill`; refuses (allocating nothing) a size that is
// zero, negative or beyond kMaxPicturePixels.
bool allocatePicture(Picture& picture, int64_t width, int64_t height, uint32_t fill);

// Start of row y of the pixel storage seen as bytes, where the libraries write R, G, B, A.
uint8_t* rgbaRow(Picture& picture, int64_t y);

// Turns pixel storage holding R, G, B, A bytes into 0xAARRGGBB values, whatever the byte order.
void packRgbaBytes(Picture& picture);

} // namespace kavri::sim::detail
