/*
 * Answers which installed font can draw a character by walking two preference-ordered candidate
 * lists, one sorted for the regular weight and one for bold. find() looks in a cache keyed by
 * character and weight and calls search() on a miss; the first search() runs load(), which builds
 * both lists. Candidates borrow their character sets from the sorted font sets, so Impl keeps the
 * sets alive beside the lists.
 */
#include "render/font_fallback.h"

#include <array>
#include <fontconfig/fontconfig.h>
#include <unordered_map>
#include <vector>

namespace kavri::sim {

namespace {

struct ConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using ConfigPtr = std::unique_ptr<FcConfig, ConfigDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// The answers kept; a paint asks for a few characters at most.
constexpr size_t kMaxAnswers = 4096;

struct Candidate {
    FallbackFont font;
    const FcCharSet* charset; // owned by the sorted set
};

// The host's scalable fonts in fontconfig's order of preference for `family` at this weight.
FontSetPtr sortedFonts(FcConfig* config, const std::string& family, int weight) {
    PatternPtr pattern(FcPatternCreate());
    if (pattern == nullptr) {
        return nullptr;
    }
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, weight);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // The configuration's rules and then the defaults must complete the pattern before the sort,
    // since FcFontSort expects a pattern prepared by both.
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // FcTrue trims fonts that add no character to those ahead of them, which shortens the walk in
    // search(). A null result becomes an empty list in candidatesOf().
    return FontSetPtr(FcFontSort(config, pattern.get(), FcTrue, nullptr, &result));
}

std::vector<Candidate> candidatesOf(const FcFontSet* set) {
    std::vector<Candidate> candidates;
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
        const FcPattern* font = set->fonts[i];
        FcChar8* file = nullptr;
        FcCharSet* charset = nullptr;
        // A font without a file or a character set could be neither opened nor tested, so it is
        // skipped. Both pointers still belong to the pattern, hence the copy of the path below.
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) {
            continue;
        }
        // These values stand when the pattern has no such entry: the first face, not bold.
        int index = 0;
        int weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        candidates.push_back(
            {{reinterpret_cast<const char*>(file), index, weight >= FC_WEIGHT_BOLD}, charset});
    }
    return candidates;
}

} // namespace

struct FontFallback::Impl {
    std::string family;
    ConfigPtr config;
    bool loaded = false;
    // Declared after config and before candidates, so destruction drops the borrowing lists first,
    // then the sets, then the configuration.
    std::array<FontSetPtr, 2> sets;                   // regular, bold
    std::array<std::vector<Candidate>, 2> candidates; // regular, bold
    std::unordered_map<uint64_t, std::optional<FallbackFont>> answers;

    // Reads the host's font list on the first character that needs it.
    void load() {
        // Set before anything can fail, so an unusable fontconfig is tried once; both lists then
        // stay empty.
        loaded = true;
        config.reset(FcInitLoadConfigAndFonts());
        if (config == nullptr) {
            return;
        }
        constexpr std::array weights = {FC_WEIGHT_REGULAR, FC_WEIGHT_BOLD};
        for (size_t i = 0; i < weights.size(); ++i) {
            sets[i] = sortedFonts(config.get(), family, weights[i]);
            candidates[i] = candidatesOf(sets[i].get());
        }
    }

    std::optional<FallbackFont> search(char32_t codePoint, bool bold) {
        if (!loaded) {
            load();
        }
        for (const Candidate& candidate : candidates[bold ? 1 : 0]) {
            if (FcCharSetHasChar(candidate.charset, codePoint)) {
                return candidate.font;
            }
        }
        return std::nullopt;
    }
};

FontFallback::FontFallback(std::string family) : impl_(std::make_unique<Impl>()) {
    impl_->family = std::move(family);
}

FontFallback::~FontFallback() = default;

std::optional<FallbackFont> FontFallback::find(char32_t codePoint, bool bold) {
    // The weight sits in bit 32, above the character: U+0041 gives 0x41 for regular and
    // 0x100000041 for bold.
    const uint64_t key = (uint64_t{bold} << 32) | codePoint;
    if (const auto found = impl_->answers.find(key); found != impl_->answers.end()) {
        return found->second;
    }
    if (impl_->answers.size() >= kMaxAnswers) {
        impl_->answers.clear();
    }
    // A nullopt is stored too, so a character that no font has costs one walk of the list, not one
    // per paint.
    return impl_->answers.emplace(key, impl_->search(codePoint, bold)).first->second;
}

} // namespace kavri::sim
