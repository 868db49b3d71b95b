/*
 * Checks how a date picture is split into letter runs and literal text, and how seconds are
 * dropped from the split form. Both sides of the seconds check go through parsePicture, so it
 * compares tokens and rests on the parsing that the first two tests pin down.
 */
#include "date_picture.h"
#include "printable_text.h"

#include <gtest/gtest.h>

namespace kavri::sim {

void PrintTo(const PictureElement& element, std::ostream* os) {
    *os << static_cast<char>(element.letter) << " x" << element.runLength;
}

namespace {

TEST(DatePicture, SplitsRunsOfLettersFromLiteralText) {
    const PictureTokens expected{PictureElement{u'd', 4}, std::u16string(u", "),
                                 PictureElement{u'M', 1}, std::u16string(u"/x"),
                                 PictureElement{u'y', 2}};
    EXPECT_EQ(parsePicture(u"dddd, M/xyy"), expected);
}

TEST(DatePicture, MergesQuotedAndPlainLiteralText) {
    const PictureTokens expected{PictureElement{u'h', 1}, std::u16string(u" o'clock '"),
                                 PictureElement{u'd', 1}};
    // A doubled quote gives one quote character inside and outside quoted text, so everything
    // between h and d joins into one literal.
    EXPECT_EQ(parsePicture(u"h 'o''clock' ''d"), expected);
}

struct SecondsCase {
    std::u16string_view picture;
    std::u16string_view expected;
};

void PrintTo(const SecondsCase& c, std::ostream* os) {
    *os << '"' << printableText(c.picture) << '"';
}

class WithoutSeconds : public testing::TestWithParam<SecondsCase> {};

TEST_P(WithoutSeconds, DropsSecondsAndTheSeparatorBeforeThem) {
    EXPECT_EQ(withoutSeconds(parsePicture(GetParam().picture)), parsePicture(GetParam().expected));
}

// In m.s.s each seconds run takes the dot before it, which leaves m. With no field before ss the
// text stays, so both spaces in 'at  sec' survive.
INSTANTIATE_TEST_SUITE_P(
    Pictures, WithoutSeconds,
    testing::Values(SecondsCase{u"h:mm:ss tt", u"h:mm tt"}, SecondsCase{u"HH:mm:ss", u"HH:mm"},
                    SecondsCase{u"tt hh:mm:ss", u"tt hh:mm"},
                    SecondsCase{u"HH:mm:ss' Uhr'", u"HH:mm' Uhr'"},
                    SecondsCase{u"H'h'mm' - 'ss's'", u"H'h'mm's'"}, SecondsCase{u"m.s.s", u"m"},
                    SecondsCase{u"'at 'ss' sec'", u"'at  sec'"}, SecondsCase{u"ss", u""},
                    SecondsCase{u"h:mm tt", u"h:mm tt"}, SecondsCase{u"'ss'", u"'ss'"}));

} // namespace
} // namespace kavri::sim
