/*
 * Formats fixed time records through LocaleFormatter and compares the UTF-16 text with expected
 * values. The PictureFormat cases pass their own pictures to format, while LocaleTexts uses the
 * pictures that the locale itself brings along. The last tests cover the way in: which names
 * create accepts, and where the length limit of a picture lies. Records out of range run through
 * both paths, since formatting has to give a text for them too.
 */
#include "locale_formatter.h"
#include "printable_text.h"

#include <gtest/gtest.h>

namespace kavri::sim {
namespace {

// Friday 18 December 2026.
constexpr LocalTime kFridayMorning{2026, 12, 5, 18, 9, 5, 7, 0};
// The fields run year, month, weekday, day, hour, minute, second, with one more that no expected
// text shows. Weekdays count from Sunday as 0, so Friday is 5 and Tuesday 2.
constexpr LocalTime kFridayEvening{2026, 12, 5, 18, 21, 5, 0, 0};
// Tuesday 3 March 2009, just after midnight and at noon.
constexpr LocalTime kTuesdayMidnight{2009, 3, 2, 3, 0, 4, 9, 0};
constexpr LocalTime kTuesdayNoon{2009, 3, 2, 3, 12, 30, 0, 0};
// Month 13, weekday 9, day 0, hour 25, minute 61 and second 99 lie outside their ranges, and the
// year is 0.
constexpr LocalTime kBroken{0, 13, 9, 0, 25, 61, 99, 0};
// Month 0 lies just below January and weekday 7 just above Saturday, the near edges of the name
// lists.
constexpr LocalTime kMonthZero{2026, 0, 7, 18, 9, 5, 7, 0};
// 65535 is the largest 16-bit value, so its digits run past the usual width of a field.
constexpr LocalTime kAllMax{65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535};

// Throws for a name without a formatter, because reading an empty optional would be undefined.
// googletest reports the exception as a failure of the running test, with the locale name in its
// text.
LocaleFormatter formatterFor(std::string_view name) {
    auto formatter = LocaleFormatter::create(name);
    if (!formatter) {
        throw std::runtime_error("no formatter for " + std::string(name));
    }
    return *formatter;
}

struct PictureCase {
    std::string_view locale;
    std::u16string_view picture;
    LocalTime time;
    std::u16string_view expected;
};

// googletest finds PrintTo through the namespace of the argument's type and falls back to raw
// bytes without it. Picture and expected text go through printableText to keep the output ASCII.
void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.locale << " \"" << printableText(c.picture) << "\" -> \"" << printableText(c.expected)
        << '"';
}

class PictureFormat : public testing::TestWithParam<PictureCase> {};

TEST_P(PictureFormat, FormatsTheRecord) {
    const PictureCase& c = GetParam();
    EXPECT_EQ(formatterFor(c.locale).format(c.picture, c.time), c.expected) << c.locale;
}

// One d gives the bare number, two pad it to 03, three give the short name, and four or more the
// full name. The dots in "Fr." and "ven." come from the locale's names, not from the picture.
INSTANTIATE_TEST_SUITE_P(
    Days, PictureFormat,
    testing::Values(PictureCase{"en-US", u"d", kFridayMorning, u"18"},
                    PictureCase{"en-US", u"d", kTuesdayMidnight, u"3"},
                    PictureCase{"en-US", u"dd", kTuesdayMidnight, u"03"},
                    PictureCase{"en-US", u"ddd", kTuesdayMidnight, u"Tue"},
                    PictureCase{"en-US", u"dddd", kFridayMorning, u"Friday"},
                    PictureCase{"en-US", u"ddddddd", kFridayMorning, u"Friday"},
                    PictureCase{"de-DE", u"ddd, d.", kFridayMorning, u"Fr., 18."},
                    PictureCase{"fr-FR", u"ddd", kFridayMorning, u"ven."},
                    PictureCase{"ja-JP", u"ddd dddd", kFridayMorning, u"金 金曜日"}));

// Months follow the rule of the days. For years, y is the year modulo 100 without padding (2009
// gives 9), yy pads it to 09, and three letters or more give the whole year.
INSTANTIATE_TEST_SUITE_P(
    MonthsAndYears, PictureFormat,
    testing::Values(PictureCase{"en-US", u"M", kTuesdayMidnight, u"3"},
                    PictureCase{"en-US", u"MM", kTuesdayMidnight, u"03"},
                    PictureCase{"en-US", u"MMM", kFridayMorning, u"Dec"},
                    PictureCase{"en-US", u"MMMM", kTuesdayMidnight, u"March"},
                    PictureCase{"en-US", u"MMMMM", kFridayMorning, u"December"},
                    PictureCase{"de-DE", u"MMM MMMM", kFridayMorning, u"Dez. Dezember"},
                    PictureCase{"fr-FR", u"MMM MMMM", kFridayMorning, u"déc. décembre"},
                    PictureCase{"en-US", u"y", kFridayMorning, u"26"},
                    PictureCase{"en-US", u"y", kTuesdayMidnight, u"9"},
                    PictureCase{"en-US", u"yy", kTuesdayMidnight, u"09"},
                    PictureCase{"en-US", u"yyy", kTuesdayMidnight, u"2009"},
                    PictureCase{"en-US", u"yyyy", kFridayMorning, u"2026"},
                    PictureCase{"en-US", u"yyyyy", kFridayMorning, u"2026"}));

// The 12-hour clock shows hour 0 as 12, keeps 12 and turns 21 into 9. Runs longer than two act
// like two. A single t takes the first character of the marker, which is the same for morning and
// afternoon in Japanese.
INSTANTIATE_TEST_SUITE_P(Times, PictureFormat,
                         testing::Values(PictureCase{"en-US", u"h", kFridayMorning, u"9"},
                                         PictureCase{"en-US", u"hh", kFridayEvening, u"09"},
                                         PictureCase{"en-US", u"hhh", kFridayMorning, u"09"},
                                         PictureCase{"en-US", u"h", kTuesdayMidnight, u"12"},
                                         PictureCase{"en-US", u"h:mm", kTuesdayNoon, u"12:30"},
                                         PictureCase{"en-US", u"H", kTuesdayMidnight, u"0"},
                                         PictureCase{"en-US", u"HH", kTuesdayMidnight, u"00"},
                                         PictureCase{"en-US", u"HHH", kFridayEvening, u"21"},
                                         PictureCase{"en-US", u"m", kFridayMorning, u"5"},
                                         PictureCase{"en-US", u"mm", kFridayMorning, u"05"},
                                         PictureCase{"en-US", u"mmm", kTuesdayNoon, u"30"},
                                         PictureCase{"en-US", u"s", kFridayMorning, u"7"},
                                         PictureCase{"en-US", u"ss", kFridayMorning, u"07"},
                                         PictureCase{"en-US", u"sss", kTuesdayMidnight, u"09"},
                                         PictureCase{"en-US", u"t", kFridayMorning, u"A"},
                                         PictureCase{"en-US", u"tt", kTuesdayMidnight, u"AM"},
                                         PictureCase{"en-US", u"t", kFridayEvening, u"P"},
                                         PictureCase{"en-US", u"tt", kTuesdayNoon, u"PM"},
                                         PictureCase{"en-US", u"ttt", kFridayEvening, u"PM"},
                                         PictureCase{"ja-JP", u"tt h:mm", kFridayMorning,
                                                     u"午前 9:05"},
                                         PictureCase{"ja-JP", u"t", kFridayEvening, u"午"}));

// A quote pair outside quoted text is one quote character, so four quotes give two. An unclosed
// quote runs to the end of the picture, and a lone quote at the end adds nothing. Case matters: D,
// Y, T and S are literal text.
INSTANTIATE_TEST_SUITE_P(
    QuotesAndLiterals, PictureFormat,
    testing::Values(
        PictureCase{"en-US", u"'d'd", kFridayMorning, u"d18"},
        PictureCase{"en-US", u"''", kFridayMorning, u"'"},
        PictureCase{"en-US", u"''d''", kFridayMorning, u"'18'"},
        PictureCase{"en-US", u"''''", kFridayMorning, u"''"},
        PictureCase{"en-US", u"h 'o''clock'", kFridayMorning, u"9 o'clock"},
        PictureCase{"en-US", u"'dddd, MMMM'", kFridayMorning, u"dddd, MMMM"},
        PictureCase{"en-US", u"'unclosed d", kFridayMorning, u"unclosed d"},
        PictureCase{"en-US", u"dd'", kFridayMorning, u"18"},
        PictureCase{"en-US", u"D/Y T S", kFridayMorning, u"D/Y T S"},
        PictureCase{"en-US", u"[d] (M) {yy} abc", kFridayMorning, u"[18] (12) {26} abc"},
        PictureCase{"en-US", u"", kFridayMorning, u""},
        PictureCase{"en-US", u"dd.MM.yyyy HH:mm:ss", kFridayEvening, u"18.12.2026 21:05:00"}));

// A month or weekday without a name falls back to its number, unpadded even for long runs. The
// clock still calculates: 25 modulo 12 is 1, 65535 modulo 12 is 3, and hours from 12 up are PM.
// The year 65535 shortens to 35.
INSTANTIATE_TEST_SUITE_P(
    OutOfRangeFields, PictureFormat,
    testing::Values(PictureCase{"en-US", u"M MM MMM MMMM", kBroken, u"13 13 13 13"},
                    PictureCase{"en-US", u"MMM MMMM", kMonthZero, u"0 0"},
                    PictureCase{"en-US", u"d dd ddd dddd", kBroken, u"0 00 9 9"},
                    PictureCase{"en-US", u"ddd dddd", kMonthZero, u"7 7"},
                    PictureCase{"en-US", u"y yy yyyy", kBroken, u"0 00 0000"},
                    PictureCase{"en-US", u"H HH h hh tt", kBroken, u"25 25 1 01 PM"},
                    PictureCase{"en-US", u"m mm s ss", kBroken, u"61 61 99 99"},
                    PictureCase{"en-US", u"yy yyyy MMMM dddd dd", kAllMax,
                                u"35 65535 65535 65535 65535"},
                    PictureCase{"en-US", u"h:mm:ss tt", kAllMax, u"3:65535:65535 PM"}));

struct LocaleCase {
    std::string_view locale;
    // The morning texts come from one record, with and without seconds. The evening text tells a
    // 24-hour clock (21:05) from one with a marker (9:05 PM).
    std::u16string_view shortDate, longDate, timeWithSeconds, morning, evening;
    std::u16string_view earlyShortDate; // a day and month of one digit
};

// The pictures Windows gives under Wine, with a day and month of one digit and of two.
constexpr LocaleCase kLocaleCases[] = {
    {"en-US", u"12/18/2026", u"Friday, December 18, 2026", u"9:05:07 AM", u"9:05 AM", u"9:05 PM",
     u"3/3/2009"},
    {"en-GB", u"18/12/2026", u"Friday, 18 December 2026", u"09:05:07", u"09:05", u"21:05",
     u"03/03/2009"},
    {"de-DE", u"18.12.2026", u"Freitag, 18. Dezember 2026", u"09:05:07", u"09:05", u"21:05",
     u"3.3.2009"},
    {"fr-FR", u"18/12/2026", u"vendredi 18 décembre 2026", u"09:05:07", u"09:05", u"21:05",
     u"03/03/2009"},
    {"es-ES", u"18/12/2026", u"viernes, 18 de diciembre de 2026", u"9:05:07", u"9:05", u"21:05",
     u"3/3/2009"},
    {"it-IT", u"18/12/2026", u"venerdì 18 dicembre 2026", u"09:05:07", u"09:05", u"21:05",
     u"3/3/2009"},
    {"nl-NL", u"18-12-2026", u"vrijdag 18 december 2026", u"09:05:07", u"09:05", u"21:05",
     u"3-3-2009"},
    {"ja-JP", u"2026/12/18", u"2026年12月18日金曜日", u"9:05:07", u"9:05", u"21:05", u"2009/3/3"},
};

void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << c.locale;
}

