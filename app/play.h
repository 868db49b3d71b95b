// kavri-sim play: the phone's screen in a window, with the mouse as the stylus and the keyboard
// as the navigation pad, on virtual time that follows real time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>

namespace kavri::app {

struct PlayRequest {
    std::optional<std::filesystem::path> scenario;
    std::optional<std::filesystem::path> device;
    std::optional<int> zoom; // the largest that fits the display when not given
    std::optional<std::filesystem::path> record;
    std::optional<std::filesystem::path> trace;
    std::filesystem::path out = ".";
};

// Real time and the pause between frames; the window's own waits on the system clock, tests
// give their own with input events of their choosing.
class PlayDriver {
  public:
    virtual ~PlayDriver() = default;
    virtual int64_t realMicroseconds() = 0;
    virtual void betweenFrames() = 0;
};

// Exit codes: 0 closed, 2 bad input (also a link or special file that appears in the device),
// 3 a command could not be carried out or a file could not be written, 4 an expectation of the
// opening scenario was missed, 5 no window could be opened.
int runPlay(const PlayRequest& request, std::ostream& output, std::ostream& errors,
            PlayDriver* driver = nullptr);

} // namespace kavri::app
