/*
 * Repaints the walked item's state from scratch on a second simulated phone and measures the
 * picture on screen against it. coldPaint starts the item on the walked phone's device folder,
 * overwrites what the start read with the walked item's own state, and returns the picture of a
 * full paint with its draw operations. pictureDifference compares two such pictures pixel by
 * pixel. inkCollisions works from the operations instead: it redraws each text and image
 * separately as a mask over the item's area, so that overlapping ink can still be told apart, and
 * tests the masks for contact.
 */
#include "cold_paint.h"

#include "display/icon_bar.h"
#include "platform/messages.h"
#include "text_codec.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace kavri::walk {

namespace {

using test::SimSession;

// The item's settings, mode count and labels as the walked item holds them: what its starts,
// refreshes and taps made of the documents, whatever the documents say now.
void takeSettings(const ItemState& from, ItemState& to) {
    to.textMode = from.textMode;
    to.showDate = from.showDate;
    to.showSignal = from.showSignal;
    to.oneLine = from.oneLine;
    to.rightMargin = from.rightMargin;
    to.showSettingsIcon = from.showSettingsIcon;
    to.settingsColumnWidth = from.settingsColumnWidth;
    to.currentMode = from.currentMode;
    to.modeCount = from.modeCount;
    to.itemHeight = from.itemHeight;
    to.modeLabel.assign(from.modeLabel.view());
    to.tooManyModesText.assign(from.tooManyModesText.view());
    to.selected = from.selected;
    // Set to zero rather than taken over, so the cold paint does not depend on where the walked
    // item stands with it.
    to.skipNextWatermark = 0;
    // Goes through the pointer: each item keeps its own icon bar and only these two numbers cross
    // over. Both pointers must be set.
    to.iconBar->cellsLeft = from.iconBar->cellsLeft;
    to.iconBar->modeCount = from.iconBar->modeCount;
}

// The radio as the item last saw it: the level is the percentage once a paint has shown it.
sim::RadioState shownRadio(const ItemState& state, sim::RadioState radio) {
    // An empty operator name in the state means that none was shown, so the radio loses its name
    // and its level too. It came in by value, so the walked phone's radio is untouched.
    if (state.operatorName.view().empty()) {
        radio.operatorName.reset();
        radio.signalLevel = 0;
        return radio;
    }
    radio.operatorName = std::u16string(state.operatorName.view());
    // With showSignal at 1 a held level of 50 becomes 32750 for the radio; with any other setting
    // the held level goes over as it is.
    radio.signalLevel =
        static_cast<uint32_t>(state.showSignal == 1 ? state.signalLevel * 655 : state.signalLevel);
    return radio;
}

} // namespace

sim::Picture itemPicture(SimSession& session) {
    return session.host().itemScreenshot();
}

std::optional<std::string> pictureDifference(const sim::Picture& shown, const sim::Picture& cold) {
    // Has to come first: std::mismatch below runs over the whole of shown and would read past the
    // end of a smaller cold picture.
    if (shown.width != cold.width || shown.height != cold.height) {
        return "the item is " + std::to_string(shown.width) + " x " + std::to_string(shown.height) +
               ", cold " + std::to_string(cold.width) + " x " + std::to_string(cold.height);
    }
    const auto first =
        std::mismatch(shown.pixels.begin(), shown.pixels.end(), cold.pixels.begin()).first;
    if (first == shown.pixels.end()) {
        return std::nullopt;
    }
    size_t count = 0;
    for (size_t i = 0; i < shown.pixels.size(); ++i) {
        count += shown.pixels[i] != cold.pixels[i] ? 1 : 0;
    }
    // The pixels lie row by row, so index 2405 in a picture 240 wide is at (5, 10).
    const auto at = static_cast<size_t>(first - shown.pixels.begin());
    const auto width = static_cast<size_t>(shown.width);
    std::ostringstream text;
    // std::hex comes after the count and the position, which stay decimal, and holds for both
    // colours. The colours are printed without their top byte, although the comparison covers it.
    text << count << " pixels differ, the first at (" << at % width << ", " << at / width << "): #"
         << std::hex << (*first & 0xFFFFFFu) << ", cold #" << (cold.pixels[at] & 0xFFFFFFu);
    return text.str();
}

