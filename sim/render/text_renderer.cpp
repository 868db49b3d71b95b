#include "render/text_renderer.h"

#include "render/font_locator.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_SYNTHESIS_H
#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <unicode/utf16.h>
#include <unordered_map>
#include <vector>

namespace kavri::sim {

namespace {

namespace fs = std::filesystem;

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryPtr = std::unique_ptr<FT_LibraryRec_, LibraryDeleter>;
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDeleter>;

enum class Style : uint8_t { Normal = 0, Bold = 1 };

constexpr int32_t kBoldWeight = 600; // from semi-bold up, the bold face is drawn

// The cache is emptied when either limit would be passed; a paint needs a few dozen glyphs.
constexpr size_t kMaxCachedGlyphs = 4096;
constexpr size_t kMaxCachedInk = size_t{4} << 20;
// A glyph bitmap beyond this side is a damaged font: its ink is dropped, its advance kept.
constexpr unsigned kMaxGlyphSide = 4 * TextRenderer::kMaxPixelHeight;

struct Glyph {
    int32_t advance = 0;
    int32_t left = 0; // ink's left edge right of the pen
    int32_t top = 0;  // ink's top edge above the baseline
    int32_t width = 0;
    int32_t rows = 0;
    std::vector<uint8_t> ink; // width x rows, 1 where the glyph sets a pixel
};

struct Face {
    FacePtr face;
    fs::path path;
    bool embolden = false;
    int32_t pixelHeight = 0; // the size last set on `face`
};

struct VerticalMetrics {
    int32_t ascender;
    int32_t descender; // below the baseline, positive
};

int32_t roundedPixels(FT_Pos value) {
    return static_cast<int32_t>((value + 32) >> 6);
}

int32_t saturated(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t clampedHeight(const FontSpec& font) {
    return std::clamp(font.pixelHeight, 1, TextRenderer::kMaxPixelHeight);
}

Style styleOf(int32_t weight) {
    return weight >= kBoldWeight ? Style::Bold : Style::Normal;
}

uint64_t glyphKey(Style style, int32_t pixelHeight, FT_UInt index) {
    return (static_cast<uint64_t>(style) << 48) | (static_cast<uint64_t>(pixelHeight) << 32) |
           index;
}

FacePtr openFace(FT_Library library, const fs::path& path) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        return nullptr;
    }
    FacePtr owned(face);
    if (!FT_IS_SCALABLE(face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        return nullptr;
    }
    return owned;
}

// Row `row` from the top, whichever way the bitmap's rows run in memory.
const uint8_t* bitmapRow(const FT_Bitmap& bitmap, unsigned row) {
    const ptrdiff_t pitch = bitmap.pitch;
    const ptrdiff_t topRow = pitch < 0 ? -pitch * static_cast<ptrdiff_t>(bitmap.rows - 1) : 0;
    return bitmap.buffer + topRow + pitch * static_cast<ptrdiff_t>(row);
}

// Sets the glyph's ink from a bitmap of any depth: a pixel is ink from half intensity up.
void takeInk(FT_Library library, const FT_Bitmap& bitmap, Glyph& glyph) {
    FT_Bitmap grey;
    FT_Bitmap_Init(&grey);
    if (FT_Bitmap_Convert(library, &bitmap, &grey, 1) == 0) {
        const unsigned threshold = std::max(grey.num_grays / 2, 1);
        glyph.ink.reserve(static_cast<size_t>(grey.width) * grey.rows);
        for (unsigned row = 0; row < grey.rows; ++row) {
            const uint8_t* values = bitmapRow(grey, row);
            for (unsigned column = 0; column < grey.width; ++column) {
                glyph.ink.push_back(values[column] >= threshold ? 1 : 0);
            }
        }
        glyph.width = static_cast<int32_t>(grey.width);
        glyph.rows = static_cast<int32_t>(grey.rows);
    }
    FT_Bitmap_Done(library, &grey);
}

// Loads a glyph as the phone drew it: the embedded 1-bit bitmap of the size where the font has
// one, else the hinted outline rendered without anti-aliasing. A glyph that fails to load or
// render stays empty.
Glyph renderGlyph(FT_Library library, const Face& face, FT_UInt index) {
    Glyph glyph;
    FT_GlyphSlot slot = face.face->glyph;
    if (FT_Load_Glyph(face.face.get(), index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) {
        return glyph;
    }
    if (face.embolden) {
        FT_GlyphSlot_Embolden(slot);
    }
    glyph.advance = roundedPixels(slot->advance.x);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) {
        return glyph;
    }
    if (slot->bitmap.width > kMaxGlyphSide || slot->bitmap.rows > kMaxGlyphSide) {
        return glyph;
    }
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    takeInk(library, slot->bitmap, glyph);
    return glyph;
}

// Calls visit(code point) for each code point of UTF-16 text; an unpaired surrogate comes as
// itself, which no font maps, so it draws as the font's missing glyph.
template <typename Visit> void forEachCodePoint(std::u16string_view text, Visit visit) {
    size_t i = 0;
    while (i < text.size()) {
        UChar32 codePoint = 0;
        U16_NEXT(text.data(), i, text.size(), codePoint);
        visit(static_cast<FT_ULong>(codePoint));
    }
}

bool placedVertically(uint32_t format) {
    return (format & TextSingleLine) != 0 && (format & (TextVCenter | TextBottom)) != 0;
}

// The text's top edge: the rect's top unless a single line is centred or put at the bottom.
int64_t textTop(const Rect& rect, uint32_t format, int64_t height) {
    const int64_t top = rect.top;
    const int64_t bottom = rect.bottom;
    if (!placedVertically(format)) {
        return top;
    }
    return (format & TextVCenter) != 0 ? top + (bottom - top - height) / 2 : bottom - height;
}

int64_t textLeft(const Rect& rect, uint32_t format, int64_t width) {
    const int64_t left = rect.left;
    const int64_t right = rect.right;
    if ((format & TextCenter) != 0) {
        return left + (right - left - width) / 2;
    }
    return (format & TextRight) != 0 ? right - width : left;
}

struct Pen {
    int64_t x;
    int64_t baseline;
};

// `visible` lies on the framebuffer; a glyph that does not meet it is skipped, so the position
// of one that is drawn fits in 32 bits.
void drawGlyph(Framebuffer& target, const Glyph& glyph, const Pen& pen, uint32_t rgb,
               const Rect& visible) {
    const int64_t x = pen.x + glyph.left;
    const int64_t y = pen.baseline - glyph.top;
    if (x >= visible.right || x + glyph.width <= visible.left || y >= visible.bottom ||
        y + glyph.rows <= visible.top) {
        return;
    }
    target.fillMask(static_cast<int32_t>(x), static_cast<int32_t>(y), glyph.ink, glyph.width,
                    glyph.rows, rgb, visible);
}

} // namespace

struct TextRenderer::Impl {
    LibraryPtr library; // declared first: it outlives the faces
    std::array<Face, 2> faces;
    std::unordered_map<uint64_t, Glyph> glyphs;
    size_t cachedInk = 0;

