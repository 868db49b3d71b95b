/*
 * Reads the local clock and has Windows format dates and times straight into the caller's buffer,
 * by converting between LocalTime and SYSTEMTIME. The formatted counts include the terminator, and
 * zero means failure, such as a buffer too small.
 */
#include "win32_locale.h"

#include <algorithm>
#include <climits>
#include <windows.h>

namespace kavri::win32 {

namespace {

SYSTEMTIME toNative(const LocalTime& time) {
    // SYSTEMTIME puts the day of the week before the day of the month, so the order here matters.
    return SYSTEMTIME{time.year, time.month,  time.dayOfWeek, time.day,
                      time.hour, time.minute, time.second,    time.milliseconds};
}

int room(std::span<char16_t> buffer) {
    return static_cast<int>(std::min<size_t>(buffer.size(), INT_MAX));
}

// An empty buffer becomes null with a room of zero, which makes the format calls return the size
// needed and write nothing.
wchar_t* slots(std::span<char16_t> buffer) {
    return buffer.empty() ? nullptr : reinterpret_cast<wchar_t*>(buffer.data());
}

size_t written(int count) {
    return static_cast<size_t>(std::max(count, 0));
}

} // namespace

LocalTime Win32Locale::localTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return LocalTime{now.wYear, now.wMonth,  now.wDayOfWeek, now.wDay,
                     now.wHour, now.wMinute, now.wSecond,    now.wMilliseconds};
}

size_t Win32Locale::formatDate(const LocalTime& time, DateForm form, std::span<char16_t> buffer) {
    const SYSTEMTIME native = toNative(time);
    const DWORD flags = form == DateForm::Long ? DATE_LONGDATE : DATE_SHORTDATE;
    return written(
        GetDateFormatW(LOCALE_USER_DEFAULT, flags, &native, nullptr, slots(buffer), room(buffer)));
}

size_t Win32Locale::formatTime(const LocalTime& time, bool withoutSeconds,
                               std::span<char16_t> buffer) {
    const SYSTEMTIME native = toNative(time);
    const DWORD flags = withoutSeconds ? TIME_NOSECONDS : 0;
    return written(
        GetTimeFormatW(LOCALE_USER_DEFAULT, flags, &native, nullptr, slots(buffer), room(buffer)));
}

} // namespace kavri::win32
