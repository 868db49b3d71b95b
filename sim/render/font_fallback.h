// Finds, through fontconfig, an installed font that has a character the system font lacks, as
// the phone's font linking does for scripts outside the system font.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kavri::sim {

struct FallbackFont {
    std::filesystem::path file;
    int32_t index = 0; // the face within a font collection
    bool bold = false; // the face itself is bold
};

// Not thread-safe: the answers are cached.
class FontFallback {
  public:
    // Candidates are ordered as fontconfig orders the host's fonts for `family`.
    explicit FontFallback(std::string family);
    ~FontFallback();
    FontFallback(const FontFallback&) = delete;
    FontFallback& operator=(const FontFallback&) = delete;

    // The first candidate that has `codePoint`, of the bold or the regular weight; nullopt when
    // fontconfig is unusable or no installed font has it.
    std::optional<FallbackFont> find(char32_t codePoint, bool bold);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kavri::sim
