#include "win32_images.h"

#include "native.h"
#include "wic_pictures.h"

#include <cstdlib>

namespace kavri::win32 {

ImageHandle Win32Images::loadFile(std::u16string_view path) {
    return toHandle<ImageHandle>(pictureFromFile(wide(path)));
}

ImageHandle Win32Images::loadResource(InstanceHandle module, int32_t id) {
    if (id <= 0 || id > 0xFFFF) {
        return ImageHandle::None;
    }
    const auto library = toNative<HMODULE>(module);
    const HRSRC resource = FindResourceW(library, MAKEINTRESOURCEW(static_cast<WORD>(id)), L"GIF");
    if (resource == nullptr) {
        return ImageHandle::None;
    }
    const HGLOBAL loaded = LoadResource(library, resource);
    const void* bytes = loaded == nullptr ? nullptr : LockResource(loaded);
    if (bytes == nullptr) {
        return ImageHandle::None;
    }
    return toHandle<ImageHandle>(
        pictureFromBytes({static_cast<const uint8_t*>(bytes), SizeofResource(library, resource)}));
}

ImageSize Win32Images::size(ImageHandle image) {
    BITMAP bitmap{};
    if (GetObjectW(toNative<HBITMAP>(image), sizeof bitmap, &bitmap) == 0) {
        return {};
    }
    return ImageSize{bitmap.bmWidth, std::abs(bitmap.bmHeight)};
}

void Win32Images::release(ImageHandle image) {
    DeleteObject(toNative<HBITMAP>(image));
}

} // namespace kavri::win32
