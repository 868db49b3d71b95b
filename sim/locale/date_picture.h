// Windows date and time pictures split into elements and literal text.
#pragma once

#include "platform/records.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kavri::sim {

// A run of one picture letter: "dddd" is {u'd', 4}.
struct PictureElement {
    char16_t letter = 0;
    size_t runLength = 0;
    bool operator==(const PictureElement&) const = default;
};

// Literal text or an element; adjacent literal text is always merged into one token.
using PictureToken = std::variant<std::u16string, PictureElement>;
using PictureTokens = std::vector<PictureToken>;

// The letters d M y h H m s t make elements; text in single quotes and every other character
// are literal, "''" is one quote inside or outside quotes, an unclosed quote runs to the end.
PictureTokens parsePicture(std::u16string_view picture);

// A time record with all ones in each field that the elements read, the others 0: "d" reads the
// day and the day of the week, "h", "H" and "t" the hour.
LocalTime fieldsReadBy(const PictureTokens& tokens);

// Drops each seconds element together with the literal text between it and the element before
// it: "h:mm:ss tt" becomes "h:mm tt". Seconds with no element before them go alone.
PictureTokens withoutSeconds(const PictureTokens& tokens);

} // namespace kavri::sim
