/*
 * Holds the demo's scenario as one string literal, so the returned view stays valid for the whole
 * program.
 */
#include "commands.h"

namespace kavri::app {

std::string_view demoScenario() {
    // The text begins right after the parenthesis: a line break there would add an empty first
    // line and shift the line numbers in messages. The steps build on one another, so moving one
    // changes what later screenshots show.
    return R"(# A short tour of the item on a fresh phone.
clock 2026-12-18 09:41
operator "Kavri Mobile" 52000

# First start: the default documents are written and the companion is started.
start
wait 200
shot "01-first-start.png"
shot item "01-first-start-item.png"

# A tap on the fourth cell (Loud): the companion stores it and the item shows it.
tap 150 50
wait 200
shot item "02-after-tap.png"

# The options dialog: each click is stored at once; the item shows it when the dialog closes.
options open
shot "03-options.png"
options click "Text"
shot "04-options-text.png"
options ok
shot item "05-text-layout.png"
options open
options click "One Line display"
options ok
shot item "06-one-line.png"
options open
options click "Icon"
options type "12"
shot "07-options-icon.png"
options click "Save And Quit"
shot item "08-icons-again.png"

# The large screen: everything doubles at 192 dots per inch.
stop
screen 480 640 192
start
wait 200
shot "09-large-screen.png"
)";
}

} // namespace kavri::app
