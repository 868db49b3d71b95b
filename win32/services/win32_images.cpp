/*
 * Leaves the loading of pictures to the phone shell and treats the results as GDI bitmaps, which
 * the caller must give to release when done.
 */
#include "win32_images.h"

#include "native.h"
#include "phone/phone_api.h"

#include <cstdlib>

namespace kavri::win32 {

ImageHandle Win32Images::loadFile(std::u16string_view path) {
    const std::wstring name = wide(path);
    return toHandle<ImageHandle>(SHLoadImageFile(name.c_str()));
}

ImageHandle Win32Images::loadResource(InstanceHandle module, int32_t id) {
    // Resource ids are 16-bit numbers, so anything outside 1 to 65535 is refused before the cast
    // could change its meaning.
    if (id <= 0 || id > 0xFFFF) {
        return ImageHandle::None;
    }
    return toHandle<ImageHandle>(
        SHLoadImageResource(toNative<HINSTANCE>(module), static_cast<UINT>(id)));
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
