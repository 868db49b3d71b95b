/*
 * Converts between UTF-8 and UTF-16 one code point at a time: a decoder reads at a position and
 * advances it, and an appender writes the result in the other encoding. The lenient conversions
 * put U+FFFD in place of malformed input, while the exact ones return nullopt instead. The
 * decoders read at the position without checking it, so callers must keep it inside the text.
 */
#include "common/utf8.h"

namespace kavri {

namespace {

bool isSurrogate(char32_t code) {
    return code >= 0xD800 && code <= 0xDFFF;
}

bool isHighSurrogate(char32_t code) {
    return code >= 0xD800 && code <= 0xDBFF;
}

bool isLowSurrogate(char32_t code) {
    return code >= 0xDC00 && code <= 0xDFFF;
}

// Zero marks a byte that cannot lead: continuation bytes, 0xC0 and 0xC1, which could only begin
// overlong forms, and 0xF5 upwards, which would pass U+10FFFF.
size_t sequenceLength(uint8_t lead) {
    return lead < 0x80                   ? 1
           : lead >= 0xC2 && lead < 0xE0 ? 2
           : lead >= 0xE0 && lead < 0xF0 ? 3
           : lead >= 0xF0 && lead < 0xF5 ? 4
                                         : 0;
}

} // namespace

std::optional<char32_t> nextCodePoint(std::string_view utf8, size_t& at) {
    const auto lead = static_cast<uint8_t>(utf8[at]);
    const size_t length = sequenceLength(lead);
    if (length == 0 || at + length > utf8.size()) {
        return std::nullopt;
    }
    // The shift leaves the lead's payload bits, 0x0F for length 3. The bytes E2 82 AC thus give
    // 0x2, then 0x82, then 0x20AC.
    char32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(utf8[at + i]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        code = code << 6 | (next & 0x3Fu);
    }
    // Smallest code for each length, indexed by length. E0 80 80 decodes to 0, below 0x800, and is
    // refused as overlong.
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || isSurrogate(code)) {
        return std::nullopt;
    }
    at += length;
    return code;
}

char32_t nextCodePointOrReplacement(std::string_view utf8, size_t& at) {
    if (const auto code = nextCodePoint(utf8, at)) {
        return *code;
    }
    // Stepping a single byte resumes at the next possible lead: E2 82 41 yields two replacements
    // and then the letter A.
    ++at;
    return replacementCharacter;
}

char32_t nextUtf16CodePoint(std::u16string_view text, size_t& at) {
    const char32_t unit = text[at++];
    if (isHighSurrogate(unit) && at < text.size() && isLowSurrogate(text[at])) {
        // For D83D DE00 this is 0x10000 + 0xF400 + 0x200, or 0x1F600.
        return 0x10000 + ((unit - 0xD800) << 10) + (text[at++] - 0xDC00u);
    }
    return isSurrogate(unit) ? replacementCharacter : unit;
}

void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t code) {
    if (code >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
        out += static_cast<char16_t>(code);
    }
}

void appendUtf8(std::string& out, std::u16string_view text) {
    // A lower bound only, since each unit yields at least one byte; the string may still grow.
    out.reserve(out.size() + text.size());
    for (size_t at = 0; at < text.size();) {
        appendUtf8(out, nextUtf16CodePoint(text, at));
    }
}

std::string toUtf8(std::u16string_view text) {
    std::string utf8;
    appendUtf8(utf8, text);
    return utf8;
}

std::u16string fromUtf8(std::string_view utf8) {
    std::u16string text;
    // Enough for any input, as no sequence yields more units than it has bytes.
    text.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        appendUtf16(text, nextCodePointOrReplacement(utf8, at));
    }
    return text;
}

bool isWellFormedUtf16(std::u16string_view text) {
    for (size_t at = 0; at < text.size();) {
        const char16_t unit = text[at];
        // A genuine U+FFFD in the text decodes to the same value, so the original unit must also
        // be a surrogate to count as malformed.
        if (nextUtf16CodePoint(text, at) == replacementCharacter && isSurrogate(unit)) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> exactUtf8(std::u16string_view text) {
    return isWellFormedUtf16(text) ? std::optional(toUtf8(text)) : std::nullopt;
}

std::optional<std::u16string> exactUtf16(std::string_view utf8) {
    std::u16string text;
    text.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const auto code = nextCodePoint(utf8, at);
        if (!code) {
            return std::nullopt;
        }
        appendUtf16(text, *code);
    }
    return text;
}

} // namespace kavri
