/*
 * Decides what the option boxes show at the start and what a click on one leads to, without
 * touching a window, file or registry. clickRule returns its decision as an ordered list of steps
 * for the caller to carry out, and initialOptions turns stored text into box states. Both treat
 * icon and text as alternatives.
 */
#include "options/options_rules.h"

namespace kavri {

namespace {

// The value views a string literal, so it stays valid after the step is returned.
OptionStep store(std::u16string_view key, bool on) {
    return OptionStep{OptionStep::Kind::StoreValue, key, on ? u"1" : u"0"};
}

OptionStep setBox(OptionBox box, bool checked) {
    return OptionStep{OptionStep::Kind::SetBox, {}, {}, box, checked};
}

// Used for options that are on by default: a missing key counts as on, while "0" or any other text
// counts as off.
bool emptyOrOne(std::u16string_view value) {
    return value.empty() || value == u"1";
}

} // namespace

ClickRule clickRule(OptionBox box, bool on) {
    switch (box) {
    case OptionBox::Icon:
        if (on) {
            return {{store(u"KavriTodayIcon", true), store(u"KavriTodayText", false),
                     store(u"KavriOneLine", false), setBox(OptionBox::Text, false),
                     setBox(OptionBox::OneLine, false)},
                    std::nullopt};
        }
        // Switching the icon off brings the text on, so that this click does not leave both off.
        return {{store(u"KavriTodayIcon", false), store(u"KavriTodayText", true),
                 setBox(OptionBox::Text, true)},
                std::nullopt};
    case OptionBox::Text:
        // One rule serves both directions: unchecking Text stores Text "0" and Icon "1" and checks
        // the Icon box.
        return {{store(u"KavriTodayText", on), store(u"KavriTodayIcon", !on),
                 setBox(OptionBox::Icon, !on)},
                std::nullopt};
    case OptionBox::DPad:
        // The only rule with a registry value, 2 when on and 0 when off, to be written once the
        // document is saved.
        return {{store(u"KavriTodayDPad", on)},
                on ? selectability::selectable : selectability::notSelectable};
    case OptionBox::Date:
        return {{store(u"KavriTodayDate", on)}, std::nullopt};
    case OptionBox::Signal:
        return {{store(u"KavriTodaySignal", on)}, std::nullopt};
    case OptionBox::OneLine:
        if (on) {
            return {{store(u"KavriOneLine", true), setBox(OptionBox::Icon, false),
                     store(u"KavriTodayIcon", false)},
                    std::nullopt};
        }
        return {{store(u"KavriOneLine", false)}, std::nullopt};
    case OptionBox::SettingsIcon:
        return {{store(u"KavriTodaySettingsIcon", on)}, std::nullopt};
    }
    return {};
}

// With nothing stored, icon, date, signal and settings icon start on, while text, D-PAD and one
// line start off and selectability is 0. The margin takes no part here.
InitialOptions initialOptions(const StoredOptions& stored) {
    InitialOptions options;
    options.icon = emptyOrOne(stored.icon);
    options.text = !options.icon;
    options.dpad = stored.dpad == u"1";
    options.selectability = options.dpad ? selectability::selectable : selectability::notSelectable;
    options.date = emptyOrOne(stored.date);
    options.signal = emptyOrOne(stored.signal);
    options.oneLine = stored.oneLine == u"1";
    options.settingsIcon = emptyOrOne(stored.settingsIcon);
    return options;
}

bool InitialOptions::checked(OptionBox box) const {
    switch (box) {
    case OptionBox::Icon:
        return icon;
    case OptionBox::Text:
        return text;
    case OptionBox::DPad:
        return dpad;
    case OptionBox::Date:
        return date;
    case OptionBox::Signal:
        return signal;
    case OptionBox::OneLine:
        return oneLine;
    case OptionBox::SettingsIcon:
        return settingsIcon;
    }
    return false;
}

} // namespace kavri
