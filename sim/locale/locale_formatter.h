// The simulated phone's date and time texts: the platform's pictures per locale, filled with the
// names of days, months and day periods from ICU.
#pragma once

#include "date_picture.h"
#include "platform/records.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::sim {

struct LocalePictures {
    std::u16string shortDate, longDate, time;
};

// Names in their format context; days from Sunday, months from January.
struct LocaleNames {
    std::array<std::u16string, 7> days, shortDays;
    std::array<std::u16string, 12> months, shortMonths;
    std::array<std::u16string, 2> dayPeriods; // before noon, after noon
};

// The texts a locale formats from its own pictures.
enum class LocaleText : uint8_t { ShortDate, LongDate, Time, TimeWithoutSeconds };

// Month names take the format-context form everywhere; the platform's switch to a genitive form
// after a day ("d MMMM") is not made. Out-of-range fields format as their numbers.
class LocaleFormatter {
  public:
    // Pictures longer than this format to an empty text.
    static constexpr size_t kMaxPictureLength = 256;

    // BCP 47 name ("en-US", "de-DE", ...), any letter case; nullopt for a locale with no picture
    // table or without names in ICU.
    static std::optional<LocaleFormatter> create(std::string_view bcp47Name);
    static std::vector<std::string> knownLocales();

    const LocalePictures& pictures() const { return pictures_; }
    std::u16string shortDate(const LocalTime& time) const;
    std::u16string longDate(const LocalTime& time) const;
    // Without seconds drops the seconds and the separator before them.
    std::u16string time(const LocalTime& time, bool withSeconds) const;
    // The same into a text whose capacity is kept: a paint's formatting allocates nothing.
    void text(LocaleText kind, const LocalTime& time, std::u16string& out) const;
    // The record with only the fields the text reads, the others 0: two records with the same
    // fields read format to the same text.
    LocalTime fieldsRead(LocaleText kind, const LocalTime& time) const;
    std::u16string format(std::u16string_view picture, const LocalTime& time) const;

  private:
    LocaleFormatter(LocalePictures pictures, LocaleNames names);

    LocalePictures pictures_;
    LocaleNames names_;
    const PictureTokens& tokens(LocaleText kind) const;

    // The pictures parsed once: a paint formats the date and the time.
    PictureTokens shortDate_;
    PictureTokens longDate_;
    PictureTokens time_;
    PictureTokens timeWithoutSeconds_;
    // The fields each text reads, by LocaleText.
    std::array<LocalTime, 4> fieldsRead_;
};

} // namespace kavri::sim
