// Drawing with GDI: paint contexts, fonts made from the stock system font, text, fills, and the
// transparent copy of a picture.
#pragma once

#include "platform/drawing_service.h"

#include <map>
#include <windows.h>

namespace kavri::win32 {

class Win32Drawing : public DrawingService {
  public:
    DeviceContext beginPaint(WindowHandle window) override;
    void endPaint(WindowHandle window, DeviceContext context) override;
    Rect paintArea(DeviceContext context) override;
    FontDescription systemFont() override;
    FontHandle createFont(const FontDescription& description) override;
    FontHandle selectFont(DeviceContext context, FontHandle font) override;
    void deleteFont(FontHandle font) override;
    BrushHandle createSolidBrush(Colour colour) override;
    void deleteBrush(BrushHandle brush) override;
    void fillRect(DeviceContext context, const Rect& rect, BrushHandle brush) override;
    void setTextColour(DeviceContext context, Colour colour) override;
    void setBackgroundColour(DeviceContext context, Colour colour) override;
    void setTransparentBackground(DeviceContext context) override;
    void drawText(DeviceContext context, std::u16string_view text, const Rect& rect,
                  uint32_t format) override;
    TextExtent textExtent(DeviceContext context, std::u16string_view text) override;
    void transparentImage(DeviceContext context, const Rect& destination, ImageHandle image,
                          Colour key) override;
    ScreenDensity screenDensity() override;

  private:
    // The paint in progress of each window, from BeginPaint to EndPaint.
    std::map<HWND, PAINTSTRUCT> paints_;
};

} // namespace kavri::win32
