// Pictures loaded from files and from the library's own resources.
#pragma once

#include "platform/handles.h"

#include <cstdint>
#include <string_view>

namespace kavri {

struct ImageSize {
    int32_t width = 0;
    int32_t height = 0;
};

class ImageService {
  public:
    virtual ~ImageService() = default;

    // ImageHandle::None when the file is missing or is not a picture.
    virtual ImageHandle loadFile(std::u16string_view path) = 0;
    // A picture resource of type "GIF" with a numeric id; None when there is none.
    virtual ImageHandle loadResource(InstanceHandle module, int32_t id) = 0;
    virtual ImageSize size(ImageHandle image) = 0;
    virtual void release(ImageHandle image) = 0;
};

} // namespace kavri
