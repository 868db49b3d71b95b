/*
 * Packs the canvas into RGB bytes, row by row from the top, and has libpng's simplified interface
 * write them to a file.
 */
#include "png_writer.h"

#include <png.h>
#include <vector>

namespace icongen {

std::string writePng(const std::filesystem::path& file, const Canvas& canvas) {
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(canvas.size()) * canvas.size() * 3);
    for (int y = 0; y < canvas.size(); ++y) {
        for (int x = 0; x < canvas.size(); ++x) {
            const Rgb pixel = canvas.at(x, y);
            rgb.insert(rgb.end(), {pixel.r, pixel.g, pixel.b});
        }
    }
    // libpng expects the remaining fields to be zero.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(canvas.size());
    image.height = static_cast<png_uint_32>(canvas.size());
    image.format = PNG_FORMAT_RGB;
    // The row stride of 0 means rows without padding, as packed above; RGB needs no colour map.
    if (png_image_write_to_file(&image, file.string().c_str(), 0, rgb.data(), 0, nullptr) == 0) {
        return image.message;
    }
    return {};
}

} // namespace icongen
