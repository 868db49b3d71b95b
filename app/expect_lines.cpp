/*
 * Checks the count and form of the words after `expect`, and reads the tolerance of a shot line.
 * Both public functions find that word through toleranceAt, so the check and the later reading
 * agree on its place.
 */
#include "expect_lines.h"

#include <charconv>
#include <string_view>

namespace kavri::app {

namespace {

// The number must use up the whole word: "8px" stops at the p and is refused. Empty words and
// numbers too large for an int come back as an error.
std::optional<int> wholeNumber(const std::string& word) {
    int value = 0;
    const auto* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, value);
    return result.ec == std::errc() && result.ptr == end ? std::optional(value) : std::nullopt;
}

// The word after `expect shot [item] "REF.png"`: its place in the words.
size_t toleranceAt(const ScenarioCommand& command) {
    // In `shot "a.png" 12` the number is word 2, in `shot item "a.png" 12` it is word 3. The word
    // before it is the file name.
    return command.words.size() >= 2 && command.words[1] == "item" ? 3 : 2;
}

} // namespace

std::optional<std::string> checkExpectation(const ScenarioCommand& command) {
    const auto& words = command.words;
    const std::string what = words.empty() ? std::string() : words[0];
    if (what == "shot") {
        const size_t named = toleranceAt(command);
        // One word more than the named ones is allowed, the tolerance.
        if (words.size() < named || words.size() > named + 1 || words[named - 1].empty()) {
            return std::string("expect shot takes: [item] \"REF.png\" [TOLERANCE]");
        }
        if (words.size() == named + 1) {
            const auto tolerance = wholeNumber(words[named]);
            if (!tolerance || *tolerance < 0 || *tolerance > 255) {
                return "TOLERANCE must be a whole number from 0 to 255, not '" + words[named] + "'";
            }
        }
        return std::nullopt;
    }
    // The counts include the kind itself, so `file "PATH" "TEXT"` has 3.
    static const struct {
        std::string_view name;
        size_t words;
        std::string_view usage;
    } shapes[] = {{"launch", 2, "\"CMDLINE\""},
                  {"file", 3, "\"PATH\" \"TEXT\""},
                  {"state", 3, "FIELD VALUE"},
                  {"text", 2, "\"TEXT\""}};
    for (const auto& shape : shapes) {
        if (what == shape.name) {
            if (words.size() != shape.words) {
                return "expect " + what + " takes: " + std::string(shape.usage);
            }
            return std::nullopt;
        }
    }
    return std::string("expect takes: shot, launch, file, state or text");
}

// On a checked line the default is used just when no tolerance was written.
int shotTolerance(const ScenarioCommand& command) {
    const size_t at = toleranceAt(command);
    return command.words.size() > at ? wholeNumber(command.words[at]).value_or(defaultShotTolerance)
                                     : defaultShotTolerance;
}

} // namespace kavri::app
