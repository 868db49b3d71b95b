// Pictures of the simulated phone: the image loader's decoders (BMP, GIF, JPEG, PNG) and PNG
// output. A damaged or unsupported file is simply not a picture: every decoder returns nullopt,
// never crashes, never allocates beyond kMaxPicturePixels and never writes to stderr.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace kavri::sim {

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t>
        pixels; // 0xAARRGGBB, row-major from the top row; opaque pictures have AA = 0xFF

    bool operator==(const Picture&) const = default;
};

// Decoders refuse anything larger before allocating: at most 4096 pixels a side.
constexpr int64_t kMaxPictureSide = 4096;
constexpr int64_t kMaxPicturePixels = kMaxPictureSide * kMaxPictureSide;
// A picture file larger than this is refused before it is read.
constexpr uintmax_t kMaxPictureFileBytes = uintmax_t{4} << 20;

// Sniffs the format by its signature.
std::optional<Picture> decodePicture(std::span<const uint8_t> bytes);

std::optional<Picture> decodeBmp(std::span<const uint8_t> bytes);
std::optional<Picture> decodePng(std::span<const uint8_t> bytes);
std::optional<Picture> decodeJpeg(std::span<const uint8_t> bytes);
// The first frame, placed on the logical screen; pixels outside it are transparent.
std::optional<Picture> decodeGif(std::span<const uint8_t> bytes);

// 8-bit RGB, or RGBA if any pixel is not opaque; empty when the picture is inconsistent.
std::vector<uint8_t> encodePng(const Picture& picture);

// A host file through decodePicture.
std::optional<Picture> readPictureFile(const std::filesystem::path& path);
bool writePngFile(const std::filesystem::path& path, const Picture& picture);

} // namespace kavri::sim
