#include "device_images.h"

#include "resources/embedded_resources.h"
#include "text_codec.h"

#include <algorithm>

namespace kavri::sim {

const KeyedPicture& keyedBy(const LoadedPicture& loaded, uint32_t keyRgb) {
    if (!loaded.keyed || loaded.keyed->first != keyRgb) {
        const Picture& picture = loaded.picture;
        loaded.keyed.emplace(keyRgb,
                             keyedPicture(picture.pixels, picture.width, picture.height, keyRgb));
    }
    return loaded.keyed->second;
}

ImageHandle DeviceImages::keep(std::shared_ptr<const LoadedPicture> decoded) {
    const uintptr_t handle = nextHandle_++;
    loaded_.emplace_back(handle, std::move(decoded));
    return static_cast<ImageHandle>(handle);
}

// A file over the size cap is refused before it is read.
ImageHandle DeviceImages::loadFile(std::u16string_view path) {
    const auto stamp = files_.stamp(path);
    if (!stamp || stamp->size > kMaxPictureFileBytes) {
        return ImageHandle::None;
    }
    auto cached = fileCache_.find(path);
    if (cached == fileCache_.end() || cached->second.version != stamp->version) {
        ++fileDecodes_;
        const FileBytes bytes = files_.contents(path);
        auto picture = bytes ? decodePicture(*bytes) : std::nullopt;
        FilePicture entry{stamp->version, nullptr};
        if (picture) {
            entry.decoded = std::make_shared<const LoadedPicture>(
                LoadedPicture{std::move(*picture), "file:" + toUtf8(path), std::nullopt});
        }
        cached = fileCache_.insert_or_assign(std::u16string(path), std::move(entry)).first;
    }
    return cached->second.decoded ? keep(cached->second.decoded) : ImageHandle::None;
}

ImageHandle DeviceImages::loadResource(InstanceHandle, int32_t id) {
    auto cached = resourceCache_.find(id);
    if (cached == resourceCache_.end()) {
        for (const auto& resource : embeddedResources()) {
            if (resource.type == u"GIF" && resource.id == id) {
                if (auto picture = decodePicture(resource.bytes)) {
                    cached = resourceCache_
                                 .emplace(id, std::make_shared<const LoadedPicture>(LoadedPicture{
                                                  std::move(*picture), "res:" + std::to_string(id),
                                                  std::nullopt}))
                                 .first;
                }
                break;
            }
        }
    }
    if (cached == resourceCache_.end()) {
        return ImageHandle::None;
    }
    return keep(cached->second);
}

ImageSize DeviceImages::size(ImageHandle image) {
    const auto* loaded = find(image);
    // An unknown or released handle gives a default ImageSize instead of an error.
    return loaded ? ImageSize{loaded->picture.width, loaded->picture.height} : ImageSize{};
}

void DeviceImages::release(ImageHandle image) {
    const auto found = std::find_if(loaded_.begin(), loaded_.end(), [image](const auto& entry) {
        return entry.first == handleValue(image);
    });
    if (found == loaded_.end()) {
        // A handle that is not loaded, such as one released twice, is only counted; the loaded
        // pictures stay as they are.
        ++strayReleases_;
        return;
    }
    *found = std::move(loaded_.back());
    loaded_.pop_back();
}

const LoadedPicture* DeviceImages::find(ImageHandle image) const {
    const auto found = std::find_if(loaded_.begin(), loaded_.end(), [image](const auto& entry) {
        return entry.first == handleValue(image);
    });
    return found == loaded_.end() ? nullptr : found->second.get();
}

} // namespace kavri::sim
