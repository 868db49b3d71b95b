#include "render/text_renderer.h"

#include "render/font_fallback.h"
#include "render/font_locator.h"
#include "support_errors.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <string>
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
// Fallback fonts kept open; a character that needs one more draws as the missing glyph.
constexpr size_t kMaxFallbackFaces = 16;

struct Glyph {
    int32_t advance = 0;
    // The advance the platform measures with: the hinted outline's, also where an embedded
    // bitmap draws the glyph with its own advance.
    int32_t measured = 0;
    int32_t left = 0; // ink's left edge right of the pen
    int32_t top = 0;  // ink's top edge above the baseline
    int32_t width = 0;
    int32_t rows = 0;
    LaneMask ink; // within width x rows
};

size_t inkBytes(const Glyph& glyph) {
    return glyph.ink.set.size() * sizeof(uint32_t);
}

struct Face {
    FacePtr face;
    fs::path path;
    int32_t pixelHeight = 0; // the size last set on `face`
};

// Where one character is drawn from: a face slot, the glyph in it, and whether it is emboldened.
struct GlyphSource {
    size_t slot;
    FT_UInt index;
    bool embolden;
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

// Bits 0-31 the character, 32-47 the size, 48 the style: a drawn character is found again
// without asking the fonts where it comes from.
uint64_t glyphKey(Style style, int32_t pixelHeight, FT_ULong codePoint) {
    return (uint64_t{static_cast<uint8_t>(style)} << 48) |
           (static_cast<uint64_t>(pixelHeight) << 32) | (codePoint & 0xFFFFFFFFu);
}

FacePtr openFace(FT_Library library, const fs::path& path, FT_Long index = 0) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), index, &face) != 0) {
        return nullptr;
    }
    FacePtr owned(face);
    if (!FT_IS_SCALABLE(face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        return nullptr;
    }
    return owned;
}

// Whether two faces draw the same outlines for a few telling characters, in font units.
bool sameOutlines(FT_Face regular, FT_Face bold) {
    constexpr FT_Int32 kUnscaled = FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING;
    for (const FT_ULong codePoint : {U'H', U'o', U'2'}) {
        if (FT_Load_Char(regular, codePoint, kUnscaled) != 0 ||
            FT_Load_Char(bold, codePoint, kUnscaled) != 0) {
            return false;
        }
        const FT_Outline& a = regular->glyph->outline;
        const FT_Outline& b = bold->glyph->outline;
        if (a.n_points != b.n_points || a.n_contours != b.n_contours ||
            !std::equal(
                a.points, a.points + a.n_points, b.points,
                [](const FT_Vector& p, const FT_Vector& q) { return p.x == q.x && p.y == q.y; })) {
            return false;
        }
    }
    return true;
}

// A bold file is a bold design only when its outlines differ from the regular's. Wine's Tahoma
// Bold carries bold bitmaps at 9 to 16 pixels over the regular outlines with bold advances, so
// GDI draws it thin and gapped at every other size; the family then draws GDI's synthetic bold
// at every size, as the platform does without a bold file.
FacePtr boldDesign(FT_Library library, const fs::path& path, FT_Face regular) {
    FacePtr bold = path.empty() ? nullptr : openFace(library, path);
    if (bold != nullptr && sameOutlines(regular, bold.get())) {
        return nullptr;
    }
    return bold;
}

