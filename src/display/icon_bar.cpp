#include "display/icon_bar.h"

#include "common/text.h"
#include "config/config_document.h"
#include "config/default_documents.h"
#include "display/layout.h"

#include <cstdlib>

namespace kavri {

namespace {

constexpr std::u16string_view iconExtensions[] = {u".bmp", u".gif", u".jpg", u".png"};
constexpr int32_t smallIconSide = 32;
constexpr int32_t largeIconSide = 64;

} // namespace

namespace pictures {

int32_t builtInId(int32_t mode, bool checked, bool lock, bool large) {
    if (mode == 0) {
        return (lock ? lockSmall : settingsSmall) + (large ? 1 : 0);
    }
    // Each set holds modes 1 to 7; a later mode would land on a picture of another set.
    if (mode < 1 || mode > modesWithPictures) {
        return none;
    }
    const int32_t base = checked ? (large ? 137 : 130) : (large ? 123 : 116);
    return base + mode;
}

int32_t scaledSide(int32_t side, int32_t density) {
    const int64_t magnitude = (std::llabs(int64_t{side}) * density + 48) / 96;
    return saturate(side < 0 ? -magnitude : magnitude);
}

} // namespace pictures

IconBar::IconBar(Platform& platform, ItemState& state) : platform_(platform), state_(state) {
    readScreenDpi(platform_, state_);
}

std::u16string IconBar::iconFolder() const {
    return dataPath(state_, paths::iconFolder);
}

ImageHandle IconBar::loadIconFile(std::u16string_view folder, std::u16string_view name) const {
    if (folder.empty()) {
        return ImageHandle::None;
    }
    const std::u16string pathWithoutExtension =
        std::u16string(folder) + u"\\" + std::u16string(name);
    for (const auto extension : iconExtensions) {
        const ImageHandle image = platform_.images().loadFile(std::u16string(pathWithoutExtension) +
                                                              std::u16string(extension));
        if (image != ImageHandle::None) {
            return image;
        }
    }
    return ImageHandle::None;
}

// The pictures lie in the module folder that attach derived from the same library.
int32_t IconBar::measure(InstanceHandle, int32_t which) {
    const ImageHandle image = loadIconFile(iconFolder(), u"1");
    if (image != ImageHandle::None) {
        const auto size = platform_.images().size(image);
        iconWidth = size.width;
        iconHeight = size.height;
        platform_.images().release(image);
    } else {
        const int32_t side = state_.dpiX < largeDensity ? smallIconSide : largeIconSide;
        iconWidth = side;
        iconHeight = side;
    }
    return which == 1 ? iconHeight : iconWidth;
}

bool IconBar::lockChosen() const {
    ConfigDocument phone(platform_.files());
    phone.load(dataPath(state_, paths::phoneDocument));
    FixedText<260> switchOption;
    phone.getValue(u"SwitchOption", switchOption, 0);
    return parseDecimal(switchOption.view()) == pictures::lockSwitchOption;
}

ImageHandle IconBar::choosePicture(InstanceHandle moduleHandle, int32_t mode,
                                   int32_t checked) const {
    const bool lock = mode == 0 && lockChosen();
    const std::u16string stem = mode == 0 ? (lock ? u"lock" : u"settings")
                                          : decimalText(mode) + (checked == 1 ? u"_checked" : u"");
    const ImageHandle file = loadIconFile(iconFolder(), stem);
    if (file != ImageHandle::None) {
        return file;
    }
    const int32_t id = pictures::builtInId(mode, checked == 1, lock, state_.dpiX >= largeDensity);
    if (id < pictures::firstId || id > pictures::lastId) {
        return ImageHandle::None;
    }
    return platform_.images().loadResource(moduleHandle, id);
}

int32_t IconBar::draw(DeviceContext context, InstanceHandle moduleHandle, int32_t mode,
                      int32_t checked, int32_t top, int32_t rightMargin) {
    scale = scaleForDensity(state_.dpiX);
    const ImageHandle image = choosePicture(moduleHandle, mode, checked);
    if (image == ImageHandle::None) {
        return 0;
    }
    const auto size = platform_.images().size(image);
    int32_t x = 2 * scale;
    int32_t y = iconHeight >= size.height ? (iconHeight - size.height) / 2 + top : top;
    if (mode >= 1) {
        const auto cells = cellGeometry(platform_.windows().screenWidth(), cellsLeft, rightMargin,
                                        scale, modeCount);
        if (!cells) {
            platform_.images().release(image);
            return 0;
        }
        x = saturate(int64_t{cells->cellStart(mode - 1)} + (cells->width - iconWidth) / 2);
        y = top;
    }
    const Rect destination{x, y,
                           saturate(int64_t{x} + pictures::scaledSide(size.width, state_.dpiX)),
                           saturate(int64_t{y} + pictures::scaledSide(size.height, state_.dpiY))};
    platform_.drawing().transparentImage(context, destination, image, pictures::transparentKey);
    platform_.images().release(image);
    return 0;
}

} // namespace kavri
