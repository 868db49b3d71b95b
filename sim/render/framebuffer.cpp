#include "render/framebuffer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kavri::sim {

namespace {

constexpr uint32_t kRgbMask = 0x00FFFFFF;

// A rectangle in 64-bit coordinates, so that a position plus a size never overflows. An empty
// one (right <= left or bottom <= top) covers no pixel.
struct Area {
    int64_t left;
    int64_t top;
    int64_t right;
    int64_t bottom;
};

// Serves both Area and Rect, whose sides are listed in the order left, top, right, bottom. Boxes
// that do not meet are not normalised: 0..10 and 20..30 give left 20 and right 10, so callers must
// test for right <= left.
template <typename Box> Box intersect(const Box& a, const Box& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

Area areaOf(const Rect& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// A negative width or height gives an empty area, so a call with such a size paints nothing.
Area sized(int64_t x, int64_t y, int64_t w, int64_t h) {
    return {x, y, x + w, y + h};
}

// The part of `box` that lies in the clip and on a screen of the given size.
Area visiblePart(const Area& box, const Rect& clip, int32_t screenWidth, int32_t screenHeight) {
    return intersect(intersect(box, areaOf(clip)), sized(0, 0, screenWidth, screenHeight));
}

int32_t checkedSide(int32_t side, const char* name) {
    if (side < 0 || side > Framebuffer::kMaxSide) {
        throw std::invalid_argument("framebuffer " + std::string(name) + " " +
                                    std::to_string(side) + " outside 0.." +
                                    std::to_string(Framebuffer::kMaxSide));
    }
    return side;
}

// Negative sides are refused first, as two of them would multiply to a positive count. The product
// is taken in 64 bits because 65536 x 65536 does not fit in 32.
template <typename T> bool holdsPicture(std::span<const T> pixels, int32_t width, int32_t height) {
    return width >= 0 && height >= 0 &&
           static_cast<int64_t>(pixels.size()) >= static_cast<int64_t>(width) * height;
}

// Where a picture of `width` pixels per row lies on a framebuffer: its top-left at (x, y).
struct Placement {
    int64_t x;
    int64_t y;
    int64_t width;
};

// Calls paint(destination row, source row, count) for each row of `area`, which lies inside
// both the framebuffer and the placed picture; the rows start at the area's left edge.
template <typename T, typename PaintRow>
void paintRows(std::span<uint32_t> pixels, int32_t fbWidth, const Area& area,
               const Placement& source, const T* sourcePixels, PaintRow paintRow) {
    // Must come before the count: an empty area may have right below left, and the negative
    // difference would turn into a huge size_t.
    if (area.right <= area.left || area.bottom <= area.top) {
        return;
    }
    const auto count = static_cast<size_t>(area.right - area.left);
    for (int64_t y = area.top; y < area.bottom; ++y) {
        uint32_t* destination = pixels.data() + (y * fbWidth + area.left);
        // The offset is the row within the picture times its width, plus the column within it. For
        // a picture placed at x = -3 and an area starting at 0, each row is read from column 3.
        const T* from = sourcePixels + ((y - source.y) * source.width + area.left - source.x);
        paintRow(destination, from, count);
    }
}

uint32_t alphaOf(uint32_t argb) {
    return argb >> 24;
}

// Every pixel is stored, kept or replaced, so that the loop runs on whole vectors; built for
// AVX2 and AVX-512 as well, taken where the processor has them, since the mode pictures take
// most of a paint.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
keyedRow(uint32_t* destination, const uint32_t* from, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t pixel = from[i];
        destination[i] = (pixel & KeyedPicture::kLeftOut) != 0 ? destination[i] : pixel;
    }
}

// Sets `count` pixels from `row` on in each of `rows` rows. Built for AVX2 and AVX-512 as well:
// the Start bar and the backgrounds are the widest fills of a paint.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
fillRows(uint32_t* row, size_t pitch, size_t rows, size_t count, uint32_t value) {
    for (size_t r = 0; r < rows; ++r, row += pitch) {
        std::fill_n(row, count, value);
    }
}

// A pixel where its mask value is set, else as it was: without a branch, so that a loop of them
// runs on whole vectors.
uint32_t maskedPixel(uint32_t pixel, uint32_t set, uint32_t value) {
    return (pixel & ~set) | (value & set);
}

// Sets `count` pixels from `row` on where `set` is, in each of `rows` rows. Pixels that are not
// set are stored unchanged, so that whole lanes go in one vector step; the mask is no pixel.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
setMaskRows(uint32_t* __restrict row, size_t pitch, const uint32_t* __restrict set, size_t stride,
            size_t rows, size_t count, uint32_t value) {
    constexpr auto lanes = static_cast<size_t>(LaneMask::kLanes);
    for (size_t r = 0; r < rows; ++r, row += pitch, set += stride) {
        size_t i = 0;
        for (; i + lanes <= count; i += lanes) {
            uint32_t* __restrict to = row + i;
            const uint32_t* __restrict from = set + i;
            for (size_t lane = 0; lane < lanes; ++lane) {
                to[lane] = maskedPixel(to[lane], from[lane], value);
            }
        }
        for (; i < count; ++i) {
            row[i] = maskedPixel(row[i], set[i], value);
        }
    }
}

// Weighs the two channels by alpha and 255 - alpha; adding 127 rounds the division to the nearest
// value. With s = 200, d = 0 and alpha = 1 it gives 327 / 255 = 1, where plain division would give
// 0. Alpha 0 returns d and alpha 255 returns s exactly.
uint32_t blendChannel(uint32_t src, uint32_t dst, uint32_t alpha, int shift) {
    const uint32_t s = (src >> shift) & 0xFF;
    const uint32_t d = (dst >> shift) & 0xFF;
    return ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
}

uint32_t blendPixel(uint32_t srcArgb, uint32_t dstRgb) {
    const uint32_t alpha = alphaOf(srcArgb);
    return blendChannel(srcArgb, dstRgb, alpha, 16) | blendChannel(srcArgb, dstRgb, alpha, 8) |
           blendChannel(srcArgb, dstRgb, alpha, 0);
}

} // namespace

// The sides are checked while width_ and height_ are initialised, and these are declared before
// pixels_, so a negative side throws before it could be cast to a vast pixel count.
Framebuffer::Framebuffer(int32_t width, int32_t height, uint32_t fill)
    : width_(checkedSide(width, "width")), height_(checkedSide(height, "height")),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill & kRgbMask) {}

