// The phone's image loader: picture files of the device and the library's own resources. A
// decoded picture is shared by every load of the same unchanged file or resource.
#pragma once

#include "device_files.h"
#include "imaging/picture.h"
#include "platform/image_service.h"
#include "render/framebuffer.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavri::sim {

struct LoadedPicture {
    Picture picture;
    std::string source; // "file:<device path>" or "res:<id>"
    // The picture ready for copies with the key last asked for, made at the first of them: a
    // decoded picture never changes, and a changed file is decoded into a new one.
    mutable std::optional<std::pair<uint32_t, KeyedPicture>> keyed;
};

// The loaded picture ready for copies that leave out keyRgb.
const KeyedPicture& keyedBy(const LoadedPicture& loaded, uint32_t keyRgb);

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
    // Files decoded so far: a file is decoded again only when it has changed.
    size_t fileDecodes() const { return fileDecodes_; }

  private:
    ImageHandle keep(std::shared_ptr<const LoadedPicture> decoded);

    // A file's picture as of one version of its content; null when it is not a picture.
    struct FilePicture {
        uint64_t version = 0;
        std::shared_ptr<const LoadedPicture> decoded;
    };

    DeviceFiles& files_;
    std::vector<std::pair<uintptr_t, std::shared_ptr<const LoadedPicture>>> loaded_;
    std::map<std::u16string, FilePicture, std::less<>> fileCache_;
    std::map<int32_t, std::shared_ptr<const LoadedPicture>> resourceCache_;
    uintptr_t nextHandle_ = 1;
    size_t strayReleases_ = 0;
    size_t fileDecodes_ = 0;
};

} // namespace kavri::sim
