// Finds, measures and draws the mode pictures and the settings or lock picture.
#pragma once

#include "common/fixed_text.h"
#include "item/item_state.h"
#include "platform/platform.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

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

// The longest name that can name a picture: "2147483647_checked.png".
constexpr size_t longestIconName = 22;
using IconName = FixedText<longestIconName + 1>;

// Whether a name from the icon folder's listing may be `wanted` on the phone, whose file names
// match whatever their case. ASCII letters match in either case; a unit beyond ASCII where
// `wanted` has a letter is left for the image loader to decide, since a few of them fold onto
// ASCII letters.
bool mayBeIconName(std::u16string_view listed, std::u16string_view wanted);

// Which side of the mode icons `IconBar::measure` answers.
enum class IconSide { Width, Height };

class IconBar {
  public:
    IconBar(Platform& platform, ItemState& state);

    // Lists the icon folder once for a whole paint: until `forgetIconFolder`, measure and draw
    // look their names up in that listing. Without one, each call lists the folder for itself.
    void listIconFolder();
    void forgetIconFolder();

    // Holds a listing of the icon folder for its lifetime.
    class PaintListing {
      public:
        explicit PaintListing(IconBar& bar) : bar_(bar) { bar_.listIconFolder(); }
        PaintListing(const PaintListing&) = delete;
        PaintListing& operator=(const PaintListing&) = delete;
        ~PaintListing() { bar_.forgetIconFolder(); }

      private:
        IconBar& bar_;
    };

    // Takes the mode icons' size into `iconWidth` and `iconHeight`, from the picture of mode 1 in
    // the icon folder or else the built-in pictures' side, and answers the side asked for.
    int32_t measure(IconSide side);
    // Draws the picture of a mode, or of the settings column for mode 0, where it meets `area`,
    // what the paint redraws; a picture wholly outside it is not drawn.
    int32_t draw(DeviceContext context, const Rect& area, InstanceHandle moduleHandle, int32_t mode,
                 int32_t checked, int32_t top, int32_t rightMargin);

    // The scale of the last draw: 1 below 192 dots per inch, else 2; 0 before the first.
    int32_t scale = 0;
    // The cells the row is divided into; refreshLayout copies the mode count in the icon layout.
    int32_t modeCount = 4;
    // Where the first mode cell begins, unscaled: 24 with the settings icon, 0 without.
    int32_t cellsLeft = 24;
    // The last measure's icon size, or the settings box (20 x s) that painting sets before it.
    int32_t iconWidth = 32;
    int32_t iconHeight = 32;

  private:
    // The folder, a backslash and the longest icon name fit.
    using IconPath = DataPathText;

    // The icon folder's path; empty when the module folder is unknown.
    IconPath iconFolder() const;
    void readListing(const IconPath& folder);
    bool listed(std::u16string_view name) const;
    // Whether the listing may hold the stem with the extension, written into `name`.
    bool listedWithExtension(std::u16string_view stem, std::u16string_view extension,
                             IconName& name) const;
    // The first of the four extensions of the stem that the folder holds and that loads; none
    // without a folder.
    ImageHandle loadIconFile(std::u16string_view stem);
    ImageHandle choosePicture(InstanceHandle moduleHandle, int32_t mode, int32_t checked);
    bool lockChosen() const;
    // Whether this paint's area misses the settings column's picture whichever the phone document
    // chooses: known only where both are the built-in ones, in an area right of the column.
    bool settingsPictureMisses(const Rect& area, InstanceHandle moduleHandle, int32_t top);
    // Where a picture of `size` is copied: a mode's centred in its cell, the settings column's
    // from `top`; none where the row has no cell.
    std::optional<Rect> placeOf(ImageSize size, int32_t mode, int32_t top,
                                int32_t rightMargin) const;

    Platform& platform_;
    ItemState& state_;
    // The names of the listing that could name a picture; kept for its capacity between paints,
    // never for its content.
    std::vector<IconName> listing_;
    bool paintListing_ = false;
};

} // namespace kavri
