// Any bytes through the format sniffer and every decoder behind it; what decodes must also
// survive a PNG round trip unchanged.
#include "imaging/picture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {
// Larger pictures would spend the fuzzing time in compression.
constexpr size_t kMaxRoundTripPixels = 64 * 1024;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto picture = kavri::sim::decodePicture(std::span(data, size));
    if (!picture || picture->pixels.size() > kMaxRoundTripPixels) {
        return 0;
    }
    if (kavri::sim::decodePng(kavri::sim::encodePng(*picture)) != picture) {
        std::abort();
    }
    return 0;
}
