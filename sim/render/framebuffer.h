// The simulated phone's screen: an RGB framebuffer that the drawing calls paint into.
#pragma once

#include "platform/records.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kavri::sim {

// A mask of set pixels (kSet) and others (0), row-major from the top, each row padded with
// pixels that are not set to whole groups of kLanes: a row is set in whole vector steps, each
// mask value as wide as a pixel.
struct LaneMask {
    static constexpr int32_t kLanes = 8;
    static constexpr uint32_t kSet = 0xFFFFFFFF;

    int32_t width = 0;  // columns 0..width-1 may be set
    int32_t rows = 0;   // 0 when none is set
    int32_t stride = 0; // width rounded up to whole lanes
    std::vector<uint32_t> set;

    bool operator==(const LaneMask&) const = default;
};

// The set pixels (not 0) of a width x height mask. A mask span smaller than its size, or one
// with no pixel set, gives an empty mask.
LaneMask laneMask(std::span<const uint8_t> mask, int32_t width, int32_t height);

// A 0xAARRGGBB picture made ready for copies that leave out one colour, the key: each pixel
// its RGB, or kLeftOut where a copy draws nothing (the key, or alpha 0). A picture drawn again
// and again is made ready once.
struct KeyedPicture {
    static constexpr uint32_t kLeftOut = 0x80000000;

    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

// A source span that holds fewer than width x height pixels gives an empty picture.
KeyedPicture keyedPicture(std::span<const uint32_t> srcArgb, int32_t width, int32_t height,
                          uint32_t keyRgb);

// 0x00RRGGBB per pixel, row-major from the top. Every drawing call is clipped to the framebuffer
// and to the clip rectangle it is given, so no position or size can reach outside the pixels.
class Framebuffer {
  public:
    static constexpr int32_t kMaxSide = 8192;

    // Throws std::invalid_argument for a side outside 0..kMaxSide.
    Framebuffer(int32_t width, int32_t height, uint32_t fill = 0);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    // Out of range: pixel() answers 0 and setPixel() does nothing.
    uint32_t pixel(int32_t x, int32_t y) const;
    void setPixel(int32_t x, int32_t y, uint32_t rgb);
    std::span<const uint32_t> pixels() const { return pixels_; }

    // `clip` is in framebuffer coordinates; rectangles include left/top and exclude right/bottom.
    void fill(const Rect& rect, uint32_t rgb, const Rect& clip);

    // Copies w x h pixels from (sx, sy) of a keyed picture to (x, y), all but those it leaves
    // out. Pixels outside the source are not drawn, so a destination larger than the picture
    // draws only the picture.
    void copyTransparent(int32_t x, int32_t y, int32_t w, int32_t h, const KeyedPicture& source,
                         int32_t sx, int32_t sy, const Rect& clip);

    // Copies the pixels of `area` from a source of the same coordinates, as the Today screen's
    // background lies under every window.
    void copyArea(const Framebuffer& source, const Rect& area, const Rect& clip);

    // Draws a 0xAARRGGBB source picture at (x, y) blended by its alpha.
    void blend(int32_t x, int32_t y, std::span<const uint32_t> srcArgb, int32_t srcWidth,
               int32_t srcHeight, const Rect& clip);

    // Sets to rgb the set pixels of a mask, its top-left at (x, y), cut at the clip's edges.
    void fillMask(int32_t x, int32_t y, const LaneMask& mask, uint32_t rgb, const Rect& clip);

  private:
    bool contains(int32_t x, int32_t y) const;
    size_t indexOf(int32_t x, int32_t y) const;

    int32_t width_;
    int32_t height_;
    std::vector<uint32_t> pixels_;
};

// The common part of two rectangles; empty (right <= left or bottom <= top) when they do not meet.
Rect intersection(const Rect& a, const Rect& b);

// The platform's 0x00BBGGRR colour as a framebuffer pixel 0x00RRGGBB.
uint32_t toRgb(Colour colour);

} // namespace kavri::sim
