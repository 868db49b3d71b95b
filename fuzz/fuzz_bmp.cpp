// Any bytes through the BMP decoder: it refuses them or returns a consistent picture.
#include "imaging/picture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto picture = kavri::sim::decodeBmp(std::span(data, size));
    if (picture && picture->pixels.size() !=
                       static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height)) {
        std::abort();
    }
    return 0;
}
