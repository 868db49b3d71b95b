#include "device_services.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kavri::sim {
namespace {

// Friday 18 December 2026, 18:09:05.007.
constexpr LocalTime kFriday{2026, 12, 5, 18, 18, 9, 5, 7};

std::u16string timeText(DeviceLocale& locale, const LocalTime& time, bool withoutSeconds) {
    std::u16string text(64, u'\0');
    const size_t written = locale.formatTime(time, withoutSeconds, text);
    text.resize(written > 0 ? written - 1 : 0);
    return text;
}

std::u16string dateText(DeviceLocale& locale, const LocalTime& time, DateForm form) {
    std::u16string text(64, u'\0');
    const size_t written = locale.formatDate(time, form, text);
    text.resize(written > 0 ? written - 1 : 0);
    return text;
}

// Every text of `time`, as the phone formats them one after another.
std::vector<std::u16string> allTexts(DeviceLocale& locale, const LocalTime& time) {
    return {timeText(locale, time, false), timeText(locale, time, true),
            dateText(locale, time, DateForm::Short), dateText(locale, time, DateForm::Long)};
}

// The same texts from a formatter of the locale's own.
std::vector<std::u16string> freshTexts(std::string_view localeName, const LocalTime& time) {
    const auto formatter = LocaleFormatter::create(localeName);
    if (!formatter) {
        throw std::runtime_error("no formatter for " + std::string(localeName));
    }
    return {formatter->time(time, true), formatter->time(time, false), formatter->shortDate(time),
            formatter->longDate(time)};
}

// A time that differs from the one before in one field only gives its own texts in every
// locale, whichever texts were formatted before it: none is answered from an earlier time.
TEST(DeviceLocale, FormatsEachTimeAfreshWhereAnyFieldDiffers) {
    VirtualClock clock;
    DeviceLocale locale(clock);
    std::vector<LocalTime> times;
    for (uint16_t LocalTime::*field :
         {&LocalTime::year, &LocalTime::month, &LocalTime::dayOfWeek, &LocalTime::day,
          &LocalTime::hour, &LocalTime::minute, &LocalTime::second, &LocalTime::milliseconds}) {
        LocalTime changed = kFriday;
        changed.*field = static_cast<uint16_t>(changed.*field + 1);
        times.push_back(kFriday);
        times.push_back(changed);
    }
    // Before noon: the other day period.
    times.push_back(LocalTime{2026, 12, 5, 18, 11, 9, 5, 7});
    for (const std::string& name : LocaleFormatter::knownLocales()) {
        ASSERT_TRUE(locale.setLocale(name));
        for (const LocalTime& time : times) {
            EXPECT_EQ(allTexts(locale, time), freshTexts(name, time)) << name;
        }
    }
    // Asked twice in a row, a text stays the same, the size asked first or not.
    EXPECT_EQ(locale.formatTime(kFriday, true, {}), timeText(locale, kFriday, true).size() + 1);
    EXPECT_EQ(allTexts(locale, kFriday), allTexts(locale, kFriday));
}

// Another locale's texts follow at once, for the very time the texts were last formatted for.
TEST(DeviceLocale, FormatsInTheLocaleJustSet) {
    VirtualClock clock;
    DeviceLocale locale(clock);
    ASSERT_EQ(allTexts(locale, kFriday), freshTexts("en-US", kFriday));
    ASSERT_TRUE(locale.setLocale("de-DE"));
    EXPECT_EQ(allTexts(locale, kFriday), freshTexts("de-DE", kFriday));
    EXPECT_FALSE(locale.setLocale("xx-YY"));
    EXPECT_EQ(allTexts(locale, kFriday), freshTexts("de-DE", kFriday));
}

// The operator's record comes back as a fresh one holds it, whatever the caller's record held
// before: only the name's units are set, cut to leave its terminating null.
TEST(DeviceTelephony, AnswersTheOperatorInAFreshRecord) {
    const std::u16string longest(31, u'L');
    for (const std::u16string& name :
         {std::u16string(), std::u16string(u"Net"), longest, longest + u"XYZ"}) {
        DeviceTelephony telephony;
        telephony.radio.operatorName = name;
        LineAppHandle lineApp{};
        uint32_t devices = 0;
        uint32_t version = 0x20000;
        ASSERT_EQ(telephony.initialize(lineApp, u"test", devices, version, 0), 0);
        LineHandle line{};
        ASSERT_EQ(telephony.openLine(lineApp, 0, line, version, 0, 0, 0), 0);
        LineOperator answered;
        std::memset(&answered, 0xAB, sizeof answered);
        ASSERT_EQ(telephony.currentOperator(line, answered), 0);
        LineOperator expected{};
        std::copy_n(name.begin(), std::min<size_t>(name.size(), 31), expected.lpszLongName);
        EXPECT_EQ(std::memcmp(&answered, &expected, sizeof expected), 0) << name.size();
    }
}

} // namespace
} // namespace kavri::sim
