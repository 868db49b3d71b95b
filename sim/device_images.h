// The phone's image loader: picture files of the device and the library's own resources.
#pragma once

#include "device_files.h"
#include "imaging/picture.h"
#include "platform/image_service.h"

#include <map>
#include <string>

namespace kavri::sim {

struct LoadedPicture {
    Picture picture;
    std::string source; // "file:<device path>" or "res:<id>"
};

class DeviceImages : public ImageService {
  public:
    explicit DeviceImages(DeviceFiles& files) : files_(files) {}

    ImageHandle loadFile(std::u16string_view path) override;
    ImageHandle loadResource(InstanceHandle module, int32_t id) override;
    ImageSize size(ImageHandle image) override;
    void release(ImageHandle image) override;

    const LoadedPicture* find(ImageHandle image) const;
    size_t liveCount() const { return loaded_.size(); }
    // Releases of pictures that were not live: released twice, or never loaded.
    size_t strayReleases() const { return strayReleases_; }

  private:
    ImageHandle keep(Picture picture, std::string source);

    DeviceFiles& files_;
    std::map<uintptr_t, LoadedPicture> loaded_;
    std::map<int32_t, Picture> resourceCache_;
    uintptr_t nextHandle_ = 1;
    size_t strayReleases_ = 0;
};

} // namespace kavri::sim
