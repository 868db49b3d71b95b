// The item library's built-in resources as the simulated phone finds them: the 32 pictures
// (type "GIF", ids 117 to 148, PNG bytes), compiled in from src/resources/pictures.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kavri {

struct EmbeddedResource {
    std::u16string_view type;
    int32_t id;
    std::span<const uint8_t> bytes;
};

// Every resource of the library, in ascending id order.
std::span<const EmbeddedResource> embeddedResources();

} // namespace kavri