ColdPaint coldPaint(SimSession& walked, Status status) {
    // Built on a small screen and given the walked one before its start, as a `screen` line
    // does: the Today screen then lays out its background once.
    SimSession cold(sim::ScreenConfig{16, 16, 96, 96}, walked.deviceFolder());
    const sim::ScreenConfig& screen = walked.phone().screenConfig();
    const ItemState& shown = walked.state();
    const auto& radio = walked.phone().deviceTelephony.radio;
    // Clock and radio are set before the start below, so that the item finds them in place from
    // its first paint on.
    cold.phone().clock.setLocalTime(status == Status::Shown ? shown.clock
                                                            : walked.phone().clock.localTime());
    cold.phone().deviceTelephony.radio = status == Status::Shown ? shownRadio(shown, radio) : radio;
    cold.phone().deviceProcesses.companionPresent = walked.phone().deviceProcesses.companionPresent;
    // Run as scenario text, for instance screen 240 320 96 96, then locale, then start. The start
    // comes last so that the item comes up under the walked phone's screen and locale.
    cold.run("screen " + std::to_string(screen.width) + " " + std::to_string(screen.height) + " " +
             std::to_string(screen.dpiX) + " " + std::to_string(screen.dpiY) + "\nlocale " +
             walked.phone().deviceLocale.localeName() + "\nstart");

    // Only after the start, which fills the state from the documents; done earlier, this would be
    // overwritten.
    takeSettings(shown, cold.state());
    const Rect walkedRect = walked.host().itemScreenRect();
    auto& windows = cold.phone().windowManager;
    windows.moveWindow(cold.host().itemWindow(), walkedRect.left, walkedRect.top,
                       walkedRect.right - walkedRect.left, walkedRect.bottom - walkedRect.top,
                       true);
    // Lets the paints of the start and the move finish, so that what follows the mark stems from
    // the invalidate alone.
    windows.runUntilIdle();
    const size_t mark = cold.mark();
    // No rectangle means the whole window, and true has the background erased, so nothing of
    // earlier paints remains in the picture.
    windows.invalidate(cold.host().itemWindow(), nullptr, true);
    windows.runUntilIdle();
    const auto paints = cold.eventsSince(mark, "paint");
    // The cold phone ends with this function, so the result holds the picture and the operations
    // by value. Without a paint event the operations are an empty array.
    ColdPaint paint{itemPicture(cold),
                    paints.empty() ? nlohmann::json::array() : paints.back()["ops"]};
    return paint;
}

namespace {

// What one operation draws, on its own. The mask is indexed y * width + x, and the box's right and
// bottom are exclusive.
struct Ink {
    std::string what;
    std::vector<uint8_t> mask; // 1 where drawn, over the item's area
    Rect box{0, 0, 0, 0};      // around what is drawn, one pixel wider on every side
};

// Sets the box from the mask: a single pixel at (5, 3) gives 4, 2, 7, 5. The margin lets touches()
// find ink that is merely adjacent, as the bare boxes of two neighbouring pixels would not
// overlap. An empty mask leaves the box at zeros, and then nothing touches it.
void frame(Ink& ink, int32_t width) {
    bool any = false;
    for (size_t i = 0; i < ink.mask.size(); ++i) {
        if (ink.mask[i] == 0) {
            continue;
        }
        const int32_t x = static_cast<int32_t>(i % static_cast<size_t>(width));
        const int32_t y = static_cast<int32_t>(i / static_cast<size_t>(width));
        // The first pixel replaces the zero box; taking the minimum with that box would hold left
        // and top at 0 or less.
        ink.box = any ? Rect{std::min(ink.box.left, x - 1), std::min(ink.box.top, y - 1),
                             std::max(ink.box.right, x + 2), std::max(ink.box.bottom, y + 2)}
                      : Rect{x - 1, y - 1, x + 2, y + 2};
        any = true;
    }
}

Ink textInk(const nlohmann::json& op, const sim::Picture& area, const sim::TextRenderer& text) {
    sim::Framebuffer target(area.width, area.height, 0);
    const auto& r = op["rect"];
    const Rect rect{r[0].get<int32_t>(), r[1].get<int32_t>(), r[2].get<int32_t>(),
                    r[3].get<int32_t>()};
    const uint32_t format = op["format"] == "center"
                                ? draw::TextCenter | draw::TextVCenter | draw::TextSingleLine
                                : draw::TextLeft;
    // White on a zeroed buffer instead of the operation's own colour, so any pixel that is not
    // zero is ink, faint edges included.
    text.drawText(target, sim::fromUtf8(op["text"].get<std::string>()), rect, format,
                  sim::FontSpec{op["size"].get<int32_t>(), op["weight"].get<int32_t>()}, 0xFFFFFF,
                  Rect{0, 0, area.width, area.height});
    Ink ink{"the text \"" + op["text"].get<std::string>() + "\" at (" + std::to_string(rect.left) +
                ", " + std::to_string(rect.top) + ")",
            std::vector<uint8_t>(target.pixels().size())};
    std::transform(target.pixels().begin(), target.pixels().end(), ink.mask.begin(),
                   [](uint32_t pixel) { return pixel != 0 ? 1 : 0; });
    frame(ink, area.width);
    return ink;
}

// The picture's own pixels: a transparent copy draws neither its key colour nor anything past
// the picture's size, however large the destination.
Ink pictureInk(const nlohmann::json& op, const sim::Picture& area, SimSession& session) {
    const int32_t left = op["x"].get<int32_t>();
    const int32_t top = op["y"].get<int32_t>();
    const std::string source = op.value("source", std::string());
    Ink ink{"the picture " + source + " at (" + std::to_string(left) + ", " + std::to_string(top) +
                ")",
            std::vector<uint8_t>(static_cast<size_t>(area.width) * area.height, 0)};
    auto& images = session.phone().deviceImages;
    // A source of res:12 loads resource 12; any other must have a five-character prefix before the
    // file name.
    const ImageHandle image =
        source.starts_with("res:")
            ? images.loadResource(session.state().moduleHandle, std::stoi(source.substr(4)))
            : images.loadFile(sim::fromUtf8(source.substr(5)));
    const sim::LoadedPicture* loaded = images.find(image);
    // A picture that is not found has no ink and so collides with nothing.
    if (loaded == nullptr) {
        return ink;
    }
    // Refers into the loaded image, so the release has to wait until the loop is done.
    const sim::Picture& picture = loaded->picture;
    const int32_t width = std::min(op["w"].get<int32_t>(), picture.width);
    const int32_t height = std::min(op["h"].get<int32_t>(), picture.height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t pixel = picture.pixels[static_cast<size_t>(y) * picture.width + x];
            const bool drawn =
                (pixel >> 24) != 0 && (pixel & 0xFFFFFFu) != sim::toRgb(pictures::transparentKey);
            // The operation may place the picture partly outside the item; those pixels are cut
            // off and must not index the mask.
            if (drawn && x + left >= 0 && y + top >= 0 && x + left < area.width &&
                y + top < area.height) {
                ink.mask[static_cast<size_t>(y + top) * area.width + x + left] = 1;
            }
        }
    }
    images.release(image);
    frame(ink, area.width);
    return ink;
}

