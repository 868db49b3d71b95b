// GIF through giflib, record by record: only the first frame is read, and its size is checked
// before anything is allocated for it (reading the whole file at once would allocate every frame
// at whatever size the file claims).
#include "imaging/picture.h"
#include "imaging/picture_buffer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <gif_lib.h>
#include <memory>

namespace kavri::sim {
namespace {

// Read cursor handed to giflib. position never passes bytes.size(), because readFromSource
// advances it by no more than what is left, so the subtraction there cannot wrap.
struct ByteSource {
    std::span<const uint8_t> bytes;
    size_t position = 0;
};

// giflib's input callback. With 10 bytes, position 8 and count 5 it copies 2 and returns 2; giflib
// takes the short count as a read error, which is how a truncated file ends the decoding.
int readFromSource(GifFileType* gif, GifByteType* out, int count) {
    auto* source = static_cast<ByteSource*>(gif->UserData);
    const size_t available =
        std::min(static_cast<size_t>(std::max(count, 0)), source->bytes.size() - source->position);
    std::memcpy(out, source->bytes.data() + source->position, available);
    source->position += available;
    return static_cast<int>(available);
}

// unique_ptr skips the deleter for a null pointer, so a failed DGifOpen is not closed.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// Reads one extension; a graphics control block sets the transparent index of the next frame.
bool readExtension(GifFileType* gif, int& transparentIndex) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
        return false;
    }
    // block[0] is the data length and the data follows it. A control block without the
    // transparency flag yields NO_TRANSPARENT_COLOR, which clears an index set by an earlier
    // block.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        GraphicsControlBlock control{};
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
            transparentIndex = control.TransparentColor;
        }
    }
    // Runs to the terminator, reported as a null block. Stopping sooner would make the next record
    // type come from the middle of the extension's data.
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
            return false;
        }
    }
    return true;
}

// Frame rows in the order the file stores them.
std::vector<int> storedRowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) {
            rows.push_back(y);
        }
        return rows;
    }
    // For height 10 the passes give 0 8, then 4, then 2 6, then 1 3 5 7 9: each row exactly once.
    constexpr std::array<int, 4> kPassStart{0, 4, 2, 1};
    constexpr std::array<int, 4> kPassStep{8, 8, 4, 2};
    for (size_t pass = 0; pass < kPassStart.size(); ++pass) {
        for (int y = kPassStart[pass]; y < height; y += kPassStep[pass]) {
            rows.push_back(y);
        }
    }
    return rows;
}

std::optional<Picture> readFrame(GifFileType* gif, int transparentIndex) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
        return std::nullopt;
    }
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    // The frame needs its own check: a zero-width frame on a normal screen would pass the one in
    // allocatePicture.
    if (colours == nullptr || !detail::isAllowedPictureSize(frame.Width, frame.Height)) {
        return std::nullopt;
    }
    // A frame reaching beyond the logical screen widens the picture rather than being cut.
    Picture picture;
    // A screen 100 wide with a frame 30 wide at left 90 gives a picture 120 wide, so the row
    // writes below stay inside it.
    if (!detail::allocatePicture(picture, std::max(gif->SWidth, frame.Left + frame.Width),
                                 std::max(gif->SHeight, frame.Top + frame.Height),
                                 detail::kTransparent)) {
        return std::nullopt;
    }
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    for (const int y : storedRowOrder(frame.Height, frame.Interlace)) {
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) {
            return std::nullopt;
        }
        // With picture width 120, Top 10, Left 90 and y 2, the row starts at pixel 12 * 120 + 90 =
        // 1530.
        uint32_t* out = picture.pixels.data() +
                        static_cast<size_t>(frame.Top + y) * static_cast<size_t>(picture.width) +
                        static_cast<size_t>(frame.Left);
        for (const GifPixelType index : line) {
            // Guards the lookup below: a table of 4 colours accepts indexes 0 to 3.
            if (index >= colours->ColorCount) {
                return std::nullopt;
            }
            const GifColorType& colour = colours->Colors[index];
            *out++ = index == transparentIndex
                         ? detail::kTransparent
                         : detail::argb(0xFF, colour.Red, colour.Green, colour.Blue);
        }
    }
    return picture;
}

} // namespace

std::optional<Picture> decodeGif(std::span<const uint8_t> bytes) {
    ByteSource source{bytes};
    int error = 0;
    // giflib keeps the pointer to source, so source is declared first and outlives the handle.
    const GifHandle gif(DGifOpen(&source, readFromSource, &error));
    if (!gif) {
        return std::nullopt;
    }
    int transparentIndex = NO_TRANSPARENT_COLOR;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    // Extensions are consumed until the first image; the last control block before it decides the
    // transparency. A terminator reached first means no picture.
    while (DGifGetRecordType(gif.get(), &record) != GIF_ERROR) {
        if (record == IMAGE_DESC_RECORD_TYPE) {
            return readFrame(gif.get(), transparentIndex);
        }
        if (record != EXTENSION_RECORD_TYPE || !readExtension(gif.get(), transparentIndex)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace kavri::sim
