// Formats a picture taken from the input with a local-time record taken from the input.
// Layout: the picture in UTF-8, then optionally a zero byte, a locale selector byte and the
// record's eight fields as little-endian 16-bit numbers (missing bytes read as zero).
#include "common/utf8.h"
#include "locale_formatter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using kavri::LocalTime;
using kavri::sim::LocaleFormatter;

// A longer picture is cut at this byte, even in the middle of a UTF-8 sequence.
constexpr size_t kMaxPictureBytes = 4096;

// Locales that create() refuses are left out, so the list can be shorter than knownLocales() or
// even empty.
std::vector<LocaleFormatter> allFormatters() {
    std::vector<LocaleFormatter> formatters;
    for (const std::string& name : LocaleFormatter::knownLocales()) {
        if (auto formatter = LocaleFormatter::create(name)) {
            formatters.push_back(std::move(*formatter));
        }
    }
    return formatters;
}

std::u16string decodePicture(std::span<const uint8_t> bytes) {
    const size_t size = std::min(bytes.size(), kMaxPictureBytes);
    return kavri::fromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), size));
}

// Field 3 takes bytes 6 and 7, low byte first: 0x34 0x12 reads as 0x1234, and 0x34 as the last
// byte of the input reads as 0x0034.
uint16_t readField(std::span<const uint8_t> bytes, size_t index) {
    const size_t low = 2 * index;
    const unsigned lowByte = low < bytes.size() ? bytes[low] : 0u;
    const unsigned highByte = low + 1 < bytes.size() ? bytes[low + 1] : 0u;
    return static_cast<uint16_t>(lowByte | (highByte << 8));
}

// No field is checked for range, so the formatter also meets values that no calendar or clock has.
LocalTime readTime(std::span<const uint8_t> bytes) {
    return LocalTime{readField(bytes, 0), readField(bytes, 1), readField(bytes, 2),
                     readField(bytes, 3), readField(bytes, 4), readField(bytes, 5),
                     readField(bytes, 6), readField(bytes, 7)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input and reused for all later ones, so the locales are set up once per
    // process.
    static const std::vector<LocaleFormatter> formatters = allFormatters();
    if (formatters.empty()) {
        return 0;
    }
    const std::span<const uint8_t> input(data, size);
    const auto pictureEnd = std::find(input.begin(), input.end(), uint8_t{0});
    const auto pictureSize = static_cast<size_t>(pictureEnd - input.begin());
    // Skips the zero byte that ends the picture. Without one, as in 5 bytes of plain text, min(6,
    // 5) keeps subspan within bounds and the tail is empty, which selects the first formatter and
    // an all-zero time.
    const std::span<const uint8_t> tail = input.subspan(std::min(pictureSize + 1, input.size()));
    const LocaleFormatter& formatter = formatters[tail.empty() ? 0 : tail[0] % formatters.size()];
    const LocalTime time = readTime(tail.empty() ? tail : tail.subspan(1));

    formatter.format(decodePicture(input.first(pictureSize)), time);
    formatter.shortDate(time);
    formatter.longDate(time);
    formatter.time(time, false);
    formatter.time(time, true);
    return 0;
}