class LocaleTexts : public testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleTexts, FormatsDatesAndTimesWithTheLocalePictures) {
    const LocaleCase& c = GetParam();
    const LocaleFormatter formatter = formatterFor(c.locale);
    EXPECT_EQ(formatter.shortDate(kFridayMorning), c.shortDate);
    EXPECT_EQ(formatter.longDate(kFridayMorning), c.longDate);
    EXPECT_EQ(formatter.time(kFridayMorning, true), c.timeWithSeconds);
    EXPECT_EQ(formatter.time(kFridayMorning, false), c.morning);
    EXPECT_EQ(formatter.time(kFridayEvening, false), c.evening);
    EXPECT_EQ(formatter.shortDate(kTuesdayMidnight), c.earlyShortDate);
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleTexts, testing::ValuesIn(kLocaleCases));

TEST(LocaleFormatter, EveryKnownLocaleHasTextCases) {
    std::vector<std::string> covered;
    for (const LocaleCase& c : kLocaleCases) {
        covered.emplace_back(c.locale);
    }
    // Order counts as well as content: a locale added to the formatter needs a row at the same
    // place in kLocaleCases.
    EXPECT_EQ(LocaleFormatter::knownLocales(), covered);
}

TEST(LocaleFormatter, RefusesLocalesWithoutPictureTable) {
    // Neither a bare language nor a longer tag falls back to a related locale, and an underscore
    // does not pass for a hyphen.
    for (std::string_view name : {"", "xx-YY", "en", "de_DE", "en-US-x-extra", "!!"}) {
        EXPECT_FALSE(LocaleFormatter::create(name).has_value()) << name;
    }
}

