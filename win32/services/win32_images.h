// Pictures from files and from the library's own resources of type "GIF", loaded by the phone
// shell (SHLoadImageFile, SHLoadImageResource).
#pragma once

#include "platform/image_service.h"

namespace kavri::win32 {

class Win32Images : public ImageService {
  public:
    ImageHandle loadFile(std::u16string_view path) override;
    ImageHandle loadResource(InstanceHandle module, int32_t id) override;
    ImageSize size(ImageHandle image) override;
    void release(ImageHandle image) override;
};

} // namespace kavri::win32
