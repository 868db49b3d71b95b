#include "device_images.h"

#include "resources/embedded_resources.h"
#include "text_codec.h"

namespace kavri::sim {

ImageHandle DeviceImages::keep(Picture picture, std::string source) {
    const uintptr_t handle = nextHandle_++;
    loaded_[handle] = LoadedPicture{std::move(picture), std::move(source)};
    return static_cast<ImageHandle>(handle);
}

ImageHandle DeviceImages::loadFile(std::u16string_view path) {
    const auto bytes = files_.readFile(path);
    if (!bytes) {
        return ImageHandle::None;
    }
    auto picture = decodePicture(*bytes);
    if (!picture) {
        return ImageHandle::None;
    }
    return keep(std::move(*picture), "file:" + toUtf8(path));
}

ImageHandle DeviceImages::loadResource(InstanceHandle, int32_t id) {
    auto cached = resourceCache_.find(id);
    if (cached == resourceCache_.end()) {
        for (const auto& resource : embeddedResources()) {
            if (resource.type == u"GIF" && resource.id == id) {
                if (auto picture = decodePicture(resource.bytes)) {
                    cached = resourceCache_.emplace(id, std::move(*picture)).first;
                }
                break;
            }
        }
    }
    if (cached == resourceCache_.end()) {
        return ImageHandle::None;
    }
    return keep(cached->second, "res:" + std::to_string(id));
}

ImageSize DeviceImages::size(ImageHandle image) {
    const auto* loaded = find(image);
    return loaded ? ImageSize{loaded->picture.width, loaded->picture.height} : ImageSize{};
}

void DeviceImages::release(ImageHandle image) {
    if (loaded_.erase(handleValue(image)) == 0) {
        ++strayReleases_;
    }
}

const LoadedPicture* DeviceImages::find(ImageHandle image) const {
    const auto found = loaded_.find(handleValue(image));
    return found == loaded_.end() ? nullptr : &found->second;
}

} // namespace kavri::sim
