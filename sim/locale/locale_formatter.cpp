#include "locale_formatter.h"

#include "date_picture.h"

#include <algorithm>
#include <charconv>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <utility>

namespace kavri::sim {

namespace {

struct LocaleEntry {
    std::string_view name;
    std::u16string_view shortDate, longDate, time;
};

// The platform's default pictures for each locale the simulated phone offers, as Windows gives
// them under Wine (tests/diff/scenarios/locales.scn holds both engines to the same texts).
constexpr std::array kLocaleTable{
    LocaleEntry{"en-US", u"M/d/yyyy", u"dddd, MMMM d, yyyy", u"h:mm:ss tt"},
    LocaleEntry{"en-GB", u"dd/MM/yyyy", u"dddd, d MMMM yyyy", u"HH:mm:ss"},
    LocaleEntry{"de-DE", u"d.M.yyyy", u"dddd, d. MMMM yyyy", u"HH:mm:ss"},
    LocaleEntry{"fr-FR", u"dd/MM/yyyy", u"dddd d MMMM yyyy", u"HH:mm:ss"},
    LocaleEntry{"es-ES", u"d/M/yyyy", u"dddd, d 'de' MMMM 'de' yyyy", u"H:mm:ss"},
    LocaleEntry{"it-IT", u"d/M/yyyy", u"dddd d MMMM yyyy", u"HH:mm:ss"},
    LocaleEntry{"nl-NL", u"d-M-yyyy", u"dddd d MMMM yyyy", u"HH:mm:ss"},
    LocaleEntry{"ja-JP", u"yyyy/M/d", u"yyyy年M月d日dddd", u"H:mm:ss"},
};

bool equalsIgnoringAsciiCase(std::string_view left, std::string_view right) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    // The form with both end iterators also compares lengths, so "en" does not match "en-US".
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

// The pointer leads into the constant table and stays valid for the whole run; nullptr means the
// locale is not listed.
const LocaleEntry* findEntry(std::string_view name) {
    const auto found =
        std::find_if(kLocaleTable.begin(), kLocaleTable.end(), [&](const LocaleEntry& entry) {
            return equalsIgnoringAsciiCase(entry.name, name);
        });
    return found == kLocaleTable.end() ? nullptr : &*found;
}

std::u16string toU16(const icu::UnicodeString& text) {
    // A bogus ICU string has no buffer to read from, so it becomes empty text.
    if (text.isBogus()) {
        return {};
    }
    // ICU's buffer need not end in a null, so the length is passed along with it.
    return {text.getBuffer(), static_cast<size_t>(text.length())};
}

// Copies N names starting at index first of an ICU list, if the list holds them.
template <size_t N>
std::optional<std::array<std::u16string, N>> copyNames(const icu::UnicodeString* list,
                                                       int32_t count, size_t first) {
    // A negative count must be caught before the cast, which would turn it into a huge size. Seven
    // day names from index 1 need a list of at least 8.
    if (list == nullptr || count < 0 || static_cast<size_t>(count) < first + N) {
        return std::nullopt;
    }
    std::array<std::u16string, N> names;
    for (size_t i = 0; i < N; ++i) {
        names[i] = toU16(list[first + i]);
    }
    return names;
}

// ICU's weekday lists start at index 1 with Sunday.
constexpr size_t kIcuSundayIndex = 1;

std::optional<std::array<std::u16string, 7>> dayNames(const icu::DateFormatSymbols& symbols,
                                                      icu::DateFormatSymbols::DtWidthType width) {
    int32_t count = 0;
    const icu::UnicodeString* list =
        symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, width);
    return copyNames<7>(list, count, kIcuSundayIndex);
}

std::optional<std::array<std::u16string, 12>>
monthNames(const icu::DateFormatSymbols& symbols, icu::DateFormatSymbols::DtWidthType width) {
    int32_t count = 0;
    const icu::UnicodeString* list =
        symbols.getMonths(count, icu::DateFormatSymbols::FORMAT, width);
    return copyNames<12>(list, count, 0);
}

std::optional<std::array<std::u16string, 2>> dayPeriodNames(const icu::DateFormatSymbols& symbols) {
    int32_t count = 0;
    const icu::UnicodeString* list = symbols.getAmPmStrings(count);
    return copyNames<2>(list, count, 0);
}

std::optional<LocaleNames> loadNames(std::string_view bcp47Name) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU calls do nothing once status holds a failure, so the single check after the symbols are
    // built also covers a language tag that did not parse.
    const icu::Locale locale = icu::Locale::forLanguageTag(
        icu::StringPiece(bcp47Name.data(), static_cast<int32_t>(bcp47Name.size())), status);
    const icu::DateFormatSymbols symbols(locale, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    auto days = dayNames(symbols, icu::DateFormatSymbols::WIDE);
    auto shortDays = dayNames(symbols, icu::DateFormatSymbols::ABBREVIATED);
    auto months = monthNames(symbols, icu::DateFormatSymbols::WIDE);
    auto shortMonths = monthNames(symbols, icu::DateFormatSymbols::ABBREVIATED);
    auto dayPeriods = dayPeriodNames(symbols);
    // One missing list refuses the whole locale, so a LocaleNames always has all its tables filled
    // from ICU.
    if (!days || !shortDays || !months || !shortMonths || !dayPeriods) {
        return std::nullopt;
    }
    return LocaleNames{std::move(*days), std::move(*shortDays), std::move(*months),
                       std::move(*shortMonths), std::move(*dayPeriods)};
}

// Pads with zeros up to minDigits and never cuts: 5 with two digits gives "05", 2024 with one
// digit stays "2024". The 16 characters hold any 32-bit value, which needs at most 10, so the
// result of to_chars is used without an error check.
void appendNumber(std::u16string& out, unsigned value, size_t minDigits) {
    std::array<char, 16> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    const auto length = static_cast<size_t>(end - digits.data());
    // Compared before subtracting, because the unsigned difference would wrap for a number longer
    // than minDigits.
    out.append(minDigits > length ? minDigits - length : 0, u'0');
    out.append(digits.data(), end);
}

// The name at index, or the field's number when the index is outside the table.
template <size_t N>
void appendName(std::u16string& out, const std::array<std::u16string, N>& names, unsigned index,
                unsigned field) {
    if (index < N) {
        out += names[index];
    } else {
        appendNumber(out, field, 1);
    }
}

// The record's day of week names the day; it is not derived from the date.
void appendDay(std::u16string& out, size_t runLength, const LocaleNames& names,
               const LocalTime& time) {
    // One or two letters give the day of the month, with the run length as the least number of
    // digits: day 5 is "5" for "d" and "05" for "dd". Three letters give the short weekday name,
    // four or more the full one.
    if (runLength <= 2) {
        appendNumber(out, time.day, runLength);
    } else {
        appendName(out, runLength == 3 ? names.shortDays : names.days, time.dayOfWeek,
                   time.dayOfWeek);
    }
}

void appendMonth(std::u16string& out, size_t runLength, const LocaleNames& names,
                 const LocalTime& time) {
    if (runLength <= 2) {
        appendNumber(out, time.month, runLength);
    } else {
        // Month 0 wraps to the largest unsigned index, fails the range test in appendName and
        // prints as "0"; month 13 has index 12, one past the table, and prints as "13".
        appendName(out, runLength == 3 ? names.shortMonths : names.months, time.month - 1u,
                   time.month);
    }
}

// "y" and "yy" give the year in its century; longer runs give the whole year, at least 4 digits.
void appendYear(std::u16string& out, size_t runLength, unsigned year) {
    if (runLength <= 2) {
        // For 2005 the remainder is 5, so "yy" gives "05" and "y" gives "5".
        appendNumber(out, year % 100, runLength);
    } else {
        appendNumber(out, year, 4);
    }
}

unsigned twelveHour(unsigned hour) {
    // Hours 0 and 12 both give 12, and 13 gives 1.
    return hour % 12 == 0 ? 12 : hour % 12;
}

// "t" is the designator's first character (a whole surrogate pair), "tt" the designator.
void appendDayPeriod(std::u16string& out, size_t runLength, const LocaleNames& names,
                     unsigned hour) {
    // Every hour from 12 up takes the second name, even one beyond 23, so the index stays inside
    // the array.
    const std::u16string& designator = names.dayPeriods[hour < 12 ? 0 : 1];
    if (runLength >= 2 || designator.empty()) {
        out += designator;
        return;
    }
    // Taking one unit of a surrogate pair would leave half a character in the text.
    const bool pair =
        designator.size() >= 2 && U16_IS_LEAD(designator[0]) && U16_IS_TRAIL(designator[1]);
    out.append(designator, 0, pair ? 2 : 1);
}

void appendElement(std::u16string& out, PictureElement element, const LocaleNames& names,
                   const LocalTime& time) {
    const size_t run = element.runLength;
    // Hours, minutes and seconds have no form longer than two digits, so "hhhh" formats like "hh".
    // Days, months, years and day periods get the full run, since its length selects their form.
    const size_t digits = std::min<size_t>(run, 2);
    // parsePicture makes elements from these eight letters only, so no default is needed; a letter
    // added there needs a case here, or it would format as nothing.
    switch (element.letter) {
    case u'd':
        appendDay(out, run, names, time);
        break;
    case u'M':
        appendMonth(out, run, names, time);
        break;
    case u'y':
        appendYear(out, run, time.year);
        break;
    case u'h':
        appendNumber(out, twelveHour(time.hour), digits);
        break;
    case u'H':
        appendNumber(out, time.hour, digits);
        break;
    case u'm':
        appendNumber(out, time.minute, digits);
        break;
    case u's':
        appendNumber(out, time.second, digits);
        break;
    case u't':
        appendDayPeriod(out, run, names, time.hour);
        break;
    }
}

void render(const PictureTokens& tokens, const LocaleNames& names, const LocalTime& time,
            std::u16string& out) {
    // The new text replaces what the caller's string held; without this, repeated calls would pile
    // up in it.
    out.clear();
    for (const PictureToken& token : tokens) {
        if (const auto* element = std::get_if<PictureElement>(&token)) {
            appendElement(out, *element, names, time);
        } else {
            out += std::get<std::u16string>(token);
        }
    }
}

std::u16string rendered(const PictureTokens& tokens, const LocaleNames& names,
                        const LocalTime& time) {
    std::u16string out;
    render(tokens, names, time, out);
    return out;
}

} // namespace

