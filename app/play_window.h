// The window of kavri-sim play: the phone's screen at an integer zoom with the status line
// below it, the mouse as the stylus and the keyboard as the navigation pad and the session's
// own keys.
#pragma once

#include "play.h"
#include "play_session.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace kavri::app {

struct PixelSize {
    int width = 0;
    int height = 0;
};

// The largest zoom, from 1 to maxZoom, at which the frame fits the room.
int fitZoom(PixelSize frame, PixelSize room);
// The zoom nearest to a size the window was given, from 1 to maxZoom.
int nearestZoom(PixelSize frame, PixelSize size);
constexpr int maxZoom = 8;

// The status line's height under the phone's screen, in phone pixels at its scale.
int statusLineHeight(int scale);

enum class WindowEnd { Closed, NoWindow, Fault };

// Runs the window until it is closed, no window can be shown, or `fault` says why the session
// cannot go on (said on `errors`). Without `zoom` the window takes the largest that fits the
// display.
WindowEnd runWindow(PlaySession& session, sim::SimPhone& phone, Notices& notices,
                    std::optional<int> zoom, PlayDriver& driver,
                    const std::function<std::optional<std::string>()>& fault, std::ostream& errors);

} // namespace kavri::app
