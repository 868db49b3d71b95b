// Finds, measures and draws the mode pictures and the settings or lock picture.
#pragma once

#include "item/item_state.h"
#include "platform/platform.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kavri {

namespace pictures {
constexpr Colour transparentKey = rgb(255, 0, 255);
constexpr int32_t firstId = 117;
constexpr int32_t lastId = 148;
constexpr int32_t settingsSmall = 145;
constexpr int32_t lockSmall = 147;
constexpr int32_t lockSwitchOption = 10;
constexpr int32_t modesWithPictures = 7;
constexpr int32_t none = 0;

// The built-in picture of a mode cell (modes 1 to 7) or of the settings column (mode 0); `none`
// for any other mode.
int32_t builtInId(int32_t mode, bool checked, bool lock, bool large);
// The copy rectangle's side for a picture side v at a density: v x density / 96, rounded.
int32_t scaledSide(int32_t side, int32_t density);
} // namespace pictures

class IconBar {
  public:
    IconBar(Platform& platform, ItemState& state);

    int32_t measure(InstanceHandle moduleHandle, int32_t which);
    int32_t draw(DeviceContext context, InstanceHandle moduleHandle, int32_t mode, int32_t checked,
                 int32_t top, int32_t rightMargin);

    int32_t scale = 0;
    int32_t modeCount = 4;
    int32_t cellsLeft = 24;
    int32_t iconWidth = 32;
    int32_t iconHeight = 32;

  private:
    std::u16string iconFolder() const;
    // The first of the four extensions of folder\name that loads; none without a folder.
    ImageHandle loadIconFile(std::u16string_view folder, std::u16string_view name) const;
    ImageHandle choosePicture(InstanceHandle moduleHandle, int32_t mode, int32_t checked) const;
    bool lockChosen() const;

    Platform& platform_;
    ItemState& state_;
};

} // namespace kavri
