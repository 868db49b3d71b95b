// BMP by hand. Accepted: the OS/2 1.x core header (12 bytes), the OS/2 2.x headers (16 and 64
// bytes) and the Windows headers (40, 52, 56, 108 and 124 bytes); 1, 2, 4, 8, 16, 24 and 32 bits
// per pixel; uncompressed, RLE8, RLE4 and bit-field pixels. Choices where files disagree:
// - 32-bit uncompressed pixels are opaque: their fourth byte is padding, as the platform has it.
// - A pixel index past a palette whose size the header states refuses the file, RLE included;
//   a palette without a stated size that the file cuts short has black missing entries.
// - RLE pixels skipped by a delta or an early end of line or bitmap stay transparent; a stream
//   that ends before its end-of-bitmap mark is truncated and refused, as is one that runs past a
//   row or past the top row.
// - A header that claims more bytes than the file holds, or densities beyond any real device,
//   mark a damaged file and refuse it.
#include "imaging/picture.h"
#include "imaging/picture_buffer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <utility>

namespace kavri::sim {
namespace {

constexpr int64_t kFileHeaderSize = 14;
// Where the bit masks start: right after the 40 bytes that every Windows header shares.
constexpr int64_t kMaskOffset = kFileHeaderSize + 40;
// 1,000,000 pixels per metre is 25,400 dots per inch.
constexpr int64_t kMaxPixelsPerMetre = 1'000'000;
constexpr uint32_t kOpaqueBlack = 0xFF000000;

enum Compression : uint32_t {
    kUncompressed = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kAlphaBitFields = 6,
};

uint32_t readU16(std::span<const uint8_t> bytes, int64_t offset) {
    const auto at = static_cast<size_t>(offset);
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8;
}

uint32_t readU32(std::span<const uint8_t> bytes, int64_t offset) {
    return readU16(bytes, offset) | readU16(bytes, offset + 2) << 16;
}

int64_t readI32(std::span<const uint8_t> bytes, int64_t offset) {
    return static_cast<int32_t>(readU32(bytes, offset));
}

// The header fields, widened so that no arithmetic on them can overflow.
struct BmpHeader {
    int64_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0; // negative for top-down rows
    uint32_t planes = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t compression = kUncompressed;
    int64_t imageSize = 0; // 0: not given
    int64_t xPixelsPerMetre = 0;
    int64_t yPixelsPerMetre = 0;
    int64_t coloursUsed = 0; // 0: as many as the bit depth allows
    int64_t paletteEntrySize = 4;
    int64_t dataOffset = 0;

