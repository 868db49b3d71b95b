/*
 * Checks the rules behind a set of option boxes without any user interface: what a click on a box
 * stores and switches, and which state the stored texts give each box at the start. A click rule
 * is flattened to a list of strings, so one comparison covers both the steps and their order.
 * Initial states are read twice, from the named fields and through checked(), and both readings
 * must equal one expected array. The last test sends the values of the default phone document
 * through the same function, which ties the shipped defaults to the rules.
 */
#include "config/config_document.h"
#include "config/default_documents.h"
#include "device_files.h"
#include "options/options_rules.h"
#include "support/temp_folder.h"
#include "text_codec.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kavri {
namespace {

const char* boxName(OptionBox box) {
    switch (box) {
    case OptionBox::Icon:
        return "Icon";
    case OptionBox::Text:
        return "Text";
    case OptionBox::DPad:
        return "DPad";
    case OptionBox::Date:
        return "Date";
    case OptionBox::Signal:
        return "Signal";
    case OptionBox::OneLine:
        return "OneLine";
    case OptionBox::SettingsIcon:
        return "SettingsIcon";
    }
    // Reached only by a value outside the cases above; the question mark then spoils the
    // comparison of step texts, so an unknown box cannot pass for a known one.
    return "?";
}

// A step as "Key=value" for a stored value and "[Box] on|off" for a box change.
std::vector<std::string> stepTexts(const ClickRule& rule) {
    std::vector<std::string> texts;
    for (const OptionStep& step : rule.steps) {
        if (step.kind == OptionStep::Kind::StoreValue) {
            texts.push_back(sim::toUtf8(step.key) + "=" + sim::toUtf8(step.value));
        } else {
            texts.push_back(std::string("[") + boxName(step.box) + "] " +
                            (step.checked ? "on" : "off"));
        }
    }
    return texts;
}

// nowChecked is the state after the click: Icon with true expects KavriTodayIcon=1. A
// selectability of nullopt expects the rule to carry no value at all, which differs from the 0
// expected when DPad is cleared.
struct ClickCase {
    OptionBox box;
    bool nowChecked;
    std::vector<std::string> steps;
    std::optional<uint32_t> selectability;
};

class ClickRuleTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ClickRuleTest, StepsInOrderAndSelectability) {
    const ClickCase& expected = GetParam();
    const ClickRule rule = clickRule(expected.box, expected.nowChecked);
    EXPECT_EQ(stepTexts(rule), expected.steps);
    EXPECT_EQ(rule.selectabilityAfterSave, expected.selectability);
}

// Icon and Text exclude each other: a click on either stores 1 for one and 0 for the other, so
// clearing Icon switches Text on. Checking OneLine clears Icon without a step for Text, and there
// the box changes before KavriTodayIcon is stored. Clearing OneLine touches nothing else.
INSTANTIATE_TEST_SUITE_P(
    EveryBoxBothWays, ClickRuleTest,
    ::testing::Values(
        ClickCase{OptionBox::Icon,
                  true,
                  {"KavriTodayIcon=1", "KavriTodayText=0", "KavriOneLine=0", "[Text] off",
                   "[OneLine] off"},
                  std::nullopt},
        ClickCase{OptionBox::Icon,
                  false,
                  {"KavriTodayIcon=0", "KavriTodayText=1", "[Text] on"},
                  std::nullopt},
        ClickCase{OptionBox::Text,
                  true,
                  {"KavriTodayText=1", "KavriTodayIcon=0", "[Icon] off"},
                  std::nullopt},
        ClickCase{OptionBox::Text,
                  false,
                  {"KavriTodayText=0", "KavriTodayIcon=1", "[Icon] on"},
                  std::nullopt},
        ClickCase{OptionBox::DPad, true, {"KavriTodayDPad=1"}, 2u},
        ClickCase{OptionBox::DPad, false, {"KavriTodayDPad=0"}, 0u},
        ClickCase{OptionBox::Date, true, {"KavriTodayDate=1"}, std::nullopt},
        ClickCase{OptionBox::Date, false, {"KavriTodayDate=0"}, std::nullopt},
        ClickCase{OptionBox::Signal, true, {"KavriTodaySignal=1"}, std::nullopt},
        ClickCase{OptionBox::Signal, false, {"KavriTodaySignal=0"}, std::nullopt},
        ClickCase{OptionBox::OneLine,
                  true,
                  {"KavriOneLine=1", "[Icon] off", "KavriTodayIcon=0"},
                  std::nullopt},
        ClickCase{OptionBox::OneLine, false, {"KavriOneLine=0"}, std::nullopt},
        ClickCase{OptionBox::SettingsIcon, true, {"KavriTodaySettingsIcon=1"}, std::nullopt},
        ClickCase{OptionBox::SettingsIcon, false, {"KavriTodaySettingsIcon=0"}, std::nullopt}));

TEST(OptionBoxOrder, HandlersAreTriedIconTextDPadDateSignalOneLineSettings) {
    // Copying the whole array into a vector makes the comparison cover its length too, so an added
    // box fails here.
    const std::vector<OptionBox> order(std::begin(optionBoxOrder), std::end(optionBoxOrder));
    EXPECT_EQ(order, (std::vector<OptionBox>{OptionBox::Icon, OptionBox::Text, OptionBox::DPad,
                                             OptionBox::Date, OptionBox::Signal, OptionBox::OneLine,
                                             OptionBox::SettingsIcon}));
}

