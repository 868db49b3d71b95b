// Text on the simulated phone's screen: the system font through FreeType, drawn 1-bit as the
// phone drew it (embedded bitmaps where the font has them, monochrome hinted outlines elsewhere).
#pragma once

#include "platform/records.h"
#include "render/font_locator.h"
#include "render/framebuffer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kavri::sim {

// The part of the platform's font description that the drawing uses: the character height in
// pixels (clamped to 1..TextRenderer::kMaxPixelHeight) and the weight (400 normal, 700 bold).
struct FontSpec {
    int32_t pixelHeight;
    int32_t weight;
};

// The platform's text format flags.
enum TextFormat : uint32_t {
    TextLeft = 0,
    TextCenter = 1,
    TextRight = 2,
    TextVCenter = 4,
    TextBottom = 8,
    TextWordBreak = 0x10,
    TextSingleLine = 0x20,
    TextNoClip = 0x100,
};

// Not thread-safe: the glyph cache is shared by all calls.
class TextRenderer {
  public:
    static constexpr int32_t kMaxPixelHeight = 256;

    // Searches the folder named by KAVRI_FONT_DIR first, then standardFontDirs(); nullptr if no
    // usable font file exists.
    static std::unique_ptr<TextRenderer> create();
    // Searches only `fontDirs`.
    static std::unique_ptr<TextRenderer> create(std::span<const std::filesystem::path> fontDirs);

    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // The file drawn for this weight; a bold drawn by emboldening the regular face names the
    // regular file.
    std::string fontPath(int32_t weight) const;

    // The width as the platform measures it, from the hinted outlines' advances; text is drawn
    // with the advances of the glyphs drawn, embedded bitmaps' where the font has them.
    int32_t measureWidth(std::u16string_view text, const FontSpec& font) const;
    int32_t lineHeight(const FontSpec& font) const;

    // The platform's text drawing on one line, without word wrap: laid out in `rect` by `format`
    // (left, centre or right; with TextSingleLine also top, vertical centre or bottom), clipped
    // to `rect` unless TextNoClip and always to `clip`. Returns the height of the text, or with
    // TextSingleLine and TextVCenter or TextBottom the offset from rect's top to the text's
    // bottom; 0 for an empty text.
    int32_t drawText(Framebuffer& target, std::u16string_view text, const Rect& rect,
                     uint32_t format, const FontSpec& font, uint32_t rgb, const Rect& clip) const;

  private:
    struct Impl;
    explicit TextRenderer(std::unique_ptr<Impl> impl);
    // The first family of `families` whose regular face opens.
    static std::unique_ptr<TextRenderer> createFrom(std::span<const FontFiles> families);

    std::unique_ptr<Impl> impl_;
};

} // namespace kavri::sim