TEST(LocaleFormatter, MatchesLocaleNamesInAnyLetterCase) {
    const auto formatter = LocaleFormatter::create("EN-us");
    ASSERT_TRUE(formatter.has_value());
    EXPECT_EQ(formatter->pictures().longDate, u"dddd, MMMM d, yyyy");
    EXPECT_EQ(formatter->longDate(kFridayMorning), u"Friday, December 18, 2026");
}

TEST(LocaleFormatter, FormatsOutOfRangeRecordsWithLocalePictures) {
    const LocaleFormatter formatter = formatterFor("en-US");
    EXPECT_EQ(formatter.shortDate(kBroken), u"13/0/0000");
    // The long picture is "dddd, MMMM d, yyyy": weekday 9 and month 13 appear as numbers, day 0
    // stays bare, and year 0 is padded to four digits.
    EXPECT_EQ(formatter.longDate(kBroken), u"9, 13 0, 0000");
    EXPECT_EQ(formatter.time(kBroken, false), u"1:61 PM");
}

TEST(LocaleFormatter, RefusesPicturesOverTheCap) {
    const LocaleFormatter formatter = formatterFor("en-US");
    const std::u16string atCap(LocaleFormatter::kMaxPictureLength, u'x');
    // The letter x is no field, so a picture of the greatest length comes back unchanged. One
    // character more gives an empty text, not a shortened one.
    EXPECT_EQ(formatter.format(atCap, kFridayMorning), atCap);
    EXPECT_EQ(formatter.format(atCap + u"x", kFridayMorning), u"");
}

} // namespace
} // namespace kavri::sim
