// Drawing with GDI: paint contexts, fonts made from the stock system font, text, fills, and the
// transparent copy of a picture.
#pragma once

#include "platform/drawing_service.h"

#include <cstdint>
#include <map>
#include <windows.h>

namespace kavri::win32 {

// A bitmap in a context of its own, kept from one drawing call to the next.
struct ScratchBitmap {
    HDC context = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ original = nullptr;
};

class Win32Drawing : public DrawingService {
  public:
    Win32Drawing() = default;
    ~Win32Drawing() override;
    Win32Drawing(const Win32Drawing&) = delete;
    Win32Drawing& operator=(const Win32Drawing&) = delete;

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
    // What a keyed copy works in: a context for the picture, a mask of its key pixels and a copy
    // with those pixels black, kept from one copy to the next and grown to the largest picture,
    // so that a copy makes no bitmap or context of its own.
    struct KeyedCopyScratch {
        HDC picture = nullptr;
        ScratchBitmap mask;
        ScratchBitmap work;
        int width = 0;
        int height = 0;
    };

    bool prepareScratch(int width, int height);

    // The paint in progress of each window, from BeginPaint to EndPaint.
    std::map<HWND, PAINTSTRUCT> paints_;
    KeyedCopyScratch scratch_;
};

} // namespace kavri::win32