LocaleFormatter::LocaleFormatter(LocalePictures pictures, LocaleNames names)
    : pictures_(std::move(pictures)), names_(std::move(names)),
      shortDate_(parsePicture(pictures_.shortDate)), longDate_(parsePicture(pictures_.longDate)),
      time_(parsePicture(pictures_.time)),
      timeWithoutSeconds_(withoutSeconds(time_)), fieldsRead_{fieldsReadBy(shortDate_),
                                                              fieldsReadBy(longDate_),
                                                              fieldsReadBy(time_),
                                                              fieldsReadBy(timeWithoutSeconds_)} {}

std::optional<LocaleFormatter> LocaleFormatter::create(std::string_view bcp47Name) {
    const LocaleEntry* entry = findEntry(bcp47Name);
    if (entry == nullptr) {
        return std::nullopt;
    }
    // Passes the table's spelling of the name, so ICU gets the same tag whatever letter case the
    // caller used.
    auto names = loadNames(entry->name);
    if (!names) {
        return std::nullopt;
    }
    LocalePictures pictures{std::u16string(entry->shortDate), std::u16string(entry->longDate),
                            std::u16string(entry->time)};
    return LocaleFormatter(std::move(pictures), std::move(*names));
}

// The names come in table order, spelled as create's lookup table has them.
std::vector<std::string> LocaleFormatter::knownLocales() {
    std::vector<std::string> names;
    for (const LocaleEntry& entry : kLocaleTable) {
        names.emplace_back(entry.name);
    }
    return names;
}

