// Local time and its texts in the user's locale.
#pragma once

#include "platform/records.h"

#include <cstddef>
#include <span>

namespace kavri {

enum class DateForm { Short, Long };

class LocaleService {
  public:
    virtual ~LocaleService() = default;

    virtual LocalTime localTime() = 0;
    // Both write at most buffer.size() characters including the terminating null and return the
    // count written; an empty buffer asks for the size needed, null included. 0 on failure.
    virtual size_t formatDate(const LocalTime& time, DateForm form, std::span<char16_t> buffer) = 0;
    virtual size_t formatTime(const LocalTime& time, bool withoutSeconds,
                              std::span<char16_t> buffer) = 0;
};

} // namespace kavri
