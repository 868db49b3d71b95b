#include "display/icon_bar.h"

#include "common/text.h"
#include "config/config_document.h"
#include "config/default_documents.h"
#include "display/geometry.h"
#include "display/layout.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>

namespace kavri {

namespace {

// The order is the precedence: when both "1.bmp" and "1.png" load, the first is used.
constexpr std::u16string_view iconExtensions[] = {u".bmp", u".gif", u".jpg", u".png"};
constexpr int32_t smallIconSide = 32;
constexpr int32_t largeIconSide = 64;

} // namespace

namespace pictures {

// Mode pictures form four runs of seven: 117 to 123 plain small, 124 to 130 plain large, 131 to
// 137 checked small and 138 to 144 checked large. Mode 3, checked and large, gives 137 + 3 = 140.
// Mode 0 uses 145 to 148 and ignores the checked flag.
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
    // Adding 48, half of 96, rounds to the nearest pixel: a side of 32 at density 131 gives 4240 /
    // 96 = 44. Rounding the magnitude and restoring the sign afterwards treats negative sides
    // symmetrically, and the 64-bit type keeps the lowest int32_t from overflowing.
    const int64_t magnitude = (std::llabs(int64_t{side}) * density + 48) / 96;
    return saturate(side < 0 ? -magnitude : magnitude);
}

} // namespace pictures

bool mayBeIconName(std::u16string_view listed, std::u16string_view wanted) {
    const auto lower = [](char16_t unit) {
        return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
    };
    if (listed.size() != wanted.size()) {
        return false;
    }
    for (size_t at = 0; at < wanted.size(); ++at) {
        const char16_t want = lower(wanted[at]);
        const bool letter = want >= u'a' && want <= u'z';
        // A listed "loc" plus the Kelvin sign and ".png" passes for "lock.png". A wrong match
        // costs only a failed load, after which loadIconFile tries the next extension.
        if (lower(listed[at]) != want && !(letter && listed[at] >= 0x80)) {
            return false;
        }
    }
    return true;
}

IconBar::IconBar(Platform& platform, ItemState& state) : platform_(platform), state_(state) {
    readScreenDpi(platform_, state_);
}

void IconBar::listIconFolder() {
    readListing(iconFolder());
    paintListing_ = true;
}

void IconBar::forgetIconFolder() {
    paintListing_ = false;
    listing_.clear();
}

IconBar::IconPath IconBar::iconFolder() const {
    return dataPathText(state_, paths::iconFolder);
}

void IconBar::readListing(const IconPath& folder) {
    listing_.clear();
    if (folder.empty()) {
        return;
    }
    IconPath wildcard = folder;
    wildcard.append(u"\\*");
    platform_.files().findFiles(wildcard.view(), [this](std::u16string_view name) {
        // Longer names cannot equal a picture name and would not fit an IconName, so they are
        // dropped here.
        if (name.size() <= longestIconName) {
            listing_.emplace_back(name);
        }
    });
}

bool IconBar::listed(std::u16string_view name) const {
    return std::any_of(listing_.begin(), listing_.end(),
                       [name](const IconName& entry) { return mayBeIconName(entry.view(), name); });
}

bool IconBar::listedWithExtension(std::u16string_view stem, std::u16string_view extension,
                                  IconName& name) const {
    name.assign(stem);
    return name.append(extension) && listed(name.view());
}

ImageHandle IconBar::loadIconFile(std::u16string_view stem) {
    if (!paintListing_) {
        readListing(iconFolder());
    }
    // A listing that holds no name, or no folder to list, rules out every file at once.
    if (listing_.empty()) {
        return ImageHandle::None;
    }
    const IconPath folder = iconFolder();
    for (const auto extension : iconExtensions) {
        IconName name;
        if (!listedWithExtension(stem, extension, name)) {
            continue;
        }
        IconPath path = folder;
        path.append(u"\\");
        path.append(name.view());
        const ImageHandle image = platform_.images().loadFile(path.view());
        if (image != ImageHandle::None) {
            return image;
        }
    }
    return ImageHandle::None;
}

// The pictures lie in the module folder that attach derived from the same library.
int32_t IconBar::measure(IconSide side) {
    const ImageHandle image = loadIconFile(u"1");
    if (image != ImageHandle::None) {
        const auto size = platform_.images().size(image);
        iconWidth = size.width;
        iconHeight = size.height;
        platform_.images().release(image);
    } else {
        const int32_t builtInSide = isLargeDensity(state_.dpiX) ? largeIconSide : smallIconSide;
        iconWidth = builtInSide;
        iconHeight = builtInSide;
    }
    return side == IconSide::Height ? iconHeight : iconWidth;
}