bool Framebuffer::contains(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < width_ && y < height_;
}

// Requires contains(x, y): a column past the right edge would give a pixel of the next row.
size_t Framebuffer::indexOf(int32_t x, int32_t y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
}

uint32_t Framebuffer::pixel(int32_t x, int32_t y) const {
    return contains(x, y) ? pixels_[indexOf(x, y)] : 0;
}

void Framebuffer::setPixel(int32_t x, int32_t y, uint32_t rgb) {
    if (contains(x, y)) {
        pixels_[indexOf(x, y)] = rgb & kRgbMask;
    }
}

void Framebuffer::fill(const Rect& rect, uint32_t rgb, const Rect& clip) {
    const Area area = visiblePart(areaOf(rect), clip, width_, height_);
    if (area.right <= area.left || area.bottom <= area.top) {
        return;
    }
    fillRows(pixels_.data() + (area.top * width_ + area.left), static_cast<size_t>(width_),
             static_cast<size_t>(area.bottom - area.top),
             static_cast<size_t>(area.right - area.left), rgb & kRgbMask);
}

void Framebuffer::copyTransparent(int32_t x, int32_t y, int32_t w, int32_t h,
                                  const KeyedPicture& source, int32_t sx, int32_t sy,
                                  const Rect& clip) {
    if (!holdsPicture(std::span<const uint32_t>(source.pixels), source.width, source.height)) {
        return;
    }
    const Placement placed{static_cast<int64_t>(x) - sx, static_cast<int64_t>(y) - sy,
                           source.width};
    const Area picture = sized(placed.x, placed.y, source.width, source.height);
    const Area area = visiblePart(intersect(sized(x, y, w, h), picture), clip, width_, height_);
    paintRows(pixels_, width_, area, placed, source.pixels.data(),
              [](uint32_t* destination, const uint32_t* from, size_t count) {
                  keyedRow(destination, from, count);
              });
}

void Framebuffer::copyArea(const Framebuffer& source, const Rect& area, const Rect& clip) {
    const Area visible = intersect(visiblePart(areaOf(area), clip, width_, height_),
                                   sized(0, 0, source.width_, source.height_));
    if (visible.right <= visible.left || visible.bottom <= visible.top) {
        return;
    }
    // Whole rows of two pictures as wide lie in one block, which one copy takes.
    const bool wholeRows = visible.left == 0 && visible.right == width_ && source.width_ == width_;
    const int64_t height = visible.bottom - visible.top;
    const int64_t copies = wholeRows ? 1 : height;
    const auto count =
        static_cast<size_t>((visible.right - visible.left) * (wholeRows ? height : 1));
    for (int64_t row = visible.top; row < visible.top + copies; ++row) {
        std::copy_n(source.pixels_.data() + (row * source.width_ + visible.left), count,
                    pixels_.data() + (row * width_ + visible.left));
    }
}