    int64_t rows() const { return height < 0 ? -height : height; }
    bool topDown() const { return height < 0; }
    bool isOs2v2() const { return headerSize == 16 || headerSize == 64; }
    bool hasMasks() const { return compression == kBitFields || compression == kAlphaBitFields; }
    int64_t maskCount() const { return compression == kAlphaBitFields || headerSize >= 56 ? 4 : 3; }
    // Masks of the short headers follow them; the palette follows both.
    int64_t tablesEnd() const {
        const int64_t headerEnd = kFileHeaderSize + headerSize;
        return hasMasks() ? std::max(headerEnd, kMaskOffset + 4 * maskCount()) : headerEnd;
    }
};

bool isKnownHeaderSize(int64_t size) {
    switch (size) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
        return true;
    default:
        return false;
    }
}

void readCoreHeader(std::span<const uint8_t> bytes, BmpHeader& header) {
    header.width = readU16(bytes, 18);
    header.height = readU16(bytes, 20);
    header.planes = readU16(bytes, 22);
    header.bitsPerPixel = readU16(bytes, 24);
    header.paletteEntrySize = 3;
}

// The fields that a header of this size holds; the 16-byte one stops after the bit depth.
void readInfoHeader(std::span<const uint8_t> bytes, BmpHeader& header) {
    header.width = readI32(bytes, 18);
    header.height = readI32(bytes, 22);
    header.planes = readU16(bytes, 26);
    header.bitsPerPixel = readU16(bytes, 28);
    if (header.headerSize >= 40) {
        header.compression = readU32(bytes, 30);
        header.imageSize = readU32(bytes, 34);
        header.xPixelsPerMetre = readI32(bytes, 38);
        header.yPixelsPerMetre = readI32(bytes, 42);
        header.coloursUsed = readU32(bytes, 46);
    }
}

std::optional<BmpHeader> readHeader(std::span<const uint8_t> bytes) {
    const auto size = static_cast<int64_t>(bytes.size());
    if (size < kFileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M') {
        return std::nullopt;
    }
    BmpHeader header;
    header.headerSize = readU32(bytes, 14);
    header.dataOffset = readU32(bytes, 10);
    const int64_t fileSize = readU32(bytes, 2);
    if (!isKnownHeaderSize(header.headerSize) || size < kFileHeaderSize + header.headerSize ||
        fileSize > size) {
        return std::nullopt;
    }
    if (header.headerSize == 12) {
        readCoreHeader(bytes, header);
    } else {
        readInfoHeader(bytes, header);
    }
    return header;
}

bool isPlausibleDensity(int64_t pixelsPerMetre) {
    return pixelsPerMetre >= 0 && pixelsPerMetre <= kMaxPixelsPerMetre;
}

bool hasSupportedEncoding(const BmpHeader& header) {
    const uint32_t bits = header.bitsPerPixel;
    // OS/2 2.x numbers its Huffman and RLE24 encodings 3 and 4.
    if (header.isOs2v2() && header.compression >= kBitFields) {
        return false;
    }
    switch (header.compression) {
    case kUncompressed:
        return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
               bits == 32;
    case kRle8:
        return bits == 8 && !header.topDown();
    case kRle4:
        return bits == 4 && !header.topDown();
    case kBitFields:
    case kAlphaBitFields:
        return bits == 16 || bits == 32;
    default:
        return false;
    }
}

bool isSupported(const BmpHeader& header, int64_t fileSize) {
    return header.planes == 1 && header.width > 0 && header.height != 0 &&
           detail::isAllowedPictureSize(header.width, header.rows()) &&
           isPlausibleDensity(header.xPixelsPerMetre) &&
           isPlausibleDensity(header.yPixelsPerMetre) && hasSupportedEncoding(header) &&
           header.tablesEnd() <= header.dataOffset && header.dataOffset <= fileSize &&
           header.imageSize <= fileSize - header.dataOffset;
}

int64_t rowStride(const BmpHeader& header) {
    return (header.width * header.bitsPerPixel + 31) / 32 * 4;
}

// Row r of the file is picture row pictureRow(r): the file stores the bottom row first unless
// the height is negative.
int64_t pictureRow(const BmpHeader& header, int64_t fileRow) {
    return header.topDown() ? fileRow : header.rows() - 1 - fileRow;
}

// The i-th index of a row packed with the most significant bits first.
uint32_t packedIndex(std::span<const uint8_t> row, int64_t i, uint32_t bitsPerPixel) {
    const int64_t bit = i * bitsPerPixel;
    const auto shift = static_cast<uint32_t>(8 - bitsPerPixel - bit % 8);
    return uint32_t{row[static_cast<size_t>(bit / 8)]} >> shift & ((1u << bitsPerPixel) - 1);
}

using Palette = std::vector<uint32_t>;

// A count in the header bounds the indices, and the entries it counts must fit before the pixels.
// Without a count, the palette fills that room up to 2^bits entries, and entries it has no room
// for (OS/2 files may hold fewer) are black. Entries past 2^bits cannot be used.
std::optional<Palette> readPalette(std::span<const uint8_t> bytes, const BmpHeader& header) {
    const int64_t start = header.tablesEnd();
    const int64_t room = (header.dataOffset - start) / header.paletteEntrySize;
    const int64_t possible = int64_t{1} << header.bitsPerPixel;
    if (header.coloursUsed > room) {
        return std::nullopt;
    }
    const bool counted = header.coloursUsed > 0;
    const int64_t stored = std::min(counted ? header.coloursUsed : room, possible);
    Palette palette(static_cast<size_t>(counted ? stored : possible), kOpaqueBlack);
    for (int64_t i = 0; i < stored; ++i) {
        const auto entry = static_cast<size_t>(start + i * header.paletteEntrySize);
        palette[static_cast<size_t>(i)] =
            detail::argb(0xFF, bytes[entry + 2], bytes[entry + 1], bytes[entry]);
    }
    return palette;
}

bool decodeIndexedRows(std::span<const uint8_t> data, const BmpHeader& header,
                       const Palette& palette, Picture& picture) {
    const int64_t stride = rowStride(header);
    if (stride * header.rows() > static_cast<int64_t>(data.size())) {
        return false;
    }
    for (int64_t fileRow = 0; fileRow < header.rows(); ++fileRow) {
        const auto row = data.subspan(static_cast<size_t>(fileRow * stride));
        uint32_t* out = picture.pixels.data() + pictureRow(header, fileRow) * header.width;
        for (int64_t x = 0; x < header.width; ++x) {
            const uint32_t index = packedIndex(row, x, header.bitsPerPixel);
            if (index >= palette.size()) {
                return false;
            }
            out[x] = palette[index];
        }
    }
    return true;
}

// Writes RLE pixels at a cursor that starts at the bottom-left corner.
class RleCanvas {
  public:
    RleCanvas(const Palette& palette, Picture& picture) : palette_(palette), picture_(picture) {}

