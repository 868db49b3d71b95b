// UTF-8 and UTF-16 each way: the one conversion the item, the simulated phone, the tools and the
// Windows host all use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavri {

inline constexpr char32_t replacementCharacter = 0xFFFD;

// A lone surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text);
// The same, appended to `out`, so that a caller can reuse its text's capacity.
void appendUtf8(std::string& out, std::u16string_view text);
// Each byte that starts no character (cut, overlong, a surrogate, past U+10FFFF) becomes U+FFFD.
std::u16string fromUtf8(std::string_view utf8);
// The same conversions for text that must read back unchanged: nullopt where one would replace.
std::optional<std::string> exactUtf8(std::u16string_view text);
std::optional<std::u16string> exactUtf16(std::string_view utf8);
// Whether every surrogate is one of a pair, so that exactUtf8 takes the text.
bool isWellFormedUtf16(std::u16string_view text);

// The code point that starts at `at`, stepping past it; nullopt, without a step, for a byte that
// starts none.
std::optional<char32_t> nextCodePoint(std::string_view utf8, size_t& at);
// The same, stepping one byte as U+FFFD where no code point starts.
char32_t nextCodePointOrReplacement(std::string_view utf8, size_t& at);
// The code point at `at`, stepping past a surrogate pair; a lone surrogate is U+FFFD.
char32_t nextUtf16CodePoint(std::u16string_view text, size_t& at);
void appendUtf8(std::string& out, char32_t code);
void appendUtf16(std::u16string& out, char32_t code);

} // namespace kavri
