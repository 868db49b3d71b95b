/*
 * Turns the draws of one seeded generator into scenario lines: setup() gives the lines up to and
 * including `start`, and step() then gives one step at a time, chosen by weight in anyStep().
 * Every choice goes through pick() or chance(), and each such call moves the shared generator on.
 * Adding or reordering draws, or resizing a table, therefore changes the sessions that existing
 * seeds give. The stored walk-*.scn files are compared line by line with fresh sessions, so they
 * must then be written again.
 */
#include "walk_steps.h"

#include "display/display_test_support.h"

#include <array>

namespace kavri::walk {

namespace {

using display_test::writeDocument;

constexpr std::array locales = {"en-US", "en-GB", "de-DE", "fr-FR",
                                "ja-JP", "es-ES", "it-IT", "nl-NL"};
constexpr std::array densities = {96, 128, 192};
// Short, long and accented names, in the phone's code page.
constexpr std::array modeNames = {"Mute",
                                  "Quiet",
                                  "Normal",
                                  "Loud",
                                  "Soft",
                                  "Réunion",
                                  "Très longue réunion du matin au café",
                                  "Müßiggang",
                                  "Ça marche",
                                  "Besprechung im großen Saal",
                                  "A mode with a very long name indeed, longer than any screen"};
// Non-Latin scripts, a long name, and none.
constexpr std::array operators = {
    "Kavri Net", "Мегафон",
    "中国移动",  "Ελληνική Κινητή",
    "ドコモ",    "Other Mobile Network Limited Partnership of the North",
    ""};
// Midnight, noon, 12:59, the ends of months and of years, each a little before the turn.
constexpr std::array turningPoints = {
    "2026-03-14 23:59:50", "2026-03-15 00:00:00", "2026-06-01 11:59:45", "2026-06-01 12:00:00",
    "2026-07-04 12:59:30", "2026-01-31 23:59:40", "2026-04-30 23:59:55", "2026-02-28 23:59:30",
    "2028-02-29 23:59:50", "2026-12-31 23:59:40", "2026-12-31 23:59:59", "2026-09-09 09:59:58"};
constexpr std::array optionLabels = {"Date",           "Operator / Signal", "Icon",         "Text",
                                     "Use with D-PAD", "One Line display",  "Settings Icon"};
// Left and right stand twice, so each comes up in two of six draws, up and down in one of six.
constexpr std::array keys = {"left", "right", "left", "right", "up", "down"};

std::string twoDigits(uint32_t value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

std::string flag(const char* key, bool on) {
    return std::string(key) + (on ? " : 1" : " : 0");
}

} // namespace

// The three layouts never set KavriTodayIcon and KavriOneLine together: 0 sets the first, 2 the
// second, 1 neither. The default mode is left empty one time in ten, else it is 0 to 10 and may
// name a mode that has no document, since setup() writes at most modes 1 to 9.
std::string StepMaker::phoneDocument() {
    const uint32_t layout = pick(3); // icons, text, one line
    const std::string defaultMode =
        chance(10) ? "DefaultMode : " : "DefaultMode : " + std::to_string(pick(11));
    const std::string margin = "KavriTodayMarginRight : " + std::to_string(pick(151));
    return writeDocument("KavriModes\\KavriPhone.txt",
                         {defaultMode, flag("KavriTodayIcon", layout == 0),
                          flag("KavriOneLine", layout == 2), flag("KavriTodayDate", chance(70)),
                          flag("KavriTodaySignal", chance(70)), margin,
                          flag("KavriTodaySettingsIcon", chance(60))});
}

// Numbers the modes from 1 without gaps. Names are drawn independently, so two modes may share
// one. A count of 0 gives an empty string, which setup() must not pass on as a line.
std::string StepMaker::modeDocuments(int32_t count) {
    std::string lines;
    for (int32_t mode = 1; mode <= count; ++mode) {
        lines += display_test::modeDocument(mode, modeNames[pick(modeNames.size())]);
    }
    return lines;
}

std::string StepMaker::operatorLine() {
    const std::string name = operators[pick(operators.size())];
    if (name.empty()) {
        return "operator none";
    }
    // Three levels in ten come from this list, which works out to 0, 654, 655, 42575, 43230 and
    // 65535; an even draw over 65536 values would hardly ever hit them.
    constexpr std::array edges = {0u, 654u, 655u, 65u * 655u, 66u * 655u, 65535u};
    const uint32_t level = chance(30) ? edges[pick(edges.size())] : pick(65536);
    return "operator " + display_test::quoted(name) + " " + std::to_string(level);
}

// Under Wine the clock runs on in real time: there a session's clock starts on a full minute.
std::string StepMaker::clockLine(bool start) {
    std::string line;
    if (start || chance(60)) {
        line = std::string("clock ") + turningPoints[pick(turningPoints.size())];
    } else {
        // Days stop at 28, so the date exists in every month; the years run from 2026 to 2028.
        line = "clock 20" + std::to_string(26 + pick(3)) + "-" + twoDigits(1 + pick(12)) + "-" +
               twoDigits(1 + pick(28)) + " " + twoDigits(pick(24)) + ":" + twoDigits(pick(60)) +
               ":" + twoDigits(pick(60));
    }
    // Cuts the seconds, as in "23:59:50" to "23:59". This needs both branches to end in a colon
    // and two digits.
    return both_ ? line.substr(0, line.size() - 3) : line;
}

// `start` has to come last, because the running item keeps the settings it started with and not
// what a document says later.
std::vector<std::string> StepMaker::setup() {
    const int32_t dpi = densities[pick(densities.size())];
    // The + 1 makes 480 itself possible: 305 widths, from 176 to 480.
    const int32_t width = 176 + static_cast<int32_t>(pick(480 - 176 + 1));
    const int32_t height = dpi >= 192 ? 640 : 320;
    std::vector<std::string> lines = {"screen " + std::to_string(width) + " " +
                                          std::to_string(height) + " " + std::to_string(dpi),
                                      std::string("locale ") + locales[pick(locales.size())],
                                      clockLine(true)};
    // Under Wine the phone has no radio: the item shows no operator there.
    if (const std::string radio = operatorLine(); !both_) {
        // The line was drawn before both_ is tested, so a dropped line has still spent its draws,
        // and the companion and documents that follow are the same for either choice of engines.
        lines.push_back(radio);
    }
    if (chance(25)) {
        lines.push_back("companion absent");
    }
    lines.push_back(phoneDocument());
    const std::string modes = modeDocuments(static_cast<int32_t>(pick(10)));
    if (!modes.empty()) {
        lines.push_back(modes);
    }
    lines.push_back("start");
    return lines;
}

// Five edits in ten rewrite the phone document, three write a mode document and two delete one.
// The mode number is drawn without regard to which documents exist, so an edit can add a mode,
// leave a gap in the numbers or delete what is not there.
std::string StepMaker::handEdit() {
    const uint32_t kind = pick(10);
    if (kind < 5) {
        return phoneDocument();
    }
    const std::string path = "KavriModes\\KavriMode" + std::to_string(1 + pick(9)) + ".txt";
    if (kind < 8) {
        return writeDocument(path,
                             {"Mode Name : " + std::string(modeNames[pick(modeNames.size())])});
    }
    return "delete " + display_test::quoted(path);
}

std::vector<std::string> StepMaker::optionsVisit() {
    std::vector<std::string> lines = {"options open"};
    // Zero to three changes, so a visit may also save with nothing touched.
    for (uint32_t change = pick(4); change > 0; --change) {
        const uint32_t kind = pick(10);
        if (kind < 6) {
            lines.push_back(std::string("options click ") +
                            display_test::quoted(optionLabels[pick(optionLabels.size())]));
        } else if (kind < 8) {
            lines.push_back("options type \"" + std::to_string(pick(151)) + "\"");
        } else {
            lines.push_back(chance(50) ? "options up" : "options down");
        }
    }
    // This label is not in optionLabels, so the loop above cannot click it halfway through a
    // visit.
    lines.push_back(chance(70) ? "options click \"Save And Quit\"" : "options ok");
    return lines;
}

// Mostly within a pick or a few status ticks; now and then minutes, hours or a whole day.
std::string StepMaker::waitLine() {
    const uint32_t kind = pick(20);
    int64_t milliseconds = 0;
    if (kind < 9) {
        milliseconds = 100 + pick(3000);
    } else if (kind < 16) {
        milliseconds = 20000 + pick(60000);
    } else if (kind < 19) {
        milliseconds = 60000 + pick(30 * 60000);
    } else {
        // The count, 82800000, still fits the 32 bits pick() takes; the longest wait is 86399999
        // ms, one short of a day.
        milliseconds = 3600000 + static_cast<int64_t>(pick(23 * 3600000u));
    }
    return "wait " + std::to_string(milliseconds);
}

// anyStep() draws first and the result is adapted afterwards, so the generator moves on alike for
// both choices of engines, given the same item sizes.
std::vector<std::string> StepMaker::step(const ItemSize& item) {
    std::vector<std::string> lines = anyStep(item);
    if (!both_) {
        return lines;
    }
    // Under Wine the phone has no radio and time passes between commands: a session there
    // changes no operator, and waits only for a pick to be committed, well past its 3000 ms.
    if (lines.front().starts_with("operator") || lines.front().starts_with("wait")) {
        // Waits have 16 kinds in 100 and operator changes 6, so about 22 steps in 100 become this
        // one.
        return {"wait 3600"};
    }
    // Looking at the first line is enough, as these steps have just one. The added wait joins the
    // same step, so the picture is judged after the pick is committed.
    const bool picks = lines.front().starts_with("tap") || lines.front().starts_with("hold") ||
                       lines.front().starts_with("key") || lines.front().starts_with("action");
    if (picks) {
        lines.push_back("wait 3600");
    }
    return lines;
}

std::vector<std::string> StepMaker::anyStep(const ItemSize& item) {
    const auto point = [&] {
        // A window without width or height counts as one pixel, since pick(0) would divide by
        // zero; the point is then 0 there. Otherwise it runs from 0 to the size less one.
        return std::to_string(pick(static_cast<uint32_t>(std::max(item.width, 1)))) + " " +
               std::to_string(pick(static_cast<uint32_t>(std::max(item.height, 1))));
    };
    // The limits below add up, so a step's share is its limit less the one before: `key` gets 31 -
    // 19 = 12 in 100. Widening one share shifts all the limits after it.
    const uint32_t kind = pick(100);
    if (kind < 16) {
        return {"tap " + point()};
    }
    if (kind < 19) {
        return {"hold " + point()};
    }
    if (kind < 31) {
        return {std::string("key ") + keys[pick(keys.size())]};
    }
    if (kind < 36) {
        return {chance(70) ? std::string("action") : "action " + point()};
    }
    if (kind < 42) {
        return {"select"};
    }
    if (kind < 46) {
        return {"deselect"};
    }
    if (kind < 62) {
        return {waitLine()};
    }
    if (kind < 68) {
        return {operatorLine()};
    }
    if (kind < 74) {
        return {clockLine(false)};
    }
    if (kind < 79) {
        return {"refresh"};
    }
    if (kind < 83) {
        return optionsVisit();
    }
    if (kind < 88) {
        // `stop` comes only together with `start`, so no step leaves the item stopped for the
        // next.
        return chance(50) ? std::vector<std::string>{"stop", "start"}
                          : std::vector<std::string>{"start"};
    }
    if (kind < 95) {
        // As the companion does after it changes a document: the item learns of it this way.
        return {handEdit(), "refresh"};
    }
    return {chance(50) ? "clearcache" : "query"};
}

} // namespace kavri::walk
