/*
 * Recognises an encoded picture by its leading bytes and hands it to the matching decoder, with
 * file reading and PNG writing built around that. It also holds the storage helpers for the
 * decoders: allocatePicture sizes the pixels, rgbaRow exposes them as bytes for a library to fill,
 * and packRgbaBytes then converts the whole picture in place. That order matters, since the pixels
 * are not valid colour values between the last two steps.
 */
#include "imaging/picture.h"

#include "host_output.h"
#include "imaging/picture_buffer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <system_error>

namespace kavri::sim {
namespace detail {

// The limit is inclusive: 4096 x 4096 passes, 4097 x 1 does not. It also keeps the product in
// allocatePicture far from overflow.
bool isAllowedPictureSize(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

bool allocatePicture(Picture& picture, int64_t width, int64_t height, uint32_t fill) {
    if (!isAllowedPictureSize(width, height)) {
        return false;
    }
    picture.width = static_cast<int32_t>(width);
    picture.height = static_cast<int32_t>(height);
    picture.pixels.assign(static_cast<size_t>(width * height), fill);
    return true;
}

// y is not checked, and the pointer holds only until pixels is resized.
uint8_t* rgbaRow(Picture& picture, int64_t y) {
    return reinterpret_cast<uint8_t*>(picture.pixels.data() + y * picture.width);
}

// Call once per decoded picture: bytes 10 20 30 FF become 0xFF102030, and a second call would
// reorder the channels again.
void packRgbaBytes(Picture& picture) {
    for (uint32_t& pixel : picture.pixels) {
        std::array<uint8_t, 4> rgba{};
        std::memcpy(rgba.data(), &pixel, rgba.size());
        pixel = argb(rgba[3], rgba[0], rgba[1], rgba[2]);
    }
}

} // namespace detail

namespace {

bool startsWith(std::span<const uint8_t> bytes, std::span<const uint8_t> signature) {
    return bytes.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), bytes.begin());
}

constexpr std::array<uint8_t, 2> kBmpSignature{'B', 'M'};
constexpr std::array<uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::array<uint8_t, 3> kJpegSignature{0xFF, 0xD8, 0xFF};
constexpr std::array<uint8_t, 6> kGif87Signature{'G', 'I', 'F', '8', '7', 'a'};
constexpr std::array<uint8_t, 6> kGif89Signature{'G', 'I', 'F', '8', '9', 'a'};

} // namespace

// The first match is final: if that decoder refuses the bytes, no other is tried.
std::optional<Picture> decodePicture(std::span<const uint8_t> bytes) {
    if (startsWith(bytes, kBmpSignature)) {
        return decodeBmp(bytes);
    }
    if (startsWith(bytes, kPngSignature)) {
        return decodePng(bytes);
    }
    if (startsWith(bytes, kJpegSignature)) {
        return decodeJpeg(bytes);
    }
    if (startsWith(bytes, kGif87Signature) || startsWith(bytes, kGif89Signature)) {
        return decodeGif(bytes);
    }
    return std::nullopt;
}

std::optional<Picture> readPictureFile(const std::filesystem::path& path) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxPictureFileBytes) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank after its size was taken fails here; an empty one passes and matches no
    // signature.
    if (!in) {
        return std::nullopt;
    }
    return decodePicture(bytes);
}

bool writePngFile(const std::filesystem::path& path, const Picture& picture) {
    const std::vector<uint8_t> png = encodePng(picture);
    // An empty result means encoding failed, so the target file is left untouched.
    if (png.empty()) {
        return false;
    }
    return !writeHostFile(path, png);
}

} // namespace kavri::sim