    bool put(uint32_t index) {
        if (row_ >= picture_.height || x_ >= picture_.width || index >= palette_.size()) {
            return false;
        }
        const int64_t y = picture_.height - 1 - row_;
        picture_.pixels[static_cast<size_t>(y * picture_.width + x_)] = palette_[index];
        ++x_;
        return true;
    }
    bool endLine() {
        x_ = 0;
        ++row_;
        return row_ <= picture_.height;
    }
    bool move(uint32_t right, uint32_t up) {
        x_ += right;
        row_ += up;
        return x_ <= picture_.width && row_ <= picture_.height;
    }

  private:
    const Palette& palette_;
    Picture& picture_;
    int64_t x_ = 0;
    int64_t row_ = 0;
};

bool putRleIndices(RleCanvas& canvas, std::span<const uint8_t> packed, uint32_t count,
                   uint32_t bitsPerPixel) {
    for (uint32_t i = 0; i < count; ++i) {
        if (!canvas.put(packedIndex(packed, i, bitsPerPixel))) {
            return false;
        }
    }
    return true;
}

// A run repeats one byte: in RLE4 its two indices alternate.
bool putRleRun(RleCanvas& canvas, uint8_t value, uint32_t count, uint32_t bitsPerPixel) {
    const uint32_t indicesPerByte = 8 / bitsPerPixel;
    for (uint32_t i = 0; i < count; ++i) {
        if (!canvas.put(packedIndex(std::span(&value, 1), i % indicesPerByte, bitsPerPixel))) {
            return false;
        }
    }
    return true;
}

bool decodeRle(std::span<const uint8_t> stream, uint32_t bitsPerPixel, RleCanvas& canvas) {
    size_t position = 0;
    while (stream.size() - position >= 2) {
        const uint8_t count = stream[position];
        const uint8_t code = stream[position + 1];
        position += 2;
        if (count > 0) {
            if (!putRleRun(canvas, code, count, bitsPerPixel)) {
                return false;
            }
            continue;
        }
        switch (code) {
        case 0:
            if (!canvas.endLine()) {
                return false;
            }
            break;
        case 1:
            return true;
        case 2:
            if (stream.size() - position < 2 ||
                !canvas.move(stream[position], stream[position + 1])) {
                return false;
            }
            position += 2;
            break;
        default: {
            // Literal indices, padded to a 16-bit boundary.
            const size_t length = (size_t{code} * bitsPerPixel + 7) / 8;
            const size_t padded = length + length % 2;
            if (stream.size() - position < padded ||
                !putRleIndices(canvas, stream.subspan(position, length), code, bitsPerPixel)) {
                return false;
            }
            position += padded;
        }
        }
    }
    return false;
}

std::optional<Picture> decodeIndexed(std::span<const uint8_t> bytes, const BmpHeader& header) {
    const std::optional<Palette> palette = readPalette(bytes, header);
    Picture picture;
    if (!palette ||
        !detail::allocatePicture(picture, header.width, header.rows(), detail::kTransparent)) {
        return std::nullopt;
    }
    const auto data = bytes.subspan(static_cast<size_t>(header.dataOffset));
    bool decoded = false;
    if (header.compression == kUncompressed) {
        decoded = decodeIndexedRows(data, header, *palette, picture);
    } else {
        RleCanvas canvas(*palette, picture);
        decoded = decodeRle(data, header.bitsPerPixel, canvas);
    }
    return decoded ? std::optional(std::move(picture)) : std::nullopt;
}

// One colour channel of a direct-colour pixel, scaled from its mask's width to 8 bits.
class Channel {
  public:
    Channel() = default;
    Channel(uint32_t mask, uint32_t shift, uint32_t maximum)
        : mask_(mask), shift_(shift), maximum_(maximum) {}

