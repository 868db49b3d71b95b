// JPEG through libjpeg-turbo's classic API. Its errors and its corrupt-data warnings end the
// decoding by a longjmp: a damaged file is refused instead of being patched with grey.
#include "imaging/picture.h"
#include "imaging/picture_buffer.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

namespace kavri::sim {
namespace {

// Progressive files may repeat scans without end; real encoders stay far below this.
constexpr int kMaxScans = 500;
// Working memory beyond the picture itself (progressive coefficients, tables).
constexpr long kMaxWorkingMemory = 512L << 20;

struct JpegErrors {
    jpeg_error_mgr manager; // first, so that libjpeg's pointer is also ours
    std::jmp_buf jump;
};

[[noreturn]] void abandonDecoding(j_common_ptr common) {
    std::longjmp(reinterpret_cast<JpegErrors*>(common->err)->jump, 1);
}

// Level -1 is a corrupt-data warning; other levels are traces.
void refuseCorruptData(j_common_ptr common, int level) {
    if (level < 0) {
        abandonDecoding(common);
    }
}

void discardMessage(j_common_ptr /*common*/) {}

void limitScans(j_common_ptr common) {
    if (reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > kMaxScans) {
        abandonDecoding(common);
    }
}

// Owns libjpeg's state, whatever way the decoding ends.
class JpegReadState {
  public:
    JpegReadState() {
        decompress.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = abandonDecoding;
        errors.manager.emit_message = refuseCorruptData;
        errors.manager.output_message = discardMessage;
        progress.progress_monitor = limitScans;
    }
    ~JpegReadState() { jpeg_destroy_decompress(&decompress); }
    JpegReadState(const JpegReadState&) = delete;
    JpegReadState& operator=(const JpegReadState&) = delete;

    jpeg_decompress_struct decompress{};
    JpegErrors errors{};
    jpeg_progress_mgr progress{};
};

// libjpeg reports errors by a longjmp back here; this frame holds nothing that needs destroying,
// and the caller owns the picture.
bool readRgba(JpegReadState& state, std::span<const uint8_t> bytes, Picture& picture) {
    jpeg_decompress_struct& decompress = state.decompress;
    if (setjmp(state.errors.jump)) {
        return false;
    }
    jpeg_create_decompress(&decompress);
    decompress.progress = &state.progress;
    decompress.mem->max_memory_to_use = kMaxWorkingMemory;
    jpeg_mem_src(&decompress, bytes.data(), bytes.size());
    jpeg_read_header(&decompress, TRUE);
    if (!detail::allocatePicture(picture, decompress.image_width, decompress.image_height,
                                 detail::kTransparent)) {
        return false;
    }
    decompress.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&decompress);
    // libjpeg writes whole rows into the picture: they must be exactly one picture row long.
    if (decompress.output_width != static_cast<JDIMENSION>(picture.width) ||
        decompress.output_height != static_cast<JDIMENSION>(picture.height) ||
        decompress.output_components != 4) {
        return false;
    }
    while (decompress.output_scanline < decompress.output_height) {
        JSAMPROW row = detail::rgbaRow(picture, decompress.output_scanline);
        jpeg_read_scanlines(&decompress, &row, 1);
    }
    jpeg_finish_decompress(&decompress);
    return true;
}

} // namespace

std::optional<Picture> decodeJpeg(std::span<const uint8_t> bytes) {
    JpegReadState state;
    Picture picture;
    if (!readRgba(state, bytes, picture)) {
        return std::nullopt;
    }
    detail::packRgbaBytes(picture);
    return picture;
}

} // namespace kavri::sim