// The phone document is loaded on each call, so a changed SwitchOption shows at the next draw.
// choosePicture asks only for mode 0, which spares the mode cells this load.
bool IconBar::lockChosen() const {
    ConfigDocument phone(platform_.files());
    phone.load(dataPathText(state_, paths::phoneDocument).view());
    FixedText<260> switchOption;
    phone.getValue(u"SwitchOption", switchOption, 0);
    return parseDecimal(switchOption.view()) == pictures::lockSwitchOption;
}

ImageHandle IconBar::choosePicture(InstanceHandle moduleHandle, int32_t mode, int32_t checked) {
    const bool lock = mode == 0 && lockChosen();
    IconName stem;
    if (mode == 0) {
        stem.assign(lock ? u"lock" : u"settings");
    } else {
        appendDecimal(stem, mode);
        stem.append(checked == 1 ? u"_checked" : u"");
    }
    const ImageHandle file = loadIconFile(stem.view());
    if (file != ImageHandle::None) {
        return file;
    }
    const int32_t id = pictures::builtInId(mode, checked == 1, lock, isLargeDensity(state_.dpiX));
    if (id < pictures::firstId || id > pictures::lastId) {
        return ImageHandle::None;
    }
    return platform_.images().loadResource(moduleHandle, id);
}

// The picture's size is known only once it is loaded, but the built-in settings and lock pictures
// are the module's own: loading both costs less than reading the phone document, and where
// neither meets the area, nothing the document could choose is drawn.
bool IconBar::settingsPictureMisses(const Rect& area, InstanceHandle moduleHandle, int32_t top) {
    // An area that reaches into the column draws its picture there in most paints.
    if (!paintListing_ || area.left < textColumnEdge(state_)) {
        return false;
    }
    IconName name;
    for (const std::u16string_view stem : {u"settings", u"lock"}) {
        for (const auto extension : iconExtensions) {
            if (!listing_.empty() && listedWithExtension(stem, extension, name)) {
                return false;
            }
        }
    }
    for (const bool lock : {false, true}) {
        const ImageHandle image = platform_.images().loadResource(
            moduleHandle, pictures::builtInId(0, false, lock, isLargeDensity(state_.dpiX)));
        if (image == ImageHandle::None) {
            continue;
        }
        const auto place = placeOf(platform_.images().size(image), 0, top, 0);
        platform_.images().release(image);
        if (place && rectsMeet(*place, area)) {
            return false;
        }
    }
    return true;
}

std::optional<Rect> IconBar::placeOf(ImageSize size, int32_t mode, int32_t top,
                                     int32_t rightMargin) const {
    int32_t x = 2 * scale;
    int32_t y = iconHeight >= size.height ? (iconHeight - size.height) / 2 + top : top;
    if (mode >= 1) {
        const auto cells = cellGeometry(platform_.windows().screenWidth(), cellsLeft, rightMargin,
                                        scale, modeCount);
        if (!cells) {
            return std::nullopt;
        }
        x = saturate(int64_t{cells->cellStart(mode - 1)} + (cells->width - iconWidth) / 2);
        y = top;
    }
    return Rect{x, y, saturate(int64_t{x} + pictures::scaledSide(size.width, state_.dpiX)),
                saturate(int64_t{y} + pictures::scaledSide(size.height, state_.dpiY))};
}

int32_t IconBar::draw(DeviceContext context, const Rect& area, InstanceHandle moduleHandle,
                      int32_t mode, int32_t checked, int32_t top, int32_t rightMargin) {
    scale = scaleForDensity(state_.dpiX);
    // Every picture stands from `top` down: an area that ends above it needs no picture looked up.
    if (area.bottom <= top || (mode == 0 && settingsPictureMisses(area, moduleHandle, top))) {
        return 0;
    }
    const ImageHandle image = choosePicture(moduleHandle, mode, checked);
    if (image == ImageHandle::None) {
        return 0;
    }
    const auto destination = placeOf(platform_.images().size(image), mode, top, rightMargin);
    if (destination && rectsMeet(*destination, area)) {
        platform_.drawing().transparentImage(context, *destination, image,
                                             pictures::transparentKey);
    }
    platform_.images().release(image);
    return 0;
}

} // namespace kavri
