// What the item window shows now, from the draw operations of its paints in the trace: each
// paint replaces what lay in its clip, and of its own texts and pictures only those that reach
// into the clip are shown. Expectations of text and taps by name look here.
#pragma once

#include "platform/records.h"
#include "scenario_engine.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kavri::app {

struct ShownDrawing {
    bool text = false; // a text, else a picture
    std::string value; // the text, or the picture's source ("res:ID" or "file:PATH")
    Rect rect;
};

class ShownItem {
  public:
    // A paint line of the item's window. Lines are kept as they come and read only when asked
    // what is shown, so that a run without such a question parses no paint; a kept line whose
    // clip a later paint's clip holds is dropped unread, since that paint replaces all it showed.
    void paint(std::string_view line);
    // The item window is gone, or is about to be made anew.
    void clear() {
        shown_.clear();
        pendingLines_ = 0;
    }

    const std::vector<ShownDrawing>& shown() const;
    // The texts shown, in the order drawn, each quoted, or "no text".
    std::string textsSaid() const;
    // The centre of what the item shows for the target, or why it is not shown.
    std::variant<Point, std::string> locate(const scenario::TapTarget& target) const;

  private:
    // Paint lines kept since the last question, at most this many before they are read.
    static constexpr size_t maxPendingLines = 64;

    void apply(std::string_view line) const;
    void settle() const;

    struct PendingPaint {
        std::optional<Rect> clip; // unknown when the line does not say it plainly
        std::string line;
    };

    mutable std::vector<ShownDrawing> shown_;
    mutable std::vector<PendingPaint> pending_; // reused, so that keeping a line allocates rarely
    mutable size_t pendingLines_ = 0;
};

// The mode a picture source shows (its icon, checked or not), 0 for the settings or lock icon,
// -1 for a picture of neither.
int32_t modeOfPicture(std::string_view source);

} // namespace kavri::app