// The ascent and descent Windows gives the font: the OS/2 table's Windows values, else the
// horizontal header's, scaled to the size and rounded.
VerticalMetrics windowsMetrics(FT_Face face) {
    FT_Long ascent = face->ascender;
    FT_Long descent = -face->descender;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    }
    const FT_Fixed scale = face->size->metrics.y_scale;
    return {roundedPixels(FT_MulFix(ascent, scale)), roundedPixels(FT_MulFix(descent, scale))};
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
        std::vector<uint8_t> mask;
        mask.reserve(static_cast<size_t>(grey.width) * grey.rows);
        for (unsigned row = 0; row < grey.rows; ++row) {
            const uint8_t* values = bitmapRow(grey, row);
            for (unsigned column = 0; column < grey.width; ++column) {
                mask.push_back(values[column] >= threshold ? 1 : 0);
            }
        }
        glyph.width = static_cast<int32_t>(grey.width);
        glyph.rows = static_cast<int32_t>(grey.rows);
        glyph.ink = laneMask(mask, glyph.width, glyph.rows);
    }
    FT_Bitmap_Done(library, &grey);
}

// The platform's synthetic bold: an outline grows by a 24th of the size, a bitmap is struck
// twice a pixel apart, and the advance grows by one pixel.
bool embolden(FT_Library library, FT_GlyphSlot slot, int32_t pixelHeight) {
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline_Embolden(&slot->outline, FT_Pos{pixelHeight} * 64 / 24);
    } else if (slot->format == FT_GLYPH_FORMAT_BITMAP) {
        if (FT_GlyphSlot_Own_Bitmap(slot) != 0 ||
            FT_Bitmap_Embolden(library, &slot->bitmap, 64, 0) != 0) {
            return false;
        }
    }
    slot->advance.x += 64;
    return true;
}

// Loads a glyph as the phone drew it: the embedded 1-bit bitmap of the size where the font has
// one, else the hinted outline rendered without anti-aliasing. A glyph that fails to load or
// render stays empty.
Glyph renderGlyph(FT_Library library, FT_Face face, const GlyphSource& source,
                  int32_t pixelHeight) {
    Glyph glyph;
    FT_GlyphSlot slot = face->glyph;
    const bool outlined = FT_Load_Glyph(face, source.index, FT_LOAD_NO_BITMAP) == 0;
    const int32_t outlineAdvance = roundedPixels(slot->advance.x) + (source.embolden ? 1 : 0);
    if (FT_Load_Glyph(face, source.index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) {
        return glyph;
    }
    if (source.embolden && !embolden(library, slot, pixelHeight)) {
        return glyph;
    }
    glyph.advance = roundedPixels(slot->advance.x);
    glyph.measured = outlined ? outlineAdvance : glyph.advance;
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
    // Half the rect less half the line, each halved on its own, as the platform centres.
    return (format & TextVCenter) != 0 ? top + (bottom - top) / 2 - height / 2 : bottom - height;
}

// `width` is the measured one, which may differ from the sum of the drawn advances; a text
// set at the left is not measured.
template <typename Width> int64_t textLeft(const Rect& rect, uint32_t format, Width width) {
    const int64_t left = rect.left;
    const int64_t right = rect.right;
    if ((format & TextCenter) != 0) {
        return (left + right - width()) / 2;
    }
    return (format & TextRight) != 0 ? right - width() : left;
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
    target.fillMask(static_cast<int32_t>(x), static_cast<int32_t>(y), glyph.ink, rgb, visible);
}

} // namespace

struct TextRenderer::Impl {
    static constexpr size_t kRegular = 0;
    static constexpr size_t kBold = 1; // its face is null when the family has no bold file

    LibraryPtr library;      // declared first: it outlives the faces
    std::vector<Face> faces; // regular, bold, then the fallback fonts in the order first needed
    std::map<std::pair<fs::path, int32_t>, size_t> fallbackSlots;
    std::unique_ptr<FontFallback> fallback;
    std::unordered_map<uint64_t, Glyph> glyphs;
    size_t cachedInk = 0;
    // The glyphs last found, by a few bits of their key: a paint's texts use a few dozen, and
    // the map's lookup costs a division. The map's elements stay put until it is emptied.
    std::array<std::pair<uint64_t, const Glyph*>, 512> recentGlyphs{};
    // The line metrics of each style and size, as the font's tables give them.
    std::array<std::optional<VerticalMetrics>, 2 * (kMaxPixelHeight + 1)> lineMetrics{};

