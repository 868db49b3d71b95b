// The one UTF-8 and UTF-16 conversion: what it replaces, what the exact forms refuse.
#include "common/utf8.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

// The three UTF-8 bytes of U+FFFD, which stands in for whatever cannot be converted.
constexpr std::string_view replaced = "\xef\xbf\xbd";

TEST(Utf8, EveryCodePointGoesBothWays) {
    // The characters sit on the edges where the encoded length changes: U+07FF is the last with
    // two bytes, U+0800 the first with three, U+FFFF the last with a single UTF-16 unit and
    // U+10000 the first that needs a surrogate pair.
    const std::u16string text = u"a \u00e9 \u07ff \u0800 \uffff \U00010000 \U0010FFFF";
    const std::string utf8 = "a \xc3\xa9 \xdf\xbf \xe0\xa0\x80 \xef\xbf\xbf \xf0\x90\x80\x80 "
                             "\xf4\x8f\xbf\xbf";
    EXPECT_EQ(toUtf8(text), utf8);
    EXPECT_EQ(fromUtf8(utf8), text);
    EXPECT_EQ(exactUtf8(text), utf8);
    EXPECT_EQ(exactUtf16(utf8), text);
}

TEST(Utf8, AppendingKeepsWhatTheTextHolds) {
    std::string out = "file:";
    appendUtf8(out, u"\u00e9t\u00e9 \xd800 \U0001F600");
    EXPECT_EQ(out, "file:\xc3\xa9t\xc3\xa9 " + std::string(replaced) + " \xf0\x9f\x98\x80");
}

TEST(Utf8, EachByteThatStartsNoCharacterIsReplacedAndRefusedWhenExact) {
    const std::string cases[] = {
        "\x80",             // a continuation byte alone
        "\xc1\xbf",         // overlong two bytes
        "\xe0\x9f\xbf",     // overlong three bytes
        "\xed\xa0\x80",     // a surrogate
        "\xf4\x90\x80\x80", // past U+10FFFF
        "\xf5\x80\x80",     // a lead byte no character has
        "\xf8\x80\x80",
        "\xe6\x97", // cut
    };
    for (const std::string& bad : cases) {
        const std::string text = "a" + bad + "b";
        std::u16string expected = u"a";
        // One U+FFFD stands for each bad byte, not for each bad sequence: the four bytes of
        // "\xf4\x90\x80\x80" give four. The "b" behind them must still come through, so decoding
        // resumes at the next byte.
        expected.append(bad.size(), char16_t{0xFFFD});
        expected += u'b';
        EXPECT_EQ(fromUtf8(text), expected) << bad.size();
        EXPECT_FALSE(exactUtf16(text)) << bad.size();
        size_t at = 1;
        EXPECT_FALSE(nextCodePoint(text, at));
        // A refusal leaves the position on the bad byte, so the caller decides how far to skip.
        EXPECT_EQ(at, 1u);
    }
}

TEST(Utf8, LoneSurrogatesAreReplacedAndRefusedWhenExact) {
    // The two-unit cases are a high surrogate followed by another high one, and a low one before a
    // high one. Neither makes a pair, so each unit gets its own replacement.
    const std::u16string cases[] = {u"\xd800", u"\xdc00", std::u16string(u"\xdbff\xdbff"),
                                    std::u16string(u"\xdfff\xd800")};
    for (const std::u16string& bad : cases) {
        const std::u16string text = u"a" + bad + u"b";
        std::string expected = "a";
        for (size_t i = 0; i < bad.size(); ++i) {
            expected += replaced;
        }
        EXPECT_EQ(toUtf8(text), expected + "b");
        EXPECT_FALSE(isWellFormedUtf16(text));
        EXPECT_FALSE(exactUtf8(text));
    }
    // U+FFFD is itself a valid character. The exact forms must accept it in the input and not take
    // it for a sign of failed conversion.
    EXPECT_TRUE(isWellFormedUtf16(u"\U0001F600 \uFFFD"));
    EXPECT_EQ(exactUtf8(u"\uFFFD"), replaced);
}

TEST(Utf8, StepsPastOneCodePoint) {
    const std::string utf8 = "\xf0\x9f\x98\x80z";
    size_t at = 0;
    EXPECT_EQ(nextCodePoint(utf8, at), U'\U0001F600');
    EXPECT_EQ(at, 4u);
    size_t cut = 0;
    // Three of the four bytes are a cut character. Unlike nextCodePoint, this form moves on, by
    // one byte only, so a loop over bad text still ends.
    EXPECT_EQ(nextCodePointOrReplacement(std::string_view(utf8).substr(0, 3), cut), 0xFFFDu);
    EXPECT_EQ(cut, 1u);
    const std::u16string text = u"\U0001F600z";
    size_t unit = 0;
    EXPECT_EQ(nextUtf16CodePoint(text, unit), U'\U0001F600');
    EXPECT_EQ(unit, 2u);
}

} // namespace
} // namespace kavri
