/*
 * Handles the messages of four system window classes and keeps the state behind them, the check
 * marks and the up-down settings, in maps keyed by handle value. The constructor registers the
 * handlers, so messages arrive through button, staticText, edit and upDown, while user input
 * arrives through click and arrow and changes the same maps. To paint, a handler opens the paint,
 * asks the parent for colours where it has a say, draws and closes the paint. A changed check mark
 * marks its window invalid, so the next paint shows it.
 */
#include "dialog_controls.h"

#include "common/text.h"
#include "platform/messages.h"
#include "text_codec.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace kavri::sim {

namespace {

constexpr uint32_t buttonKindMask = 0x0F;
constexpr uint32_t autoCheckBox = 0x03;
constexpr uint32_t groupBox = 0x07;
constexpr uint32_t upDownAlignRight = 0x04;
constexpr uint32_t upDownSetsBuddy = 0x20;
constexpr Colour black = 0x00000000;
constexpr Colour white = 0x00FFFFFF;
constexpr Colour buttonFace = 0x00C0C0C0;

// The buddy's text as the platform's up-down control reads it: blanks, a sign and decimal
// digits, nothing else; nullopt for any other text and for a number beyond 32 bits.
std::optional<int32_t> buddyNumber(std::u16string_view text) {
    // Only leading blanks are skipped: " -5" gives -5, while "5 " is refused at the digit test.
    size_t at = text.find_first_not_of(u" \t");
    if (at == text.npos) {
        return std::nullopt;
    }
    const bool negative = text[at] == u'-';
    at += text[at] == u'-' || text[at] == u'+' ? 1 : 0;
    if (at == text.size()) {
        return std::nullopt;
    }
    // Sixty-four bits hold the magnitude until the sign is applied, so -2147483648 passes although
    // 2147483648 alone is refused.
    int64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        // The size test comes before the multiplication: a magnitude of at most 2^32 stays below
        // 2^36 after it, so a long row of digits cannot overflow.
        if (text[at] < u'0' || text[at] > u'9' || magnitude > (int64_t{1} << 32)) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (text[at] - u'0');
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

// A tick of 7 by 5 pixels, 3 thick, in a 12-pixel box; every pixel doubles at scale 2.
void drawCheckMark(ScreenDrawing& drawing, DeviceContext dc, const Rect& box, int32_t s) {
    for (int32_t column = 0; column < 7 * s; ++column) {
        // The tick falls, then rises: steps 0 to 6 start 4, 5, 6, 5, 4, 3 and 2 units below the
        // box's top. At scale 2 two neighbouring columns share a step.
        const int32_t step = column / s;
        const int32_t top = box.top + (step <= 2 ? 4 + step : 8 - step) * s;
        const int32_t x = box.left + 2 * s + column;
        drawing.fillColour(dc, Rect{x, top, x + 1, top + 3 * s}, black);
    }
}

// A triangle three rows high around (centre, middle), pointing up or down.
void drawArrow(ScreenDrawing& drawing, DeviceContext dc, int32_t centre, int32_t middle, int32_t s,
               bool up) {
    const int32_t top = middle - 3 * s / 2;
    for (int32_t row = 0; row < 3; ++row) {
        // Row 0 is the tip, one unit wide; rows 1 and 2 are three and five wide. Pointing down,
        // the tip goes to 2 - 0, the lowest place.
        const int32_t y = top + (up ? row : 2 - row) * s;
        drawing.fillColour(dc, Rect{centre - row * s, y, centre + (row + 1) * s, y + s}, black);
    }
}

} // namespace

// The handlers capture this object's address, so it must stay in place and alive for as long as
// the window manager may call them.
DialogControls::DialogControls(WindowManager& windows, ScreenDrawing& drawing, trace::Trace& trace)
    : windows_(windows), drawing_(drawing), trace_(trace) {
    using namespace std::placeholders;
    windows_.registerSystemClass(
        u"Button", [this](auto w, auto m, auto wp, auto lp) { return button(w, m, wp, lp); });
    windows_.registerSystemClass(
        u"Static", [this](auto w, auto m, auto wp, auto lp) { return staticText(w, m, wp, lp); });
    windows_.registerSystemClass(
        u"Edit", [this](auto w, auto m, auto wp, auto lp) { return edit(w, m, wp, lp); });
    windows_.registerSystemClass(u"msctls_updown32", [this](auto w, auto m, auto wp, auto lp) {
        return upDown(w, m, wp, lp);
    });
}

// The scale is 1 or 2 and comes from the screen alone: 144 dots per inch still gives 1, and the
// handle plays no part.
int32_t DialogControls::scaleOf(WindowHandle) const {
    return drawing_.screenDensity().dpiX >= 192 ? 2 : 1;
}

bool DialogControls::isCheckBox(WindowHandle control) const {
    const auto* window = windows_.find(control);
    return window != nullptr && foldCase(window->className) == u"button" &&
           (window->style & buttonKindMask) == autoCheckBox;
}

bool DialogControls::checked(WindowHandle control) const {
    const auto found = checked_.find(handleValue(control));
    return found != checked_.end() && found->second;
}

// A first use creates the entry as false, so unchecking an untouched box ends at the comparison.
// Only a real change is traced and repainted.
void DialogControls::setChecked(WindowHandle window, bool checked) {
    bool& state = checked_[handleValue(window)];
    if (state == checked) {
        return;
    }
    state = checked;
    trace_.record("control")
        .byHost()
        .text("label", windows_.find(window)->title)
        .number("checked", checked ? 1 : 0);
    windows_.markInvalid(window, nullptr, true);
}

void DialogControls::click(WindowHandle control) {
    const auto* window = windows_.find(control);
    if (window == nullptr) {
        return;
    }
    // The toggle comes before the message, so a parent that asks for the state while handling it
    // gets the new one.
    if (isCheckBox(control)) {
        setChecked(control, !checked(control));
    }
    // The id fills the low 16 bits and leaves the upper ones zero, which is the platform's code
    // for a click.
    const uintptr_t command = window->id & 0xFFFF;
    windows_.sendMessage(window->parent, msg::Command, command,
                         static_cast<intptr_t>(handleValue(control)));
}

// Sends the parent the paint context and the control's handle, and takes the answer as a brush.
// The parent may set the context's text colour meanwhile, so callers ask after beginPaint and
// before they draw. An answer without a brush colour falls back to the button face.
Colour DialogControls::askColours(WindowHandle window, DeviceContext context, uint32_t message) {
    const WindowHandle parent = windows_.parent(window);
    const auto brush = static_cast<BrushHandle>(windows_.sendMessage(
        parent, message, handleValue(context), static_cast<intptr_t>(handleValue(window))));
    return drawing_.brushColour(brush).value_or(buttonFace);
}

intptr_t DialogControls::button(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t) {
    switch (message) {
    case msg::ButtonGetCheck:
        return checked(window) ? 1 : 0;
    case msg::ButtonSetCheck:
        setChecked(window, wParam == 1);
        return 0;
    case msg::Paint:
        break;
    default:
        return 0;
    }
    const auto* control = windows_.find(window);
    const int32_t s = scaleOf(window);
    const DeviceContext dc = drawing_.beginPaint(window);
    const Rect client = windows_.clientRect(window);
    const uint32_t kind = control->style & buttonKindMask;
    const Colour background = askColours(window, dc, msg::CtlColorButton);
    drawing_.setTransparentBackground(dc);
    const std::u16string_view label = control->title;
    if (kind == groupBox) {
        // The frame starts 4 units down and the inside is not filled, so what is already drawn
        // within the group stays visible.
        drawing_.frame(dc, Rect{client.left, client.top + 4 * s, client.right, client.bottom},
                       drawing_.textColour(dc));
    } else if (kind == autoCheckBox) {
        drawing_.fillColour(dc, client, background);
        const int32_t side = 12 * s;
        // Centred in the height: a client 20 high at scale 1 gives a box from 4 to 16.
        const int32_t top = (client.bottom - side) / 2;
        const Rect box{2 * s, top, 2 * s + side, top + side};
        drawing_.fillColour(dc, box, white);
        drawing_.frame(dc, box, black);
        if (checked(window)) {
            drawCheckMark(drawing_, dc, box, s);
        }
        drawing_.drawText(dc, label, Rect{box.right + 4 * s, 0, client.right, client.bottom},
                          draw::TextVCenter | draw::TextSingleLine);
    } else {
        drawing_.fillColour(dc, client, background);
        drawing_.frame(dc, client, drawing_.textColour(dc));
        drawing_.drawText(dc, label, client,
                          draw::TextCenter | draw::TextVCenter | draw::TextSingleLine);
    }
    drawing_.endPaint(window, dc);
    return 0;
}

intptr_t DialogControls::staticText(WindowHandle window, uint32_t message, uintptr_t, intptr_t) {
    if (message != msg::Paint) {
        return 0;
    }
    const DeviceContext dc = drawing_.beginPaint(window);
    const Rect client = windows_.clientRect(window);
    drawing_.fillColour(dc, client, askColours(window, dc, msg::CtlColorStatic));
    drawing_.setTransparentBackground(dc);
    drawing_.drawText(dc, windows_.find(window)->title, client, draw::TextLeft);
    drawing_.endPaint(window, dc);
    return 0;
}

intptr_t DialogControls::edit(WindowHandle window, uint32_t message, uintptr_t, intptr_t) {
    if (message != msg::Paint) {
        return 0;
    }
    // The item leaves the edit box's own colour message alone, so it keeps the system colours.
    const DeviceContext dc = drawing_.beginPaint(window);
    const Rect client = windows_.clientRect(window);
    drawing_.fillColour(dc, client, white);
    drawing_.frame(dc, client, black);
    drawing_.setTextColour(dc, black);
    drawing_.setTransparentBackground(dc);
    drawing_.drawText(dc, windows_.find(window)->title, client,
                      draw::TextCenter | draw::TextVCenter | draw::TextSingleLine);
    drawing_.endPaint(window, dc);
    return 0;
}

void DialogControls::writeBuddy(WindowHandle window) {
    const auto& state = upDowns_[handleValue(window)];
    const auto* control = windows_.find(window);
    if (state.buddy != WindowHandle::None && (control->style & upDownSetsBuddy) != 0) {
        windows_.setWindowText(state.buddy, decimalText(state.position));
    }
}

// Puts the control inside the buddy's right edge and narrows the buddy by its width: a buddy from
// 10 to 60 and a control 15 wide end as 10 to 45 and 45 to 60. The control is placed first, since
// it needs the buddy's old right edge.
void DialogControls::alignToBuddy(WindowHandle window) {
    const auto& state = upDowns_[handleValue(window)];
    auto* control = windows_.find(window);
    auto* buddy = windows_.find(state.buddy);
    if (buddy == nullptr || (control->style & upDownAlignRight) == 0) {
        return;
    }
    const int32_t width = control->rect.right - control->rect.left;
    control->rect =
        Rect{buddy->rect.right - width, buddy->rect.top, buddy->rect.right, buddy->rect.bottom};
    buddy->rect.right -= width;
}

void DialogControls::arrow(WindowHandle upDownWindow, bool up) {
    auto& state = upDowns_[handleValue(upDownWindow)];
    // The bounds may come in either order, and std::clamp needs the low one first.
    const int32_t low = std::min(state.lower, state.upper);
    const int32_t high = std::max(state.lower, state.upper);
    // A buddy text that is no number of the range is not taken: the step goes from the last
    // position, as on the platform.
    const auto typed = state.buddy == WindowHandle::None
                           ? std::nullopt
                           : buddyNumber(windows_.find(state.buddy)->title);
    // A number typed by the user replaces the stored position before the step: with 3 stored and 7
    // in the buddy, up gives 8.
    if (typed && *typed >= low && *typed <= high) {
        state.position = *typed;
    }
    // A position set outside the range is pulled in before the step: 0 in a range of 5 to 9 goes
    // up to 6, and down to 5.
    const int32_t from = std::clamp(state.position, low, high);
    const int32_t next = up ? (from < high ? from + 1 : high) : (from > low ? from - 1 : low);
    // At an end of the range the buddy keeps its text, whatever it holds.
    if (next == state.position) {
        return;
    }
    state.position = next;
    writeBuddy(upDownWindow);
}

intptr_t DialogControls::upDown(WindowHandle window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam) {
    auto& state = upDowns_[handleValue(window)];
    switch (message) {
    case msg::UpDownSetBuddy:
        state.buddy = static_cast<WindowHandle>(wParam);
        alignToBuddy(window);
        return 0;
    case msg::UpDownSetBase:
        state.base = static_cast<int32_t>(wParam);
        return 0;
    case msg::UpDownSetRange:
        // The low word is the upper bound and the high word the lower one, both signed: 0xFFFB000A
        // means -5 to 10. Without the 16-bit cast, -5 would read as 65531.
        state.upper = static_cast<int16_t>(lParam & 0xFFFF);
        state.lower = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
        return 0;
    case msg::UpDownSetPos:
        state.position = static_cast<int16_t>(lParam & 0xFFFF);
        writeBuddy(window);
        return 0;
    case msg::Paint:
        break;
    default:
        return 0;
    }
    const DeviceContext dc = drawing_.beginPaint(window);
    const Rect client = windows_.clientRect(window);
    // An odd height gives the lower half the extra row: 21 splits into 0 to 10 and 10 to 21, with
    // arrows around 5 and 15.
    const int32_t middle = client.bottom / 2;
    for (const Rect half :
         {Rect{0, 0, client.right, middle}, Rect{0, middle, client.right, client.bottom}}) {
        drawing_.fillColour(dc, half, buttonFace);
        drawing_.frame(dc, half, black);
    }
    const int32_t s = scaleOf(window);
    drawArrow(drawing_, dc, client.right / 2, middle / 2, s, true);
    drawArrow(drawing_, dc, client.right / 2, middle + middle / 2, s, false);
    drawing_.endPaint(window, dc);
    return 0;
}

} // namespace kavri::sim
