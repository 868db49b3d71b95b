#include "options/options_dialog.h"

#include "common/text.h"
#include "config/config_document.h"
#include "config/default_documents.h"
#include "display/geometry.h"
#include "display/layout.h"
#include "item/today_contract.h"

#include <array>

namespace kavri {

namespace {

// Positions and sizes are unscaled; createControls multiplies them by the density factor. The
// label doubles as the key into the language document, and an empty one is not looked up. The last
// field names the member that receives the handle, null for a frame that is not addressed again.
struct ControlRow {
    std::u16string_view className;
    std::u16string_view label;
    uint32_t style;
    int32_t x, y, width, height;
    WindowHandle OptionsControls::*kept;
};

constexpr uint32_t checkBoxStyle = 0x50012003;
constexpr uint32_t groupStyle = 0x50000007;

// Controls are created in this order, and the two constants below count rows from 1, so inserting
// or moving a row means adjusting them. The edit box has to precede the up-down control, which
// takes its handle as buddy.
constexpr ControlRow controlRows[] = {
    {u"Button", u"Date", checkBoxStyle, 30, 17, 180, 20, &OptionsControls::dateCheckBox},
    {u"Button", u"Operator / Signal", checkBoxStyle, 30, 37, 180, 20,
     &OptionsControls::signalCheckBox},
    {u"Button", u"", groupStyle, 20, 5, 200, 55, nullptr},
    {u"Button", u"Icon", checkBoxStyle, 30, 67, 85, 20, &OptionsControls::iconCheckBox},
    {u"Button", u"Text", checkBoxStyle, 120, 67, 85, 20, &OptionsControls::textCheckBox},
    {u"Button", u"", groupStyle, 20, 57, 200, 33, nullptr},
    {u"Button", u"Use with D-PAD", checkBoxStyle, 30, 97, 180, 20, &OptionsControls::dpadCheckBox},
    {u"Button", u"", groupStyle, 20, 87, 200, 33, nullptr},
    {u"Button", u"One Line display", checkBoxStyle, 30, 127, 180, 20,
     &OptionsControls::oneLineCheckBox},
    {u"Button", u"", groupStyle, 20, 117, 200, 33, nullptr},
    {u"Button", u"Settings Icon", checkBoxStyle, 30, 157, 180, 20,
     &OptionsControls::settingsIconCheckBox},
    {u"Button", u"", groupStyle, 20, 147, 200, 33, nullptr},
    {u"Static", u"Right Margin", 0x50000000, 30, 188, 90, 20, &OptionsControls::marginLabel},
    {u"Edit", u"", 0x50810001, 130, 187, 70, 19, &OptionsControls::marginEdit},
    {u"msctls_updown32", u"", 0x50000026, 130, 187, 20, 19, &OptionsControls::marginUpDown},
    {u"Button", u"", groupStyle, 20, 177, 200, 33, nullptr},
    {u"Button", u"Save And Quit", 0x50010000, 50, 215, 140, 20, &OptionsControls::saveButton},
};
// Common controls are initialised between rows 12 and 13, ahead of the up-down control in row 15
// that needs its class registered.
constexpr size_t rowBeforeCommonControls = 12;
constexpr size_t upDownRow = 15;

std::u16string phonePath(const ItemState& state) {
    return dataPath(state, paths::phoneDocument);
}

} // namespace

// Returns a reference to the stored handle, so callers can walk optionBoxOrder instead of naming
// members. A value outside the enumeration falls back to the icon box.
WindowHandle& OptionsControls::box(OptionBox which) {
    switch (which) {
    case OptionBox::Icon:
        return iconCheckBox;
    case OptionBox::Text:
        return textCheckBox;
    case OptionBox::DPad:
        return dpadCheckBox;
    case OptionBox::Date:
        return dateCheckBox;
    case OptionBox::Signal:
        return signalCheckBox;
    case OptionBox::OneLine:
        return oneLineCheckBox;
    case OptionBox::SettingsIcon:
        return settingsIconCheckBox;
    }
    return iconCheckBox;
}

intptr_t OptionsDialog::procedure(WindowHandle dialog, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam) {
    switch (message) {
    case msg::Paint: {
        // Nothing is drawn here, but the begin and end pair validates the window; without it the
        // paint message would keep coming back.
        const DeviceContext context = platform_.drawing().beginPaint(dialog);
        platform_.drawing().endPaint(dialog, context);
        return 1;
    }
    case msg::InitDialog:
        initialise(dialog);
        return 1;
    case msg::Command:
        return command(dialog, wParam, static_cast<WindowHandle>(lParam));
    case msg::CtlColorButton:
    case msg::CtlColorDialog:
    case msg::CtlColorStatic:
        return colourControl(wParam);
    default:
        return 0;
    }
}

void OptionsDialog::initialise(WindowHandle dialog) {
    if (!platform_.shell().initDialog(dialog, dialog::initDialogFlagsMask,
                                      dialog::fullScreenNoMenuBar)) {
        platform_.windows().endDialog(dialog, 0);
    }
    // The density decides how far the page is raised, so it is known before that.
    readScreenDpi(platform_, state_);
    raiseToFullScreen(dialog);
    platform_.shell().fullScreen(dialog, dialog::hideTaskBarAndInputButton);
    createControls(dialog);
    setInitialStates();
    // Read after the stored margin has reached the edit box; read earlier, that text would itself
    // count as a change and OK would write it back.
    openedMargin_ = marginText();
}

void OptionsDialog::raiseToFullScreen(WindowHandle dialog) {
    Rect rect = platform_.windows().windowRect(dialog);
    rect.top -= 26 * scaleForDensity(state_.dpiX);
    platform_.windows().moveWindow(dialog, rect.left, rect.top, rect.right, rect.bottom, true);
}

void OptionsDialog::createControls(WindowHandle dialog) {
    const int32_t s = scaleForDensity(state_.dpiX);
    ConfigDocument language(platform_.files());
    language.load(dataPath(state_, paths::languageDocument));
    for (size_t row = 1; row <= std::size(controlRows); ++row) {
        const ControlRow& control = controlRows[row - 1];
        if (row == rowBeforeCommonControls + 1) {
            platform_.shell().initCommonControls(dialog::commonControlsRecordSize,
                                                 dialog::upDownClass);
        }
        FixedText<260> label;
        if (!control.label.empty()) {
            language.getValue(control.label, label, 1);
        }
        // With a factor of 2, the Save And Quit row of 50, 215, 140, 20 becomes a control at 100,
        // 430 that is 280 wide and 40 high. No row carries an identifier, so command() tells the
        // controls apart by handle.
        const WindowHandle window = platform_.windows().createWindow(WindowCreation{
            0, control.className, label.view(), control.style, control.x * s, control.y * s,
            control.width * s, control.height * s, dialog, 0, state_.moduleHandle});
        if (control.kept != nullptr) {
            controls_.*control.kept = window;
        }
        // The edit box made one row earlier is already in controls_ here. The range is 0 to 100 in
        // decimal, and the starting position 0 gives way to a stored margin in setInitialStates.
        if (row == upDownRow) {
            WindowService& windows = platform_.windows();
            windows.sendMessage(window, msg::UpDownSetBuddy, handleValue(controls_.marginEdit), 0);
            windows.sendMessage(window, msg::UpDownSetBase, 10, 0);
            windows.sendMessage(window, msg::UpDownSetRange, 0, 100);
            windows.sendMessage(window, msg::UpDownSetPos, 0, 0);
        }
    }
}

void OptionsDialog::setChecked(WindowHandle box, bool checked) {
    platform_.windows().sendMessage(box, msg::ButtonSetCheck, checked ? 1 : 0, 0);
}

void OptionsDialog::setInitialStates() {
    ConfigDocument phone(platform_.files());
    phone.load(phonePath(state_));
    std::array<FixedText<260>, 7> values;
    // Index i means the same setting in keys, in values and in the field order of StoredOptions,
    // so a new setting goes at one position in all three. KavriTodayText is not read, since the
    // text box follows from the icon box.
    const std::u16string_view keys[] = {
        u"KavriTodayMarginRight", u"KavriTodayIcon", u"KavriTodayDPad",        u"KavriTodayDate",
        u"KavriTodaySignal",      u"KavriOneLine",   u"KavriTodaySettingsIcon"};
    for (size_t i = 0; i < values.size(); ++i) {
        phone.getValue(keys[i], values[i], 0);
    }
    const InitialOptions initial = initialOptions(
        StoredOptions{values[0].view(), values[1].view(), values[2].view(), values[3].view(),
                      values[4].view(), values[5].view(), values[6].view()});
    // Without a stored margin, both the edit box and state_.rightMargin keep what they had.
    if (!values[0].empty()) {
        platform_.windows().setWindowText(controls_.marginEdit, values[0].view());
        state_.rightMargin = parseDecimal(values[0].view());
    }
    setChecked(controls_.iconCheckBox, initial.icon);
    setChecked(controls_.textCheckBox, initial.text);
    setChecked(controls_.dpadCheckBox, initial.dpad);
    writeSelectability(initial.selectability);
    setChecked(controls_.dateCheckBox, initial.date);
    setChecked(controls_.signalCheckBox, initial.signal);
    setChecked(controls_.oneLineCheckBox, initial.oneLine);
    setChecked(controls_.settingsIconCheckBox, initial.settingsIcon);
}

intptr_t OptionsDialog::command(WindowHandle dialog, uintptr_t wParam, WindowHandle control) {
    // A command may come without a control, and a handle not created yet is None as well, so None
    // is ruled out before comparing.
    if (control != WindowHandle::None && control == controls_.saveButton) {
        storeMargin(marginText());
        platform_.windows().endDialog(dialog, 0);
    }
    for (const OptionBox box : optionBoxOrder) {
        if (control != WindowHandle::None && control == controls_.box(box)) {
            clickBox(box);
        }
    }
    // The low word of wParam holds the command identifier; the high word is masked off because it
    // carries a notification code.
    if ((wParam & 0xFFFF) == dialog::okCommand) {
        // OK and the Enter key keep a margin typed or stepped since the opening, as Save And
        // Quit does; an untouched box leaves the document as it is.
        if (const std::u16string margin = marginText(); margin != openedMargin_) {
            storeMargin(margin);
        }
        platform_.windows().endDialog(dialog, 1);
        return 1;
    }
    return 0;
}

// At most 49 characters of the edit box are taken.
std::u16string OptionsDialog::marginText() {
    std::array<char16_t, dialog::marginCapacity> buffer{};
    const size_t length = platform_.windows().windowText(controls_.marginEdit, buffer);
    return std::u16string(buffer.data(), std::min(length, buffer.size() - 1));
}

// Loads the current document first, so that saving one key keeps the other settings.
void OptionsDialog::storeMargin(std::u16string_view margin) {
    ConfigDocument phone(platform_.files());
    phone.load(phonePath(state_));
    phone.setValue(u"KavriTodayMarginRight", margin);
    phone.save();
}

// Reads the box's state from the control, then carries out the matching rule's steps in order on
// one loaded document, saved once at the end. Checks set on other boxes by message raise no click,
// so one rule does not set off another.
void OptionsDialog::clickBox(OptionBox box) {
    const bool nowChecked =
        platform_.windows().sendMessage(controls_.box(box), msg::ButtonGetCheck, 0, 0) == 1;
    const ClickRule rule = clickRule(box, nowChecked);
    ConfigDocument phone(platform_.files());
    phone.load(phonePath(state_));
    for (const OptionStep& step : rule.steps) {
        if (step.kind == OptionStep::Kind::StoreValue) {
            phone.setValue(step.key, step.value);
        } else {
            setChecked(controls_.box(step.box), step.checked);
        }
    }
    phone.save();
    if (rule.selectabilityAfterSave) {
        writeSelectability(*rule.selectabilityAfterSave);
    }
}

void OptionsDialog::writeSelectability(uint32_t value) {
    RegistryService& registry = platform_.registry();
    const RegistryKey key = registry.openKey(RegistryRoot::LocalMachine, today::itemRegistryKey);
    // When the key cannot be opened, nothing is written and the caller is not told.
    if (key == RegistryKey::None) {
        return;
    }
    registry.setDword(key, today::selectabilityValue, value);
    registry.closeKey(key);
}

intptr_t OptionsDialog::colourControl(uintptr_t context) {
    const auto dc = static_cast<DeviceContext>(context);
    platform_.drawing().setBackgroundColour(dc, dialog::background);
    platform_.drawing().setTextColour(dc, dialog::text);
    // These messages recur as the controls repaint, so one brush is made on first need and reused.
    // Its handle is the message's result, with which the system fills the background.
    if (brush_ == BrushHandle::None) {
        brush_ = platform_.drawing().createSolidBrush(dialog::background);
    }
    return static_cast<intptr_t>(handleValue(brush_));
}

} // namespace kavri