// Ink meets ink when a drawn pixel of one lies on or beside (the 8 neighbours) one of the other.
bool touches(const Ink& a, const Ink& b, const sim::Picture& area) {
    // Any pixel of a that meets b lies in b's widened box, so only the overlap of the boxes needs
    // searching. The loops clamp it because a box can reach one pixel beyond the area.
    const Rect common = sim::intersection(a.box, b.box);
    for (int32_t y = std::max(common.top, 0); y < std::min(common.bottom, area.height); ++y) {
        for (int32_t x = std::max(common.left, 0); x < std::min(common.right, area.width); ++x) {
            if (a.mask[static_cast<size_t>(y) * area.width + x] == 0) {
                continue;
            }
            for (int32_t dy = -1; dy <= 1; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t nx = x + dx;
                    const int32_t ny = y + dy;
                    // Without the bounds, x - 1 at column 0 would read the end of the row above.
                    if (nx >= 0 && ny >= 0 && nx < area.width && ny < area.height &&
                        b.mask[static_cast<size_t>(ny) * area.width + nx] != 0) {
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

} // namespace

std::vector<std::string> inkCollisions(const nlohmann::json& ops, const sim::Picture& area,
                                       SimSession& session) {
    const sim::TextRenderer* renderer = session.phone().screenDrawing.textRenderer();
    std::vector<Ink> texts;
    std::vector<Ink> pictures;
    for (const auto& op : ops) {
        if (op["op"] == "text" && !op["text"].get<std::string>().empty()) {
            texts.push_back(textInk(op, area, *renderer));
        } else if (op["op"] == "image") {
            pictures.push_back(pictureInk(op, area, session));
        }
    }
    std::vector<std::string> faults;
    // Each pair of texts is tested once, as j stays above i, and each text then against each
    // picture. Two pictures are not compared with each other.
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j) {
            if (touches(texts[i], texts[j], area)) {
                faults.push_back(texts[i].what + " runs into " + texts[j].what);
            }
        }
        for (const Ink& picture : pictures) {
            if (touches(texts[i], picture, area)) {
                faults.push_back(texts[i].what + " runs into " + picture.what);
            }
        }
    }
    return faults;
}

} // namespace kavri::walk