void Framebuffer::blend(int32_t x, int32_t y, std::span<const uint32_t> srcArgb, int32_t srcWidth,
                        int32_t srcHeight, const Rect& clip) {
    if (!holdsPicture(srcArgb, srcWidth, srcHeight)) {
        return;
    }
    const Area area = visiblePart(sized(x, y, srcWidth, srcHeight), clip, width_, height_);
    paintRows(pixels_, width_, area, {x, y, srcWidth}, srcArgb.data(),
              [](uint32_t* destination, const uint32_t* from, size_t count) {
                  for (size_t i = 0; i < count; ++i) {
                      // The destination counts as opaque, and the result has no alpha byte because
                      // blendPixel() joins just the three colour channels.
                      destination[i] = blendPixel(from[i], destination[i]);
                  }
              });
}

void Framebuffer::fillMask(int32_t x, int32_t y, const LaneMask& mask, uint32_t rgb,
                           const Rect& clip) {
    const Area visible = intersect(areaOf(clip), sized(0, 0, width_, height_));
    const int64_t top = std::max<int64_t>(visible.top - y, 0);
    const int64_t bottom = std::min<int64_t>(visible.bottom - y, mask.rows);
    const int64_t first = std::max<int64_t>(visible.left - x, 0);
    const int64_t last = std::min<int64_t>(visible.right - x, mask.width);
    if (top >= bottom || first >= last) {
        return;
    }
    // A mask wholly inside the clip is set in whole lanes where they end on the row: the
    // padding is stored unchanged.
    const bool wholeLanes = first == 0 && last == mask.width && x + int64_t{mask.stride} <= width_;
    const int64_t count = wholeLanes ? mask.stride : last - first;
    setMaskRows(pixels_.data() + ((y + top) * width_ + x + first), static_cast<size_t>(width_),
                mask.set.data() + (top * mask.stride + first), static_cast<size_t>(mask.stride),
                static_cast<size_t>(bottom - top), static_cast<size_t>(count), rgb & kRgbMask);
}

LaneMask laneMask(std::span<const uint8_t> mask, int32_t width, int32_t height) {
    if (!holdsPicture(mask, width, height) ||
        std::none_of(mask.begin(), mask.begin() + static_cast<ptrdiff_t>(width) * height,
                     [](uint8_t value) { return value != 0; })) {
        return {};
    }
    const auto stride = static_cast<int32_t>((int64_t{width} + LaneMask::kLanes - 1) /
                                             LaneMask::kLanes * LaneMask::kLanes);
    LaneMask laned{
        width, height, stride,
        std::vector<uint32_t>(static_cast<size_t>(stride) * static_cast<size_t>(height))};
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* values = mask.data() + static_cast<size_t>(row) * static_cast<size_t>(width);
        uint32_t* laid = laned.set.data() + static_cast<size_t>(row) * static_cast<size_t>(stride);
        std::transform(values, values + width, laid,
                       [](uint8_t value) { return value != 0 ? LaneMask::kSet : 0; });
    }
    return laned;
}

KeyedPicture keyedPicture(std::span<const uint32_t> srcArgb, int32_t width, int32_t height,
                          uint32_t keyRgb) {
    if (!holdsPicture(srcArgb, width, height)) {
        return {};
    }
    const uint32_t key = keyRgb & kRgbMask;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    KeyedPicture keyed{width, height, {}};
    keyed.pixels.reserve(count);
    for (const uint32_t argb : srcArgb.first(count)) {
        const uint32_t rgb = argb & kRgbMask;
        keyed.pixels.push_back(alphaOf(argb) != 0 && rgb != key ? rgb : KeyedPicture::kLeftOut);
    }
    return keyed;
}

// Takes only maxima and minima, so no coordinates can overflow it.
Rect intersection(const Rect& a, const Rect& b) {
    return intersect(a, b);
}

// Swaps the outer two colour bytes and drops the top one: 0x00112233 becomes 0x00332211.
uint32_t toRgb(Colour colour) {
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

} // namespace kavri::sim
