// Drawing onto the simulated screen: paint contexts, fonts, brushes, text and pictures.
#pragma once

#include "common/handle_table.h"
#include "device_images.h"
#include "platform/drawing_service.h"
#include "render/framebuffer.h"
#include "render/text_renderer.h"
#include "window_manager.h"

#include <memory>

namespace kavri::sim {

class ScreenDrawing : public DrawingService {
  public:
    ScreenDrawing(WindowManager& windows, DeviceImages& images, ScreenDensity density);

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
    ScreenDensity screenDensity() override { return density_; }

    // The simulated phone's own side
    void configure(int32_t width, int32_t height, ScreenDensity density);
    Framebuffer& screen() { return *screen_; }
    const TextRenderer* textRenderer() const { return &renderer(); }
    std::optional<Colour> brushColour(BrushHandle brush) const;
    Colour textColour(DeviceContext context) const;
    Colour backgroundColour(DeviceContext context) const;
    // Fills with a colour directly, for the system's own drawing.
    void fillColour(DeviceContext context, const Rect& rect, Colour colour);
    void frame(DeviceContext context, const Rect& rect, Colour colour);
    // The Today screen's background picture, under a window's rectangle.
    void drawBackground(DeviceContext context, const Rect& rect, const Framebuffer& background);
    size_t liveFonts() const { return fonts_.size(); }
    size_t liveBrushes() const { return brushes_.size(); }
    size_t openContexts() const { return contexts_.size(); }
    // Deletions of fonts and brushes that were not live: released twice, or never made.
    size_t strayDeletions() const { return strayDeletions_; }

  private:
    struct Context {
        WindowHandle window;
        // Computed once in beginPaint; later moves of the window do not change it.
        Rect clip;    // screen coordinates
        Point origin; // screen position of the client's (0, 0)
        // beginPaint replaces None with the system font's handle.
        FontHandle font = FontHandle::None;
        Colour text = 0;
        Colour background = 0x00FFFFFF;
        bool transparent = false;
        Rect paintedClip; // client coordinates
    };
    Context* find(DeviceContext context);
    const Context* find(DeviceContext context) const;
    Rect toScreen(const Context& context, const Rect& rect) const;
    // The size and weight of the font a context draws with: the system font's unless one of
    // those made is selected.
    FontSpec selectedSpec(const Context& context) const;

    // Held by reference, like the images, so both must outlive this object.
    WindowManager& windows_;
    DeviceImages& images_;
    ScreenDensity density_;
    std::unique_ptr<Framebuffer> screen_;
    const TextRenderer& renderer() const;

    // Mutable so that const callers can trigger the first opening. It survives configure(), since
    // the font size is passed with each call.
    mutable std::unique_ptr<TextRenderer> text_;
    HandleTable<Context> contexts_;
    HandleTable<FontDescription> fonts_;
    HandleTable<Colour> brushes_;
    // Starts above the system font's handle, 1, so no created font can take that value. Handles
    // are not reused, which keeps a deleted one from naming a newer object.
    uintptr_t nextHandle_ = 0x1000;
    // Fonts and brushes together; it only grows.
    size_t strayDeletions_ = 0;
};

} // namespace kavri::sim
