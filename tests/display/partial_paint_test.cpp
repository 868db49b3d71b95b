// A paint of a part of the item: it asks only for the drawing calls that meet its area, records
// the status of the texts it redraws whole, and leaves the item as a cold full paint of what it
// records shows it.
#include "display/display_test_support.h"
#include "sim_engine.h"
#include "walk/cold_paint.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

using display_test::modeDocuments;
using display_test::phoneSettings;
using display_test::SimSession;

// What the paint records of the status it finds changed.
enum Recorded : unsigned { Nothing = 0, Date = 1, Time = 2, Signal = 4, All = 7 };

struct ClipCase {
    std::string name;
    std::string setup; // scenario lines before the start
    bool selected;
    std::u16string wideIcon; // a picture 230 wide laid in the icon folder after the start
    Rect clip;
    unsigned recorded;
};

// 2026-12-05 18:09 with Net at 73%, then Sunday 2026-12-06 18:10 with Tel at 50%: every text
// changes, and none changes its length.
const LocalTime nextDay{2026, 12, 0, 6, 18, 10, 0, 0};
constexpr uint32_t nextLevel = 50 * 655;

std::string layout(std::initializer_list<std::string_view> settings, int modes = 5) {
    return phoneSettings(settings) + modeDocuments(modes) +
           "clock 2026-12-05 18:09\noperator \"Net\" 47815\n";
}

Rect rectOf(const nlohmann::json& op) {
    if (op["op"] == "image") {
        const int32_t x = op["x"];
        const int32_t y = op["y"];
        return Rect{x, y, x + op["w"].get<int32_t>(), y + op["h"].get<int32_t>()};
    }
    const auto& r = op["rect"];
    return Rect{r[0], r[1], r[2], r[3]};
}

bool meets(const Rect& a, const Rect& b) {
    return a.left < a.right && a.top < a.bottom && a.left < b.right && b.left < a.right &&
           a.top < b.bottom && b.top < a.bottom;
}

// The item's own operations, without the watermark of the erased background.
nlohmann::json itemOps(const nlohmann::json& ops) {
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& op : ops) {
        if (op["op"] != "watermark") {
            kept.push_back(op);
        }
    }
    return kept;
}

nlohmann::json meeting(const nlohmann::json& ops, const Rect& clip) {
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& op : itemOps(ops)) {
        if (meets(rectOf(op), clip)) {
            kept.push_back(op);
        }
    }
    return kept;
}

// The state before the paint with the changed status taken where the paint records it, and
// the icon bar's sizes as the full paint before it left them.
nlohmann::json expectedState(nlohmann::json state, const nlohmann::json& iconBar,
                             unsigned recorded) {
    auto& clock = state["clock"];
    if ((recorded & Date) != 0) {
        clock["year"] = nextDay.year;
        clock["month"] = nextDay.month;
        clock["dayOfWeek"] = nextDay.dayOfWeek;
        clock["day"] = nextDay.day;
    }
    if ((recorded & Time) != 0) {
        clock["hour"] = nextDay.hour;
        clock["minute"] = nextDay.minute;
        clock["second"] = nextDay.second;
        clock["milliseconds"] = nextDay.milliseconds;
    }
    if ((recorded & Signal) != 0) {
        state["operatorName"] = "Tel";
        state["signalLevel"] = 50;
    }
    state["iconBar"] = iconBar;
    return state;
}

class PartialPaint : public ::testing::TestWithParam<ClipCase> {};

TEST_P(PartialPaint, DrawsWhatMeetsItsAreaAndLeavesTheItemAsAColdPaintOfWhatItRecords) {
    const ClipCase& c = GetParam();
    SimSession session;
    session.run(c.setup + "start\n" + (c.selected ? "select" : ""));
    auto& windows = session.phone().windowManager;
    if (!c.wideIcon.empty()) {
        ASSERT_TRUE(display_test::writePngIcon(session, c.wideIcon, 230, 16));
        windows.invalidate(session.host().itemWindow(), nullptr, true);
        windows.runUntilIdle();
    }
    ItemState& state = session.state();
    const nlohmann::json before = app::stateJson(state);
    // Sizes the paint must take afresh, not keep.
    state.iconBar->iconWidth = 1;
    state.iconBar->iconHeight = 1;
    state.iconBar->scale = 0;

    session.phone().clock.setLocalTime(nextDay);
    session.phone().deviceTelephony.radio.operatorName = u"Tel";
    session.phone().deviceTelephony.radio.signalLevel = nextLevel;
    const size_t mark = session.mark();
    windows.invalidate(session.host().itemWindow(), &c.clip, true);
    windows.runUntilIdle();
    const auto paints = session.eventsSince(mark, "paint");
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0]["clip"],
              nlohmann::json({c.clip.left, c.clip.top, c.clip.right, c.clip.bottom}));

    EXPECT_EQ(app::stateJson(state), expectedState(before, before["iconBar"], c.recorded));
    const walk::ColdPaint cold = walk::coldPaint(session);
    const auto difference = walk::pictureDifference(walk::itemPicture(session), cold.picture);
    EXPECT_FALSE(difference.has_value()) << *difference;
    EXPECT_EQ(itemOps(paints[0]["ops"]), meeting(cold.ops, c.clip));
}