    // A contiguous mask within the pixel's bits, or nothing.
    static std::optional<Channel> fromMask(uint32_t mask, uint32_t bitsPerPixel) {
        if (mask == 0) {
            return Channel();
        }
        const auto shift = static_cast<uint32_t>(std::countr_zero(mask));
        const uint64_t maximum = uint64_t{mask} >> shift;
        if ((maximum & (maximum + 1)) != 0 || uint64_t{mask} >> bitsPerPixel != 0) {
            return std::nullopt;
        }
        return Channel(mask, shift, static_cast<uint32_t>(maximum));
    }

    uint32_t scaled(uint32_t pixel, uint32_t whenAbsent) const {
        if (maximum_ == 0) {
            return whenAbsent;
        }
        const uint64_t value = (pixel & mask_) >> shift_;
        return static_cast<uint32_t>((value * 255 + maximum_ / 2) / maximum_);
    }

  private:
    uint32_t mask_ = 0;
    uint32_t shift_ = 0;
    uint32_t maximum_ = 0;
};

struct DirectFormat {
    Channel red;
    Channel green;
    Channel blue;
    Channel alpha; // absent: opaque

    uint32_t toArgb(uint32_t pixel) const {
        return detail::argb(alpha.scaled(pixel, 0xFF), red.scaled(pixel, 0), green.scaled(pixel, 0),
                            blue.scaled(pixel, 0));
    }
};

// Red, green, blue and alpha masks: from the file for bit fields, fixed otherwise.
std::array<uint32_t, 4> channelMasks(std::span<const uint8_t> bytes, const BmpHeader& header) {
    if (header.hasMasks()) {
        std::array<uint32_t, 4> masks{};
        for (int64_t i = 0; i < header.maskCount(); ++i) {
            masks[static_cast<size_t>(i)] = readU32(bytes, kMaskOffset + 4 * i);
        }
        return masks;
    }
    if (header.bitsPerPixel == 16) {
        return {0x7C00, 0x03E0, 0x001F, 0};
    }
    return {0xFF0000, 0x00FF00, 0x0000FF, 0};
}

std::optional<DirectFormat> readDirectFormat(std::span<const uint8_t> bytes,
                                             const BmpHeader& header) {
    const std::array<uint32_t, 4> masks = channelMasks(bytes, header);
    std::array<Channel, 4> channels;
    for (size_t i = 0; i < masks.size(); ++i) {
        const std::optional<Channel> channel = Channel::fromMask(masks[i], header.bitsPerPixel);
        if (!channel) {
            return std::nullopt;
        }
        channels[i] = *channel;
    }
    return DirectFormat{channels[0], channels[1], channels[2], channels[3]};
}

uint32_t readPixelValue(std::span<const uint8_t> row, int64_t x, int64_t bytesPerPixel) {
    uint32_t value = 0;
    const auto start = static_cast<size_t>(x * bytesPerPixel);
    for (size_t i = static_cast<size_t>(bytesPerPixel); i-- > 0;) {
        value = value << 8 | row[start + i];
    }
    return value;
}

std::optional<Picture> decodeDirect(std::span<const uint8_t> bytes, const BmpHeader& header) {
    const std::optional<DirectFormat> format = readDirectFormat(bytes, header);
    const auto data = bytes.subspan(static_cast<size_t>(header.dataOffset));
    const int64_t stride = rowStride(header);
    Picture picture;
    if (!format || stride * header.rows() > static_cast<int64_t>(data.size()) ||
        !detail::allocatePicture(picture, header.width, header.rows(), detail::kTransparent)) {
        return std::nullopt;
    }
    const int64_t bytesPerPixel = header.bitsPerPixel / 8;
    for (int64_t fileRow = 0; fileRow < header.rows(); ++fileRow) {
        const auto row = data.subspan(static_cast<size_t>(fileRow * stride));
        uint32_t* out = picture.pixels.data() + pictureRow(header, fileRow) * header.width;
        for (int64_t x = 0; x < header.width; ++x) {
            out[x] = format->toArgb(readPixelValue(row, x, bytesPerPixel));
        }
    }
    return picture;
}

} // namespace

std::optional<Picture> decodeBmp(std::span<const uint8_t> bytes) {
    const std::optional<BmpHeader> header = readHeader(bytes);
    if (!header || !isSupported(*header, static_cast<int64_t>(bytes.size()))) {
        return std::nullopt;
    }
    if (header->bitsPerPixel <= 8) {
        return decodeIndexed(bytes, *header);
    }
    return decodeDirect(bytes, *header);
}

} // namespace kavri::sim