    FT_Face sizedFace(size_t slot, int32_t pixelHeight) {
        Face& face = faces[slot];
        if (face.pixelHeight != pixelHeight &&
            FT_Set_Pixel_Sizes(face.face.get(), 0, static_cast<FT_UInt>(pixelHeight)) == 0) {
            face.pixelHeight = pixelHeight;
        }
        return face.face.get();
    }

    // As GDI picks a family's bold file for a bold font at every size.
    bool boldFaceDraws() const { return faces[kBold].face != nullptr; }

    // The metrics of the face the weight draws from; characters of other fonts sit on its
    // baseline.
    VerticalMetrics metrics(const FontSpec& font) {
        const int32_t pixelHeight = clampedHeight(font);
        const bool bold = styleOf(font.weight) == Style::Bold && boldFaceDraws();
        std::optional<VerticalMetrics>& known =
            lineMetrics[static_cast<size_t>(pixelHeight) * 2 + (bold ? 1 : 0)];
        if (!known) {
            known = windowsMetrics(sizedFace(bold ? kBold : kRegular, pixelHeight));
        }
        return *known;
    }

    std::optional<size_t> fallbackSlot(const FallbackFont& font) {
        const auto key = std::make_pair(font.file, font.index);
        if (const auto found = fallbackSlots.find(key); found != fallbackSlots.end()) {
            return found->second;
        }
        if (fallbackSlots.size() >= kMaxFallbackFaces) {
            return std::nullopt;
        }
        FacePtr face = openFace(library.get(), font.file, font.index);
        if (face == nullptr) {
            return std::nullopt;
        }
        faces.push_back(Face{std::move(face), font.file});
        return fallbackSlots.emplace(key, faces.size() - 1).first->second;
    }

    // The system font where it has the character, else the first installed font that has it,
    // else the system font's missing glyph.
    GlyphSource source(Style style, int32_t pixelHeight, FT_ULong codePoint) {
        const bool bold = style == Style::Bold;
        const FT_UInt regular = FT_Get_Char_Index(sizedFace(kRegular, pixelHeight), codePoint);
        if (regular != 0) {
            if (bold && boldFaceDraws()) {
                if (const FT_UInt index = FT_Get_Char_Index(faces[kBold].face.get(), codePoint)) {
                    return {kBold, index, false};
                }
            }
            return {kRegular, regular, bold};
        }
        if (const auto font = fallback->find(static_cast<char32_t>(codePoint), bold)) {
            if (const auto slot = fallbackSlot(*font)) {
                const FT_UInt index = FT_Get_Char_Index(sizedFace(*slot, pixelHeight), codePoint);
                if (index != 0) {
                    return {*slot, index, bold && !font->bold};
                }
            }
        }
        return {kRegular, 0, bold};
    }

    // Inlined where texts are measured and drawn: most lookups end here.
    [[gnu::always_inline]] const Glyph& glyph(Style style, int32_t pixelHeight,
                                              FT_ULong codePoint) {
        const uint64_t key = glyphKey(style, pixelHeight, codePoint);
        // Within one style and size the characters of a range take slots of their own.
        const uint64_t slot = codePoint ^ (static_cast<uint64_t>(pixelHeight) << 4) ^
                              (static_cast<uint64_t>(style) << 8);
        auto& recent = recentGlyphs[slot % recentGlyphs.size()];
        if (recent.second != nullptr && recent.first == key) {
            return *recent.second;
        }
        recent = {key, &cachedGlyph(key, style, pixelHeight, codePoint)};
        return *recent.second;
    }

