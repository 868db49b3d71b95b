#include "screen_drawing.h"

#include "platform/messages.h"

#include <stdexcept>

namespace kavri::sim {

namespace {

// Never entered in fonts_, so selectedFont misses it and falls back to systemFont(), which follows
// the current density.
constexpr uintptr_t systemFontHandle = 1;

FontSpec specOf(int32_t height, int32_t weight) {
    return FontSpec{std::max(1, std::abs(height)), weight};
}

int32_t systemFontHeight(const ScreenDensity& density) {
    return -12 * (density.dpiX >= 192 ? 2 : 1);
}

} // namespace

ScreenDrawing::ScreenDrawing(WindowManager& windows, DeviceImages& images, ScreenDensity density)
    : windows_(windows), images_(images), density_(density) {
    configure(windows.screenWidth(), windows.screenHeight(), density);
}

// The fonts are looked for and opened at the first text: a run that draws none never pays.
const TextRenderer& ScreenDrawing::renderer() const {
    // A failed search leaves text_ null, so the next call searches again.
    if (!text_) {
        text_ = TextRenderer::create();
        if (!text_) {
            throw std::runtime_error("no font file found: install fonts-wine or fonts-dejavu-core, "
                                     "or point KAVRI_FONT_DIR at a folder with tahoma.ttf");
        }
    }
    return *text_;
}

// Replaces the framebuffer with a white one, so what was drawn is lost and references from
// screen() dangle. Open contexts keep the clip and origin they were given at beginPaint.
void ScreenDrawing::configure(int32_t width, int32_t height, ScreenDensity density) {
    density_ = density;
    screen_ = std::make_unique<Framebuffer>(width, height, 0xFFFFFF);
}

ScreenDrawing::Context* ScreenDrawing::find(DeviceContext context) {
    return contexts_.find(handleValue(context));
}

const ScreenDrawing::Context* ScreenDrawing::find(DeviceContext context) const {
    return contexts_.find(handleValue(context));
}

Rect ScreenDrawing::toScreen(const Context& context, const Rect& rect) const {
    return Rect{rect.left + context.origin.x, rect.top + context.origin.y,
                rect.right + context.origin.x, rect.bottom + context.origin.y};
}

// Takes the window's invalid region, or the whole client area when there is none, and fixes the
// context's clip as that region on screen cut to the window's visible part. With the client at (0,
// 26), a region (10, 0, 50, 20) becomes (10, 26, 50, 46) before the cut.
DeviceContext ScreenDrawing::beginPaint(WindowHandle window) {
    bool erase = false;
    const Rect client = windows_.clientRect(window);
    const Rect region = windows_.takeInvalid(window, erase).value_or(client);
    const Rect screen = windows_.screenRectOf(window);
    Context context;
    context.window = window;
    context.origin = Point{screen.left, screen.top};
    context.paintedClip = region;
    context.clip = intersection(toScreen(context, region), windows_.visibleScreenClip(window));
    context.font = static_cast<FontHandle>(systemFontHandle);
    const auto handle = static_cast<DeviceContext>(nextHandle_++);
    // Stored before the erase message goes out, because the handler receives this handle and can
    // only draw once it resolves.
    contexts_.put(handleValue(handle)) = context;
    if (erase) {
        windows_.sendMessage(window, msg::EraseBackground, handleValue(handle), 0);
    }
    return handle;
}

void ScreenDrawing::endPaint(WindowHandle, DeviceContext context) {
    auto* open = find(context);
    if (open == nullptr) {
        return;
    }
    contexts_.erase(handleValue(context));
}

// The region as beginPaint took it, in client coordinates and not narrowed to the window's visible
// part.
Rect ScreenDrawing::paintArea(DeviceContext context) {
    const auto* open = find(context);
    return open != nullptr ? open->paintedClip : Rect{};
}

FontDescription ScreenDrawing::systemFont() {
    return FontDescription{systemFontHeight(density_), draw::WeightNormal, u"Tahoma"};
}

FontHandle ScreenDrawing::createFont(const FontDescription& description) {
    // Contexts, fonts and brushes draw from one counter, so a brush handle given to deleteFont
    // finds nothing and counts as a stray deletion.
    const uintptr_t handle = nextHandle_++;
    fonts_.put(handle) = description;
    return static_cast<FontHandle>(handle);
}

// Returns the font selected before, so the caller can put it back; the first call on a context
// gets the system font's handle. The new handle is not checked here: one that is not live draws as
// the system font.
FontHandle ScreenDrawing::selectFont(DeviceContext context, FontHandle font) {
    auto* open = find(context);
    if (open == nullptr) {
        return FontHandle::None;
    }
    const FontHandle previous = open->font;
    open->font = font;
    return previous;
}

// A context that still has the font selected falls back to the system font, since contexts hold
// the handle and look it up at each use.
void ScreenDrawing::deleteFont(FontHandle font) {
    if (!fonts_.erase(handleValue(font))) {
        ++strayDeletions_;
    }
}

FontSpec ScreenDrawing::selectedSpec(const Context& context) const {
    if (const FontDescription* found = fonts_.find(handleValue(context.font))) {
        return specOf(found->height, found->weight);
    }
    return specOf(systemFontHeight(density_), draw::WeightNormal);
}

BrushHandle ScreenDrawing::createSolidBrush(Colour colour) {
    const uintptr_t handle = nextHandle_++;
    brushes_.put(handle) = colour;
    return static_cast<BrushHandle>(handle);
}

void ScreenDrawing::deleteBrush(BrushHandle brush) {
    if (!brushes_.erase(handleValue(brush))) {
        ++strayDeletions_;
    }
}

std::optional<Colour> ScreenDrawing::brushColour(BrushHandle brush) const {
    const Colour* found = brushes_.find(handleValue(brush));
    return found == nullptr ? std::nullopt : std::optional<Colour>(*found);
}

void ScreenDrawing::fillColour(DeviceContext context, const Rect& rect, Colour colour) {
    auto* open = find(context);
    if (open == nullptr) {
        return;
    }
    screen_->fill(toScreen(*open, rect), toRgb(colour), open->clip);
}

// Draws four strips one pixel thick, inside the rectangle because right and bottom are exclusive:
// for (10, 10, 30, 20) the bottom strip is row 19 and the right one column 29.
void ScreenDrawing::frame(DeviceContext context, const Rect& rect, Colour colour) {
    auto* open = find(context);
    if (open == nullptr) {
        return;
    }
    const Rect r = toScreen(*open, rect);
    const uint32_t rgb = toRgb(colour);
    screen_->fill(Rect{r.left, r.top, r.right, r.top + 1}, rgb, open->clip);
    screen_->fill(Rect{r.left, r.bottom - 1, r.right, r.bottom}, rgb, open->clip);
    screen_->fill(Rect{r.left, r.top, r.left + 1, r.bottom}, rgb, open->clip);
    screen_->fill(Rect{r.right - 1, r.top, r.right, r.bottom}, rgb, open->clip);
}

// A brush that is not live draws nothing.
void ScreenDrawing::fillRect(DeviceContext context, const Rect& rect, BrushHandle brush) {
    if (const auto colour = brushColour(brush)) {
        fillColour(context, rect, *colour);
    }
}

void ScreenDrawing::setTextColour(DeviceContext context, Colour colour) {
    if (auto* open = find(context)) {
        open->text = colour;
    }
}

void ScreenDrawing::setBackgroundColour(DeviceContext context, Colour colour) {
    if (auto* open = find(context)) {
        open->background = colour;
    }
}

// Lasts until endPaint: no other method clears the flag, and a new context starts opaque.
void ScreenDrawing::setTransparentBackground(DeviceContext context) {
    if (auto* open = find(context)) {
        open->transparent = true;
    }
}

Colour ScreenDrawing::textColour(DeviceContext context) const {
    const auto* open = find(context);
    return open ? open->text : 0;
}

Colour ScreenDrawing::backgroundColour(DeviceContext context) const {
    const auto* open = find(context);
    return open ? open->background : 0x00FFFFFF;
}

TextExtent ScreenDrawing::textExtent(DeviceContext context, std::u16string_view text) {
    const auto* open = find(context);
    if (open == nullptr) {
        return {};
    }
    const FontSpec fontSpec = selectedSpec(*open);
    return TextExtent{renderer().measureWidth(text, fontSpec), renderer().lineHeight(fontSpec)};
}

void ScreenDrawing::drawText(DeviceContext context, std::u16string_view text, const Rect& rect,
                             uint32_t format) {
    auto* open = find(context);
    if (open == nullptr) {
        return;
    }
    const FontSpec fontSpec = selectedSpec(*open);
    const Rect screenRect = toScreen(*open, rect);
    if (!open->transparent) {
        const int32_t width = renderer().measureWidth(text, fontSpec);
        screen_->fill(Rect{screenRect.left, screenRect.top, screenRect.left + width,
                           screenRect.top + renderer().lineHeight(fontSpec)},
                      toRgb(open->background), intersection(open->clip, screenRect));
    }
    renderer().drawText(*screen_, text, screenRect, format, fontSpec, toRgb(open->text),
                        open->clip);
}

void ScreenDrawing::transparentImage(DeviceContext context, const Rect& destination,
                                     ImageHandle image, Colour key) {
    auto* open = find(context);
    const auto* loaded = images_.find(image);
    if (open == nullptr || loaded == nullptr) {
        return;
    }
    const Rect target = toScreen(*open, destination);
    screen_->copyTransparent(target.left, target.top, destination.right - destination.left,
                             destination.bottom - destination.top, keyedBy(*loaded, toRgb(key)), 0,
                             0, open->clip);
}

void ScreenDrawing::drawBackground(DeviceContext context, const Rect& rect,
                                   const Framebuffer& background) {
    if (auto* open = find(context)) {
        screen_->copyArea(background, toScreen(*open, rect), open->clip);
    }
}

} // namespace kavri::sim