// Every layout on 240 x 320 at 96 dpi, with its clips: the places of the time, the date and the
// signal, a mode cell (the mode line or the mode name where there are no cells), a strip between
// two texts and the whole item. A settings or lock picture from the icon folder reaches past the
// settings column, under the texts, where the built-in ones do not.
std::vector<ClipCase> clipCases() {
    struct Layout {
        const char* name;
        std::string setup;
        bool selected;
        std::u16string wideIcon;
        std::vector<std::pair<const char*, std::pair<Rect, unsigned>>> clips;
    };
    // Date at 28 to 179 and time at 180 on the date row from 2; operator at 28 to 155 and
    // signal at 156 on the signal row from 18; cells of 40 from 24 below 36.
    const std::vector<std::pair<const char*, std::pair<Rect, unsigned>>> twoLines = {
        {"Time", {{180, 0, 240, 20}, Time}},     {"Date", {{28, 2, 179, 18}, Date}},
        {"Signal", {{0, 18, 240, 34}, Signal}},  {"Cell", {{64, 36, 104, 70}, Nothing}},
        {"Strip", {{179, 0, 180, 18}, Nothing}}, {"Below", {{0, 34, 240, 36}, Nothing}},
        {"Whole", {{0, 0, 240, 70}, All}}};
    const Layout layouts[] = {
        {"Icons", layout({"DefaultMode : 3"}), false, {}, twoLines},
        {"IconsSelected", layout({"DefaultMode : 3"}), true, {}, twoLines},
        {"TooManyModes", layout({"DefaultMode : 3"}, 7), false, {}, twoLines},
        {"WideSettingsFile", layout({"DefaultMode : 3"}), false, u"settings.png", twoLines},
        {"WideLockFile", layout({"DefaultMode : 3", "SwitchOption : 10"}), false, u"LOCK.png",
         twoLines},
        // The mode line from 35 down to 52.
        {"Text",
         layout({"DefaultMode : 3", "KavriTodayIcon : 0"}),
         false,
         {},
         {{"Time", {{180, 0, 240, 19}, Time}},
          {"Date", {{28, 2, 179, 18}, Date}},
          {"Signal", {{0, 18, 240, 34}, Signal}},
          {"ModeLine", {{28, 35, 240, 52}, Nothing}},
          {"Strip", {{179, 0, 180, 18}, Nothing}},
          {"Whole", {{0, 0, 240, 52}, All}}}},
        // Mode name at 28 to 87, signal at 88 to 114, date at 115 to 179, time at 180, on one
        // line 20 high; the mode name's area ends at 90.
        {"OneLine",
         layout({"DefaultMode : 3", "KavriOneLine : 1"}),
         false,
         {},
         {{"Time", {{180, 0, 240, 20}, Time}},
          {"Date", {{115, 0, 179, 20}, Date}},
          {"Signal", {{88, 0, 114, 20}, Signal}},
          {"ModeName", {{28, 0, 90, 20}, Nothing}},
          {"Strip", {{179, 0, 180, 20}, Nothing}},
          {"Whole", {{0, 0, 240, 20}, All}}}},
    };
    std::vector<ClipCase> cases;
    for (const Layout& l : layouts) {
        for (const auto& [clipName, clip] : l.clips) {
            cases.push_back(ClipCase{std::string(l.name) + clipName, l.setup, l.selected,
                                     l.wideIcon, clip.first, clip.second});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Clips, PartialPaint, ::testing::ValuesIn(clipCases()),
                         display_test::CaseName());

} // namespace
} // namespace kavri