std::u16string LocaleFormatter::shortDate(const LocalTime& time) const {
    return rendered(shortDate_, names_, time);
}

std::u16string LocaleFormatter::longDate(const LocalTime& time) const {
    return rendered(longDate_, names_, time);
}

std::u16string LocaleFormatter::time(const LocalTime& time, bool withSeconds) const {
    // Both choices are members of the same type, so the conditional yields a reference and no
    // token list is copied. For en-US the second list stands for "h:mm tt".
    return rendered(withSeconds ? time_ : timeWithoutSeconds_, names_, time);
}

const PictureTokens& LocaleFormatter::tokens(LocaleText kind) const {
    switch (kind) {
    case LocaleText::ShortDate:
        return shortDate_;
    case LocaleText::LongDate:
        return longDate_;
    case LocaleText::Time:
        return time_;
    case LocaleText::TimeWithoutSeconds:
        break;
    }
    return timeWithoutSeconds_;
}

void LocaleFormatter::text(LocaleText kind, const LocalTime& time, std::u16string& out) const {
    render(tokens(kind), names_, time, out);
}

LocalTime LocaleFormatter::fieldsRead(LocaleText kind, const LocalTime& time) const {
    const LocalTime& read = fieldsRead_[static_cast<size_t>(kind)];
    const auto kept = [](uint16_t value, uint16_t mask) {
        return static_cast<uint16_t>(value & mask);
    };
    return LocalTime{
        kept(time.year, read.year),           kept(time.month, read.month),
        kept(time.dayOfWeek, read.dayOfWeek), kept(time.day, read.day),
        kept(time.hour, read.hour),           kept(time.minute, read.minute),
        kept(time.second, read.second),       kept(time.milliseconds, read.milliseconds)};
}

std::u16string LocaleFormatter::format(std::u16string_view picture, const LocalTime& time) const {
    // The length counts UTF-16 units, and a picture of exactly the limit is still formatted. The
    // test comes first so that an overlong picture is never parsed.
    if (picture.size() > kMaxPictureLength) {
        return {};
    }
    return rendered(parsePicture(picture), names_, time);
}

} // namespace kavri::sim
