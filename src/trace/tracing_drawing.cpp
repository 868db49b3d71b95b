// The drawing service as traced: each paint one line, its operations in order.
#include "trace/tracing_shared.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace kavri::trace {

namespace {

class TracingDrawing : public DrawingService {
  public:
    explicit TracingDrawing(Shared& shared) : s_(shared), inner_(shared.inner) {}

    DrawingService& inner() { return inner_(); }

    DeviceContext beginPaint(WindowHandle window) override {
        if (!s_.trace.active()) {
            return inner().beginPaint(window);
        }
        s_.beginning.text.clear();
        s_.beginning.any = false;
        s_.beginningOpen = true;
        const DeviceContext context = inner().beginPaint(window);
        s_.beginningOpen = false;
        OpenPaint& paint = s_.paints.put(handleValue(context));
        paint.font = FontHandle::None;
        paint.text = 0;
        paint.line.text.clear();
        auto fields = s_.trace.begin("paint", paint.line.text);
        if (!s_.itemWindows.contains(handleValue(window))) {
            fields.text("window", "dialog");
        }
        fields.rect("clip", inner().paintArea(context));
        paint.line.text.append(",\"ops\":[");
        paint.line.text.append(s_.beginning.text.view());
        paint.line.any = s_.beginning.any;
        return context;
    }
    void endPaint(WindowHandle window, DeviceContext context) override {
        if (OpenPaint* paint = s_.paints.find(handleValue(context))) {
            paint->line.text.append("]}");
            s_.trace.write("paint", paint->line.text.view());
            s_.paints.erase(handleValue(context));
        }
        inner().endPaint(window, context);
    }
    Rect paintArea(DeviceContext context) override { return inner().paintArea(context); }
    FontDescription systemFont() override { return inner().systemFont(); }
    FontHandle createFont(const FontDescription& description) override {
        const FontHandle font = inner().createFont(description);
        s_.fonts.put(handleValue(font)) = FontSize{description.height, description.weight};
        return font;
    }
    FontHandle selectFont(DeviceContext context, FontHandle font) override {
        if (OpenPaint* paint = s_.paints.find(handleValue(context))) {
            paint->font = font;
        }
        return inner().selectFont(context, font);
    }
    void deleteFont(FontHandle font) override {
        s_.fonts.erase(handleValue(font));
        inner().deleteFont(font);
    }
    BrushHandle createSolidBrush(Colour colour) override {
        const BrushHandle brush = inner().createSolidBrush(colour);
        s_.brushes.put(handleValue(brush)) = colour;
        return brush;
    }
    void deleteBrush(BrushHandle brush) override {
        s_.brushes.erase(handleValue(brush));
        inner().deleteBrush(brush);
    }
    void fillRect(DeviceContext context, const Rect& rect, BrushHandle brush) override {
        if (OpList* ops = s_.opsOf(context)) {
            Fields op(ops->next());
            op.text("op", "fill").rect("rect", rect);
            if (const Colour* colour = s_.brushes.find(handleValue(brush))) {
                op.colour("color", *colour);
            }
            op.close();
        }
        inner().fillRect(context, rect, brush);
    }
    void setTextColour(DeviceContext context, Colour colour) override {
        if (OpenPaint* paint = s_.paints.find(handleValue(context))) {
            paint->text = colour;
        }
        inner().setTextColour(context, colour);
    }
    void setBackgroundColour(DeviceContext context, Colour colour) override {
        inner().setBackgroundColour(context, colour);
    }
    void setTransparentBackground(DeviceContext context) override {
        inner().setTransparentBackground(context);
    }
    void drawText(DeviceContext context, std::u16string_view text, const Rect& rect,
                  uint32_t format) override {
        if (OpenPaint* paint = s_.paints.find(handleValue(context))) {
            const FontSize font = fontOf(paint->font);
            Fields(paint->line.next())
                .text("op", "text")
                .text("text", text)
                .rect("rect", rect)
                .number("weight", font.weight)
                .number("size", std::max(1, std::abs(font.height)))
                .colour("color", paint->text)
                .json("format", (format & draw::TextCenter) != 0 ? R"("center")" : R"("left")")
                .close();
        }
        inner().drawText(context, text, rect, format);
    }
    TextExtent textExtent(DeviceContext context, std::u16string_view text) override {
        return inner().textExtent(context, text);
    }
    void transparentImage(DeviceContext context, const Rect& destination, ImageHandle image,
                          Colour key) override {
        if (OpList* ops = s_.opsOf(context)) {
            Fields op(ops->next());
            op.text("op", "image");
            if (const ImageSource* source = s_.imageSources.find(handleValue(image))) {
                writeSource(op, *source);
            }
            op.number("x", destination.left)
                .number("y", destination.top)
                .number("w", destination.right - destination.left)
                .number("h", destination.bottom - destination.top)
                .close();
        }
        inner().transparentImage(context, destination, image, key);
    }
    ScreenDensity screenDensity() override { return inner().screenDensity(); }

  private:
    // A resource's source is a plain text made here, written as JSON with no check.
    static void writeSource(Fields& op, const ImageSource& source) {
        if (!source.resource) {
            op.text("source", source.file);
            return;
        }
        char text[24] = R"("res:)";
        char* end = std::to_chars(text + 5, std::end(text) - 1, *source.resource).ptr;
        *end++ = '"';
        op.json("source", std::string_view(text, end));
    }

    // A font the item did not make is the one a paint starts with: the system font.
    FontSize fontOf(FontHandle font) {
        // The lookup also fails for FontHandle::None, the value a paint starts with, unless that
        // value was stored.
        if (const FontSize* size = s_.fonts.find(handleValue(font))) {
            return *size;
        }
        const FontDescription system = inner().systemFont();
        return FontSize{system.height, system.weight};
    }

    Shared& s_;
    InnerService<DrawingService, &Platform::drawing> inner_;
};

} // namespace

// The service keeps a reference to shared, which must outlive it.
std::unique_ptr<DrawingService> tracingDrawing(Shared& shared) {
    return std::make_unique<TracingDrawing>(shared);
}

} // namespace kavri::trace
