// PNG through libpng: the classic reader for full control over the transforms (no gamma
// correction, so that decoded samples are the stored ones) and the simplified writer.
#include "imaging/picture.h"
#include "imaging/picture_buffer.h"

#include <algorithm>
#include <cstring>
#include <png.h>

namespace kavri::sim {
namespace {

struct PngSource {
    std::span<const uint8_t> bytes;
    size_t position = 0;
};

void readFromSource(png_structp png, png_bytep out, size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->bytes.size() - source->position) {
        png_error(png, "truncated");
    }
    std::memcpy(out, source->bytes.data() + source->position, count);
    source->position += count;
}

[[noreturn]] void abandonDecoding(png_structp png, png_const_charp /*message*/) {
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// Owns libpng's read state, whatever way the decoding ends.
class PngReadState {
  public:
    PngReadState()
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, abandonDecoding,
                                      ignoreWarning)),
          info_(png_ != nullptr ? png_create_info_struct(png_) : nullptr) {}
    ~PngReadState() { png_destroy_read_struct(&png_, &info_, nullptr); }
    PngReadState(const PngReadState&) = delete;
    PngReadState& operator=(const PngReadState&) = delete;

    bool valid() const { return png_ != nullptr && info_ != nullptr; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    png_structp png_;
    png_infop info_;
};

// Every colour type and depth becomes 8-bit R, G, B, A.
int requestRgba8(png_structp png) {
    png_set_expand(png); // palettes, gray below 8 bits, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    return png_set_interlace_handling(png);
}

// libpng reports errors by a longjmp back here; this frame holds nothing that needs destroying,
// and the caller owns the picture.
bool readRgba(png_structp png, png_infop info, Picture& picture) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_info(png, info);
    if (!detail::allocatePicture(picture, png_get_image_width(png, info),
                                 png_get_image_height(png, info), detail::kTransparent)) {
        return false;
    }
    const int passes = requestRgba8(png);
    png_read_update_info(png, info);
    // libpng writes whole rows into the picture: they must be exactly one picture row long.
    if (png_get_rowbytes(png, info) != 4 * static_cast<size_t>(picture.width)) {
        return false;
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (int32_t y = 0; y < picture.height; ++y) {
            png_read_row(png, detail::rgbaRow(picture, y), nullptr);
        }
    }
    png_read_end(png, nullptr);
    return true;
}

bool hasTransparency(const Picture& picture) {
    return std::any_of(picture.pixels.begin(), picture.pixels.end(),
                       [](uint32_t pixel) { return pixel >> 24 != 0xFF; });
}

bool isConsistent(const Picture& picture) {
    return detail::isAllowedPictureSize(picture.width, picture.height) &&
           picture.pixels.size() == static_cast<size_t>(picture.width) * picture.height;
}

std::vector<uint8_t> interleave(const Picture& picture, bool withAlpha) {
    std::vector<uint8_t> samples;
    samples.reserve(picture.pixels.size() * (withAlpha ? 4 : 3));
    for (const uint32_t pixel : picture.pixels) {
        samples.push_back(static_cast<uint8_t>(pixel >> 16));
        samples.push_back(static_cast<uint8_t>(pixel >> 8));
        samples.push_back(static_cast<uint8_t>(pixel));
        if (withAlpha) {
            samples.push_back(static_cast<uint8_t>(pixel >> 24));
        }
    }
    return samples;
}

} // namespace

std::optional<Picture> decodePng(std::span<const uint8_t> bytes) {
    PngReadState state;
    if (!state.valid()) {
        return std::nullopt;
    }
    PngSource source{bytes};
    png_set_read_fn(state.png(), &source, readFromSource);
    Picture picture;
    if (!readRgba(state.png(), state.info(), picture)) {
        return std::nullopt;
    }
    detail::packRgbaBytes(picture);
    return picture;
}

std::vector<uint8_t> encodePng(const Picture& picture) {
    if (!isConsistent(picture)) {
        return {};
    }
    const bool withAlpha = hasTransparency(picture);
    const std::vector<uint8_t> samples = interleave(picture, withAlpha);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // Room for the worst case, so that the picture is compressed once.
    std::vector<uint8_t> png(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t size = png.size();
    const bool written =
        png_image_write_to_memory(&image, png.data(), &size, 0, samples.data(), 0, nullptr) != 0;
    png_image_free(&image);
    if (!written) {
        return {};
    }
    png.resize(size);
    return png;
}

} // namespace kavri::sim