// The boxes in the order Icon, Text, DPad, Date, Signal, OneLine, SettingsIcon.
using BoxStates = std::array<bool, 7>;

// The index is shared by the result and optionBoxOrder, so expected arrays in this test program
// depend on that order, which OptionBoxOrder pins down.
BoxStates statesOf(const InitialOptions& options) {
    BoxStates states{};
    for (size_t i = 0; i < states.size(); ++i) {
        states[i] = options.checked(optionBoxOrder[i]);
    }
    return states;
}

struct InitialCase {
    const char* name;
    StoredOptions stored;
    BoxStates checked;
    uint32_t selectability;
};

class InitialOptionsTest : public ::testing::TestWithParam<InitialCase> {};

TEST_P(InitialOptionsTest, BoxesAndSelectability) {
    const InitialCase& expected = GetParam();
    const InitialOptions options = initialOptions(expected.stored);
    // Listed by hand in the order of BoxStates; a swapped pair here would compare one box with the
    // expectation of another.
    const BoxStates fields{options.icon,   options.text,    options.dpad,        options.date,
                           options.signal, options.oneLine, options.settingsIcon};
    EXPECT_EQ(fields, expected.checked);
    EXPECT_EQ(statesOf(options), expected.checked);
    EXPECT_EQ(options.selectability, expected.selectability);
}

// The other members keep their defaults, which stand for keys that were not stored, so a case
// shows the effect of one value alone.
StoredOptions withIcon(std::u16string_view value) {
    StoredOptions stored;
    stored.icon = value;
    return stored;
}

StoredOptions withDPad(std::u16string_view value) {
    StoredOptions stored;
    stored.dpad = value;
    return stored;
}

StoredOptions withDate(std::u16string_view value) {
    StoredOptions stored;
    stored.date = value;
    return stored;
}

// The values are positional: after the first come icon, dpad, date, signal, oneLine and
// settingsIcon, the same order in which the last test passes its keys.
StoredOptions switchedOff() {
    return StoredOptions{u"40", u"0", u"0", u"0", u"0", u"0", u"0"};
}

// None of the box values is exactly "1": even " 1" with its leading space has to count as off.
StoredOptions handEdited() {
    return StoredOptions{u"abc", u"yes", u"2", u"2", u" 1", u"yes", u"2"};
}

// Boxes do not share one default: Icon, Date, Signal and SettingsIcon are on without a stored
// value, DPad and OneLine are off, and Text is off because Icon is on.
constexpr BoxStates missingKeys = {true, false, false, true, true, false, true};

// A default applies only to an absent value. Icon is on when absent, but "yes" turns it off just
// as "0" does, and Text then comes on. Selectability follows DPad: "1" gives 2, while "2" gives 0.
INSTANTIATE_TEST_SUITE_P(
    StoredValues, InitialOptionsTest,
    ::testing::Values(
        InitialCase{"MissingKeys", StoredOptions{}, missingKeys, 0},
        InitialCase{"IconOne", withIcon(u"1"), missingKeys, 0},
        InitialCase{"IconZero", withIcon(u"0"), {false, true, false, true, true, false, true}, 0},
        InitialCase{"IconYes", withIcon(u"yes"), {false, true, false, true, true, false, true}, 0},
        InitialCase{"DPadOne", withDPad(u"1"), {true, false, true, true, true, false, true}, 2},
        InitialCase{"DPadTwo", withDPad(u"2"), missingKeys, 0},
        InitialCase{"DPadZero", withDPad(u"0"), missingKeys, 0},
        InitialCase{"DateTwo", withDate(u"2"), {true, false, false, false, true, false, true}, 0},
        InitialCase{"DateOne", withDate(u"1"), missingKeys, 0},
        InitialCase{"AllOff", switchedOff(), {false, true, false, false, false, false, false}, 0},
        InitialCase{"AllOn",
                    StoredOptions{u"", u"1", u"1", u"1", u"1", u"1", u"1"},
                    {true, false, true, true, true, true, true},
                    2},
        InitialCase{
            "HandEdited", handEdited(), {false, true, false, false, false, false, false}, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(InitialOptions, FreshDefaultPhoneDocument) {
    test::TempFolder folder;
    sim::DeviceFiles files(folder.path());
    ConfigDocument phone(files);
    phone.replaceText(phoneDefaultText());
    std::array<FixedText<260>, 6> values;
    // These keys must stay in step with the positional members filled below; values[1] is
    // therefore the DPad text.
    const std::u16string_view keys[] = {u"KavriTodayIcon", u"KavriTodayDPad",
                                        u"KavriTodayDate", u"KavriTodaySignal",
                                        u"KavriOneLine",   u"KavriTodaySettingsIcon"};
    for (size_t i = 0; i < values.size(); ++i) {
        phone.getValue(keys[i], values[i], 0);
    }
    // The expected states differ from those of missing keys in DPad alone. Checking its text first
    // shows that the document really supplied a value, and a failure here points to the document
    // and not to the rules.
    ASSERT_EQ(values[1].view(), u"1");
    const InitialOptions options = initialOptions(StoredOptions{{},
                                                                values[0].view(),
                                                                values[1].view(),
                                                                values[2].view(),
                                                                values[3].view(),
                                                                values[4].view(),
                                                                values[5].view()});
    EXPECT_EQ(statesOf(options), (BoxStates{true, false, true, true, true, false, true}));
    EXPECT_EQ(options.selectability, 2u);
}

} // namespace
} // namespace kavri
