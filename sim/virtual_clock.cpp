#include "virtual_clock.h"

#include <chrono>
#include <ctime>

namespace kavri::sim {

namespace {

using namespace std::chrono;

// Ignores dayOfWeek, which the way back works out from the date.
int64_t epochMilliseconds(const LocalTime& time) {
    const sys_days day =
        year_month_day{year{time.year}, month{time.month}, std::chrono::day{time.day}};
    const auto moment = day + hours{time.hour} + minutes{time.minute} + seconds{time.second} +
                        milliseconds{time.milliseconds};
    return duration_cast<milliseconds>(moment.time_since_epoch()).count();
}

LocalTime fromEpochMilliseconds(int64_t value) {
    const sys_time<milliseconds> moment{milliseconds{value}};
    // Rounds towards the earlier day, so -1 gives the last millisecond of the day before the
    // epoch, not a negative time.
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss clock{moment - day};
    LocalTime time;
    time.year = static_cast<uint16_t>(static_cast<int>(date.year()));
    time.month = static_cast<uint16_t>(static_cast<unsigned>(date.month()));
    time.day = static_cast<uint16_t>(static_cast<unsigned>(date.day()));
    time.dayOfWeek = static_cast<uint16_t>(weekday{day}.c_encoding());
    time.hour = static_cast<uint16_t>(clock.hours().count());
    time.minute = static_cast<uint16_t>(clock.minutes().count());
    time.second = static_cast<uint16_t>(clock.seconds().count());
    time.milliseconds = static_cast<uint16_t>(clock.subseconds().count());
    return time;
}

} // namespace

void VirtualClock::setLocalTime(const LocalTime& time) {
    // With now_ at 5000 and a new time of 100000 this stores 95000; at 7000 the local time is then
    // 102000.
    epochAtStart_ = epochMilliseconds(time) - now_;
}

LocalTime VirtualClock::localTime() const {
    const int64_t moment = epochAtStart_ + now_;
    if (moment != lastMoment_) {
        lastTime_ = fromEpochMilliseconds(moment);
        lastMoment_ = moment;
    }
    return lastTime_;
}

LocalTime hostLocalTime() {
    // Whole seconds only, so milliseconds is left as LocalTime starts it.
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    LocalTime time;
    time.year = static_cast<uint16_t>(parts.tm_year + 1900);
    time.month = static_cast<uint16_t>(parts.tm_mon + 1);
    time.day = static_cast<uint16_t>(parts.tm_mday);
    time.dayOfWeek = static_cast<uint16_t>(parts.tm_wday);
    time.hour = static_cast<uint16_t>(parts.tm_hour);
    time.minute = static_cast<uint16_t>(parts.tm_min);
    time.second = static_cast<uint16_t>(parts.tm_sec);
    return time;
}

} // namespace kavri::sim
