// The options dialog's settings rules, apart from its window calls: what each box starts as and
// what a click on it stores and changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kavri {

enum class OptionBox { Icon, Text, DPad, Date, Signal, OneLine, SettingsIcon };

// The order in which command handlers are tried.
constexpr OptionBox optionBoxOrder[] = {
    OptionBox::Icon,   OptionBox::Text,    OptionBox::DPad,        OptionBox::Date,
    OptionBox::Signal, OptionBox::OneLine, OptionBox::SettingsIcon};

namespace selectability {
constexpr uint32_t selectable = 2;
constexpr uint32_t notSelectable = 0;
} // namespace selectability

// One step of a click, in the order it happens while the settings document is open.
struct OptionStep {
    enum class Kind { StoreValue, SetBox } kind;
    std::u16string_view key;
    std::u16string_view value;
    OptionBox box = OptionBox::Icon;
    bool checked = false;
};

struct ClickRule {
    std::vector<OptionStep> steps;
    std::optional<uint32_t> selectabilityAfterSave;
};

ClickRule clickRule(OptionBox box, bool nowChecked);

// Stored values as the dialog reads them (empty for a missing key).
struct StoredOptions {
    std::u16string_view marginRight;
    std::u16string_view icon;
    std::u16string_view dpad;
    std::u16string_view date;
    std::u16string_view signal;
    std::u16string_view oneLine;
    std::u16string_view settingsIcon;
};

struct InitialOptions {
    bool icon = false;
    bool text = false;
    bool dpad = false;
    bool date = false;
    bool signal = false;
    bool oneLine = false;
    bool settingsIcon = false;
    uint32_t selectability = selectability::notSelectable;
    bool checked(OptionBox box) const;
};

InitialOptions initialOptions(const StoredOptions& stored);

} // namespace kavri
