#include "date_picture.h"

#include <algorithm>

namespace kavri::sim {

namespace {

constexpr std::u16string_view kPictureLetters = u"dMyhHmst";
constexpr char16_t kQuote = u'\'';

bool isPictureLetter(char16_t unit) {
    return kPictureLetters.find(unit) != std::u16string_view::npos;
}

bool isElement(const PictureToken& token) {
    return std::holds_alternative<PictureElement>(token);
}

bool isSeconds(const PictureToken& token) {
    const auto* element = std::get_if<PictureElement>(&token);
    return element != nullptr && element->letter == u's';
}

void appendLiteral(PictureTokens& tokens, std::u16string_view text) {
    // A lone quote at the end of a picture reads as empty text, which must not become a token.
    if (text.empty()) {
        return;
    }
    if (tokens.empty() || isElement(tokens.back())) {
        tokens.emplace_back(std::u16string(text));
    } else {
        std::get<std::u16string>(tokens.back()) += text;
    }
}

void appendToken(PictureTokens& tokens, const PictureToken& token) {
    if (isElement(token)) {
        tokens.push_back(token);
    } else {
        appendLiteral(tokens, std::get<std::u16string>(token));
    }
}

bool isDoubledQuote(std::u16string_view picture, size_t pos) {
    return pos + 1 < picture.size() && picture[pos] == kQuote && picture[pos + 1] == kQuote;
}

// Reads quoted text from just after its opening quote; returns the position after the closing
// quote, or the end of the picture when the quote is not closed.
size_t readQuoted(std::u16string_view picture, size_t pos, std::u16string& text) {
    while (pos < picture.size()) {
        // Tested before the single quote, which would otherwise end the text at the first half of
        // a pair: 'o''clock' reads as o'clock.
        if (isDoubledQuote(picture, pos)) {
            text += kQuote;
            pos += 2;
        } else if (picture[pos] == kQuote) {
            return pos + 1;
        } else {
            text += picture[pos++];
        }
    }
    return pos;
}

size_t runEnd(std::u16string_view picture, size_t pos) {
    // Reads picture[pos], so pos must lie inside the picture. For "dddd, d" and position 0 the end
    // is 4.
    const size_t end = picture.find_first_not_of(picture[pos], pos);
    return end == std::u16string_view::npos ? picture.size() : end;
}

} // namespace

PictureTokens parsePicture(std::u16string_view picture) {
    PictureTokens tokens;
    size_t pos = 0;
    while (pos < picture.size()) {
        const char16_t unit = picture[pos];
        if (isPictureLetter(unit)) {
            const size_t end = runEnd(picture, pos);
            tokens.emplace_back(PictureElement{unit, end - pos});
            pos = end;
        } else if (isDoubledQuote(picture, pos)) {
            // Tried before an opening quote, so "''" gives one quote and not an empty quoted text.
            appendLiteral(tokens, std::u16string_view(&kQuote, 1));
            pos += 2;
        } else if (unit == kQuote) {
            std::u16string quoted;
            pos = readQuoted(picture, pos + 1, quoted);
            appendLiteral(tokens, quoted);
        } else {
            appendLiteral(tokens, picture.substr(pos, 1));
            ++pos;
        }
    }
    return tokens;
}

LocalTime fieldsReadBy(const PictureTokens& tokens) {
    constexpr uint16_t read = 0xFFFF;
    LocalTime fields{0, 0, 0, 0, 0, 0, 0, 0};
    for (const PictureToken& token : tokens) {
        const auto* element = std::get_if<PictureElement>(&token);
        switch (element != nullptr ? element->letter : u'\0') {
        case u'd':
            fields.day = read;
            fields.dayOfWeek = read;
            break;
        case u'M':
            fields.month = read;
            break;
        case u'y':
            fields.year = read;
            break;
        case u'h':
        case u'H':
        case u't':
            fields.hour = read;
            break;
        case u'm':
            fields.minute = read;
            break;
        case u's':
            fields.second = read;
            break;
        }
    }
    return fields;
}

PictureTokens withoutSeconds(const PictureTokens& tokens) {
    PictureTokens kept;
    for (const PictureToken& token : tokens) {
        if (!isSeconds(token)) {
            // Merges again: when a leading seconds element is dropped, the texts on its two sides
            // become one token.
            appendToken(kept, token);
        } else if (std::any_of(kept.begin(), kept.end(), isElement)) {
            // The any_of test proves that an element is there, so the loop stops before kept runs
            // empty. For "h:mm:ss tt", kept is h ":" mm ":" when ss arrives; the last ":" goes,
            // and " " and tt follow.
            while (!isElement(kept.back())) {
                kept.pop_back();
            }
        }
    }
    return kept;
}

} // namespace kavri::sim
