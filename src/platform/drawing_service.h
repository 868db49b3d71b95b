// Drawing: paint contexts, fonts from the system font, text, fills, colours and picture copies.
#pragma once

#include "platform/handles.h"
#include "platform/records.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kavri {

// The part of the platform's font description that the item changes: height (negative for a
// character height in pixels) and weight.
struct FontDescription {
    int32_t height = 0;
    int32_t weight = 0;
    std::u16string faceName;
};

struct TextExtent {
    int32_t width = 0;
    int32_t height = 0;
};

struct ScreenDensity {
    int32_t dpiX = 0;
    int32_t dpiY = 0;
};

class DrawingService {
  public:
    virtual ~DrawingService() = default;

    // Begins a paint of the invalidated region; a pending erase sends the background-erase
    // message to the window first. Ending it validates the window.
    virtual DeviceContext beginPaint(WindowHandle window) = 0;
    virtual void endPaint(WindowHandle window, DeviceContext context) = 0;
    // The bounds, in client coordinates, of what an open paint redraws.
    virtual Rect paintArea(DeviceContext context) = 0;

    virtual FontDescription systemFont() = 0;
    virtual FontHandle createFont(const FontDescription& description) = 0;
    // Returns the font that was selected before.
    virtual FontHandle selectFont(DeviceContext context, FontHandle font) = 0;
    virtual void deleteFont(FontHandle font) = 0;

    virtual BrushHandle createSolidBrush(Colour colour) = 0;
    virtual void deleteBrush(BrushHandle brush) = 0;
    virtual void fillRect(DeviceContext context, const Rect& rect, BrushHandle brush) = 0;

    virtual void setTextColour(DeviceContext context, Colour colour) = 0;
    virtual void setBackgroundColour(DeviceContext context, Colour colour) = 0;
    virtual void setTransparentBackground(DeviceContext context) = 0;
    virtual void drawText(DeviceContext context, std::u16string_view text, const Rect& rect,
                          uint32_t format) = 0;
    // The size of the text on one line in the selected font, as the platform measures it.
    virtual TextExtent textExtent(DeviceContext context, std::u16string_view text) = 0;

    // Copies the picture's pixels from its top-left corner into `destination` (no stretching),
    // leaving out the pixels of the key colour.
    virtual void transparentImage(DeviceContext context, const Rect& destination, ImageHandle image,
                                  Colour key) = 0;

    virtual ScreenDensity screenDensity() = 0;
};

} // namespace kavri
