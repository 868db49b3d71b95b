// The trace of a play session: each line written to its file at once, so that a session that
// ends in any way keeps its trace, and each launch and companion command said as it happens.
#pragma once

#include "host_output.h"
#include "play_session.h"
#include "trace/trace.h"

#include <string>

namespace kavri::app {

class PlayTrace : public trace::Sink {
  public:
    // `file` is written when given; it stays owned by the caller.
    PlayTrace(Notices& notices, sim::HostStream* file) : notices_(notices), file_(file) {}
    void write(std::string_view event, std::string_view line) override;

  private:
    Notices& notices_;
    sim::HostStream* file_;
    std::string pending_;
};

// What a launch or companion line of the trace says to a person; empty for other events.
std::string launchNotice(std::string_view event, std::string_view line);

} // namespace kavri::app