    Face& faceFor(Style style) { return faces[static_cast<size_t>(style)]; }

    FT_Face sizedFace(Style style, int32_t pixelHeight) {
        Face& face = faceFor(style);
        if (face.pixelHeight != pixelHeight &&
            FT_Set_Pixel_Sizes(face.face.get(), 0, static_cast<FT_UInt>(pixelHeight)) == 0) {
            face.pixelHeight = pixelHeight;
        }
        return face.face.get();
    }

    VerticalMetrics metrics(const FontSpec& font) {
        const FT_Size_Metrics& size =
            sizedFace(styleOf(font.weight), clampedHeight(font))->size->metrics;
        return {roundedPixels(size.ascender), roundedPixels(-size.descender)};
    }

    const Glyph& glyph(Style style, int32_t pixelHeight, FT_ULong codePoint) {
        FT_Face face = sizedFace(style, pixelHeight);
        const FT_UInt index = FT_Get_Char_Index(face, codePoint);
        const uint64_t key = glyphKey(style, pixelHeight, index);
        if (const auto found = glyphs.find(key); found != glyphs.end()) {
            return found->second;
        }
        Glyph loaded = renderGlyph(library.get(), faceFor(style), index);
        if (glyphs.size() >= kMaxCachedGlyphs || cachedInk + loaded.ink.size() > kMaxCachedInk) {
            glyphs.clear();
            cachedInk = 0;
        }
        cachedInk += loaded.ink.size();
        return glyphs.emplace(key, std::move(loaded)).first->second;
    }