    [[gnu::noinline]] const Glyph& cachedGlyph(uint64_t key, Style style, int32_t pixelHeight,
                                               FT_ULong codePoint) {
        if (const auto found = glyphs.find(key); found != glyphs.end()) {
            return found->second;
        }
        const GlyphSource from = source(style, pixelHeight, codePoint);
        Glyph loaded =
            renderGlyph(library.get(), sizedFace(from.slot, pixelHeight), from, pixelHeight);
        if (glyphs.size() >= kMaxCachedGlyphs || cachedInk + inkBytes(loaded) > kMaxCachedInk) {
            glyphs.clear();
            recentGlyphs.fill({});
            cachedInk = 0;
        }
        cachedInk += inkBytes(loaded);
        return glyphs.emplace(key, std::move(loaded)).first->second;
    }

    int64_t width(std::u16string_view text, const FontSpec& font) {
        const Style style = styleOf(font.weight);
        const int32_t pixelHeight = clampedHeight(font);
        int64_t total = 0;
        forEachCodePoint(text, [&](FT_ULong codePoint) {
            total += glyph(style, pixelHeight, codePoint).measured;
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
        throw DeviceError("KAVRI_FONT_DIR " + std::string(dir) +
                          ": no usable font in it (tahoma.ttf or DejaVuSans.ttf)");
    }
    return create(standardFontDirs());
}

std::unique_ptr<TextRenderer> TextRenderer::create(std::span<const fs::path> fontDirs) {
    // The short search finds what the whole one would draw with, unless Tahoma cannot be opened.
    if (auto renderer =
            createFrom(findFontFamilies(fontDirs, FamilySearch::UntilTheFirstIsWhole))) {
        return renderer;
    }
    return createFrom(findFontFamilies(fontDirs));
}

std::unique_ptr<TextRenderer> TextRenderer::createFrom(std::span<const FontFiles> families) {
    auto impl = std::make_unique<Impl>();
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return nullptr;
    }
    impl->library.reset(library);
    for (const FontFiles& files : families) {
        FacePtr regular = openFace(library, files.regular);
        if (regular == nullptr) {
            continue;
        }
        const std::string family = regular->family_name != nullptr ? regular->family_name : "";
        FacePtr bold = boldDesign(library, files.bold, regular.get());
        const fs::path boldPath = bold != nullptr ? files.bold : fs::path();
        impl->faces.push_back(Face{std::move(regular), files.regular});
        impl->faces.push_back(Face{std::move(bold), boldPath});
        impl->fallback = std::make_unique<FontFallback>(family);
        return std::unique_ptr<TextRenderer>(new TextRenderer(std::move(impl)));
    }
    return nullptr;
}

TextRenderer::TextRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TextRenderer::~TextRenderer() = default;

std::string TextRenderer::fontPath(int32_t weight) const {
    const Face& bold = impl_->faces[Impl::kBold];
    const bool drawsBold = styleOf(weight) == Style::Bold && bold.face != nullptr;
    return (drawsBold ? bold : impl_->faces[Impl::kRegular]).path.string();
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
    // As on the platform, no glyph reaches below the line: a descender that goes deeper than
    // the font's Windows descent is cut at the line's bottom.
    const int64_t lineBottom = top + height;
    const Rect screen{0, 0, target.width(),
                      static_cast<int32_t>(std::clamp<int64_t>(lineBottom, 0, target.height()))};
    const Rect visible =
        intersection((format & TextNoClip) != 0 ? clip : intersection(rect, clip), screen);
    const int32_t drawnHeight =
        saturated(placedVertically(format) ? top - rect.top + height : height);
    // A text wholly outside the clip, as most are in a paint of one small area, leaves no ink.
    if (visible.left >= visible.right || visible.top >= visible.bottom) {
        return drawnHeight;
    }
    int64_t pen = textLeft(rect, format, [&] { return impl_->width(text, font); });
    forEachCodePoint(text, [&](FT_ULong codePoint) {
        const Glyph& glyph = impl_->glyph(style, pixelHeight, codePoint);
        drawGlyph(target, glyph, {pen, baseline}, rgb, visible);
        pen += glyph.advance;
    });
    return drawnHeight;
}

} // namespace kavri::sim
