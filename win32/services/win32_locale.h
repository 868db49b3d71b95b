// Local time and its texts in the user's locale.
#pragma once

#include "platform/locale_service.h"

namespace kavri::win32 {

class Win32Locale : public LocaleService {
  public:
    LocalTime localTime() override;
    size_t formatDate(const LocalTime& time, DateForm form, std::span<char16_t> buffer) override;
    size_t formatTime(const LocalTime& time, bool withoutSeconds,
                      std::span<char16_t> buffer) override;
};

} // namespace kavri::win32
