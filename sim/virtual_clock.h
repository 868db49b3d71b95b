// Virtual time: it moves only when a test or a scenario advances it.
#pragma once

#include "platform/records.h"

#include <cstdint>
#include <optional>

namespace kavri::sim {

class VirtualClock {
  public:
    // Milliseconds since the session began.
    int64_t now() const { return now_; }
    void advanceTo(int64_t milliseconds) {
        if (milliseconds > now_) {
            now_ = milliseconds;
        }
    }
    void advanceBy(int64_t milliseconds) { advanceTo(now_ + milliseconds); }

    // From now on local time runs on from `time`.
    void setLocalTime(const LocalTime& time);
    LocalTime localTime() const;

  private:
    int64_t now_ = 0;
    int64_t epochAtStart_ = 0; // local time, in milliseconds since 1970, when now() was 0
    // The last moment read as a record: a tick reads the same moment several times.
    mutable std::optional<int64_t> lastMoment_;
    mutable LocalTime lastTime_;
};

// The host's current local time, for a session that sets no clock.
LocalTime hostLocalTime();

} // namespace kavri::sim
