// After every partial repaint the item's pixels equal those of a full repaint of the same state:
// generated days of clock changes, signal changes, taps, keys and selections, walked on the
// simulated phone in every layout, at both densities, in 12- and 24-hour locales.
#include "display/display_test_support.h"
#include "item/window_procedure.h"

#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace kavri {
namespace {

using display_test::modeDocuments;
using display_test::phoneSettings;
using display_test::SimSession;

constexpr int stepsPerWalk = 40;

struct Walk {
    std::string name;
    sim::ScreenConfig screen;
    std::string locale;
    std::string layout; // the phone setting that picks it, or empty for the icon row
    bool date, signal, settingsIcon;
    int modes;
};

void PrintTo(const Walk& walk, std::ostream* out) {
    *out << walk.name << (walk.date ? ", date" : "") << (walk.signal ? ", signal" : "")
         << (walk.settingsIcon ? ", settings icon" : "") << ", " << walk.modes << " modes";
}

// Each layout at both densities in a 12- and a 24-hour locale; the date, the signal, the settings
// icon and the mode count (seven are too many for the icon row at 96 dpi) vary from walk to walk.
std::vector<Walk> walks() {
    std::vector<Walk> all;
    const std::pair<const char*, std::string> layouts[] = {
        {"Icons", ""}, {"Text", "KavriTodayIcon : 0"}, {"OneLine", "KavriOneLine : 1"}};
    for (const auto& [layoutName, layout] : layouts) {
        for (const auto& screen : {display_test::smallScreen, display_test::largeScreen}) {
            for (const std::string locale : {"en-US", "en-GB"}) {
                const size_t index = all.size();
                all.push_back(Walk{std::string(layoutName) + (screen.dpiX >= 192 ? "192" : "96") +
                                       (locale == "en-US" ? "Hours12" : "Hours24"),
                                   screen, locale, layout, index != 6 && index != 11,
                                   index % 3 != 2, index % 4 == 0 || index % 4 == 3,
                                   std::array{5, 7, 3, 5}[index % 4]});
            }
        }
    }
    return all;
}

std::string setupOf(const Walk& walk) {
    std::string settings = "<DefaultMode : 2>\\r\\n";
    for (const std::string& setting :
         {walk.layout, std::string(walk.date ? "KavriTodayDate : 1" : "KavriTodayDate : 0"),
          std::string(walk.signal ? "KavriTodaySignal : 1" : "KavriTodaySignal : 0"),
          std::string(walk.settingsIcon ? "KavriTodaySettingsIcon : 1"
                                        : "KavriTodaySettingsIcon : 0")}) {
        settings += setting.empty() ? "" : "<" + setting + ">\\r\\n";
    }
    return "locale " + walk.locale + "\nclock 2026-12-05 12:58:20\noperator \"Kavri Net\" 47815\n" +
           "write " + display_test::quoted("KavriModes\\KavriPhone.txt") + " \"" + settings +
           "\"\n" + modeDocuments(walk.modes);
}

// One generated step of a day: what the user or the phone does, as scenario lines.
std::string stepOf(std::mt19937& random, const Walk& walk, int32_t itemHeight) {
    const auto pick = [&random](uint32_t count) { return static_cast<uint32_t>(random() % count); };
    const int32_t width = walk.screen.width;
    switch (pick(9)) {
    case 0: {
        constexpr const char* times[] = {"12:59:40", "09:59:40", "23:59:40", "11:59:40",
                                         "00:59:40", "10:00:05", "19:27:00"};
        const auto twoDigits = [](uint32_t value) {
            return (value < 10 ? "0" : "") + std::to_string(value);
        };
        return "clock 2026-" + twoDigits(1 + pick(12)) + "-" + twoDigits(1 + pick(28)) + " " +
               times[pick(std::size(times))];
    }
    case 1: {
        constexpr const char* names[] = {"Kavri Net", "Other Mobile Network Limited", "Net"};
        return pick(6) == 0 ? std::string("operator none")
                            : "operator \"" + std::string(names[pick(3)]) + "\" " +
                                  std::to_string(pick(65536));
    }
    case 2:
        return "tap " + std::to_string(pick(static_cast<uint32_t>(width))) + " " +
               std::to_string(pick(static_cast<uint32_t>(std::max(itemHeight, 1))));
    case 3: {
        constexpr const char* keys[] = {"left", "right", "left", "right", "up", "down"};
        return std::string("key ") + keys[pick(std::size(keys))];
    }
    case 4:
        return pick(2) == 0 ? "select" : "deselect";
    case 5:
        return "action";
    case 6:
        return "refresh";
    default:
        return "wait " + std::to_string(25000 * (1 + pick(3)));
    }
}

// The item window's pixels, row by row, straight from the screen.
struct ItemPixels {
    int32_t width = 0;
    std::vector<uint32_t> pixels;
};

ItemPixels itemPixels(SimSession& session) {
    const auto& screen = session.phone().screenDrawing.screen();
    const Rect item = sim::intersection(session.host().itemScreenRect(),
                                        Rect{0, 0, screen.width(), screen.height()});
    ItemPixels copy{std::max(item.right - item.left, 0), {}};
    for (int32_t y = item.top; y < item.bottom; ++y) {
        const auto row =
            screen.pixels().subspan(static_cast<size_t>(y) * static_cast<size_t>(screen.width()) +
                                        static_cast<size_t>(item.left),
                                    static_cast<size_t>(copy.width));
        copy.pixels.insert(copy.pixels.end(), row.begin(), row.end());
    }
    return copy;
}

std::optional<std::string> firstDifference(const ItemPixels& shown, const ItemPixels& full) {
    if (shown.pixels == full.pixels) {
        return std::nullopt;
    }
    if (shown.pixels.size() != full.pixels.size() || shown.width == 0) {
        return "sizes differ";
    }
    const auto at = static_cast<size_t>(
        std::mismatch(shown.pixels.begin(), shown.pixels.end(), full.pixels.begin()).first -
        shown.pixels.begin());
    std::ostringstream text;
    text << "(" << at % static_cast<size_t>(shown.width) << ", "
         << at / static_cast<size_t>(shown.width) << ") shows #" << std::hex << shown.pixels[at]
         << ", a full repaint #" << full.pixels[at];
    return text.str();
}

class RepaintProperty : public ::testing::TestWithParam<Walk> {};

// The pixels shown now against those of a full repaint (the whole item erased and painted).
void expectFullRepaintShowsTheSame(SimSession& session, const std::string& history) {
    const ItemPixels shown = itemPixels(session);
    session.phone().windowManager.invalidate(session.host().itemWindow(), nullptr, true);
    session.phone().windowManager.runUntilIdle();
    const auto difference = firstDifference(shown, itemPixels(session));
    EXPECT_FALSE(difference.has_value()) << *difference << " after\n" << history;
}

// Every step starts and ends on a status tick, so that the item has seen the clock and the
// signal that a full repaint reads. A step of the user's is also looked at while its pick is
// still open, before the clock has moved on to another minute.
TEST_P(RepaintProperty, EveryPartialRepaintEqualsAFullOne) {
    const Walk& walk = GetParam();
    SimSession session(walk.screen);
    session.run(setupOf(walk) + "start");
    std::mt19937 random(static_cast<uint32_t>(std::hash<std::string>{}(walk.name)));
    std::string history;
    for (int step = 0; step < stepsPerWalk && !HasFailure(); ++step) {
        const std::string line = stepOf(random, walk, session.state().itemHeight);
        history += line + "\n";
        if (line.starts_with("wait")) {
            session.run(line);
        } else if (line.starts_with("clock") || line.starts_with("operator")) {
            session.run(line + "\nwait 25000");
        } else {
            session.run(line + "\nwait 1500");
            expectFullRepaintShowsTheSame(session, history + "(1500 ms on)\n");
            session.run("wait 23500");
        }
        expectFullRepaintShowsTheSame(session, history);
    }
}

INSTANTIATE_TEST_SUITE_P(Days, RepaintProperty, ::testing::ValuesIn(walks()),
                         display_test::CaseName());

} // namespace
} // namespace kavri