    int64_t width(std::u16string_view text, const FontSpec& font) {
        const Style style = styleOf(font.weight);
        const int32_t pixelHeight = clampedHeight(font);
        int64_t total = 0;
        forEachCodePoint(text, [&](FT_ULong codePoint) {
            total += glyph(style, pixelHeight, codePoint).advance;
        });
        return total;
    }
};

std::unique_ptr<TextRenderer> TextRenderer::create() {
    if (const char* dir = std::getenv("KAVRI_FONT_DIR"); dir != nullptr && *dir != '\0') {
        const std::array<fs::path, 1> dirs{fs::path(dir)};
        if (auto renderer = create(dirs)) {
            return renderer;
        }
    }
    return create(standardFontDirs());
}

std::unique_ptr<TextRenderer> TextRenderer::create(std::span<const fs::path> fontDirs) {
    auto impl = std::make_unique<Impl>();
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return nullptr;
    }
    impl->library.reset(library);
    for (const FontFiles& files : findFontFamilies(fontDirs)) {
        FacePtr regular = openFace(library, files.regular);
        if (regular == nullptr) {
            continue;
        }
        FacePtr bold = files.bold.empty() ? nullptr : openFace(library, files.bold);
        const bool embolden = bold == nullptr;
        impl->faces[0] = Face{std::move(regular), files.regular, false};
        impl->faces[1] = embolden ? Face{openFace(library, files.regular), files.regular, true}
                                  : Face{std::move(bold), files.bold, false};
        if (impl->faces[1].face != nullptr) {
            return std::unique_ptr<TextRenderer>(new TextRenderer(std::move(impl)));
        }
    }
    return nullptr;
}

TextRenderer::TextRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TextRenderer::~TextRenderer() = default;

std::string TextRenderer::fontPath(int32_t weight) const {
    return impl_->faceFor(styleOf(weight)).path.string();
}

int32_t TextRenderer::measureWidth(std::u16string_view text, const FontSpec& font) const {
    return saturated(impl_->width(text, font));
}

int32_t TextRenderer::lineHeight(const FontSpec& font) const {
    const VerticalMetrics metrics = impl_->metrics(font);
    return metrics.ascender + metrics.descender;
}

int32_t TextRenderer::drawText(Framebuffer& target, std::u16string_view text, const Rect& rect,
                               uint32_t format, const FontSpec& font, uint32_t rgb,
                               const Rect& clip) const {
    if (text.empty()) {
        return 0;
    }
    const Style style = styleOf(font.weight);
    const int32_t pixelHeight = clampedHeight(font);
    const VerticalMetrics metrics = impl_->metrics(font);
    const int64_t height = metrics.ascender + metrics.descender;
    const int64_t top = textTop(rect, format, height);
    const int64_t baseline = top + metrics.ascender;
    const Rect visible = intersection((format & TextNoClip) != 0 ? clip : intersection(rect, clip),
                                      {0, 0, target.width(), target.height()});
    int64_t pen = textLeft(rect, format, impl_->width(text, font));
    forEachCodePoint(text, [&](FT_ULong codePoint) {
        const Glyph& glyph = impl_->glyph(style, pixelHeight, codePoint);
        drawGlyph(target, glyph, {pen, baseline}, rgb, visible);
        pen += glyph.advance;
    });
    return saturated(placedVertically(format) ? top - rect.top + height : height);
}

} // namespace kavri::sim
