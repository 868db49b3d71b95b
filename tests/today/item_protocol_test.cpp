// The Today screen's side of the talk with its item, against a host that writes down what it
// is asked to do: which messages go in which order, and what the answers change.
#include "today/item_protocol.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace kavri {
namespace {

namespace rules = today_screen;

// Key codes as the protocol receives them; the expected logs show them in decimal, 0x25 as 37 and
// 0x26 as 38.
constexpr uintptr_t left = 0x25;
constexpr uintptr_t up = 0x26;
constexpr uintptr_t down = 0x28;

// Each call that acts on the item or the screen appends one line to the log, so comparing logs
// checks content and order together. Plain questions such as hasItem or selectability leave no
// line. Tests steer the answers through the public fields.
class RecordingWindows : public rules::ItemWindows {
  public:
    bool item = true;
    // The bytes are a little-endian 2, so the item can be selected unless a test changes this.
    std::optional<rules::StoredValue> stored = rules::StoredValue{rules::dwordType, {2, 0, 0, 0}};
    std::map<uint32_t, intptr_t> answers;
    uint32_t height = 70;
    int32_t screenScale = 1;
    std::vector<std::string> log;

    bool hasItem() const override { return item; }
    intptr_t tell(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        log.push_back("tell " + std::to_string(message) + " " + std::to_string(wParam) + " " +
                      std::to_string(lParam));
        // A message without a set answer gets 0, because the map's operator[] inserts a zero.
        // Tests set only the answers that differ.
        return answers[message];
    }
    intptr_t tellWithRecord(uint32_t message) override {
        log.push_back("tell " + std::to_string(message) + " with the record");
        return answers[message];
    }
    // The height is handed over as it is, while screenWidth grows with the scale.
    uint32_t recordedHeight() const override { return height; }
    int32_t screenWidth() const override { return 240 * screenScale; }
    int32_t scale() const override { return screenScale; }
    void placeItem(const rules::Placement& place) override {
        log.push_back("place " + std::to_string(place.left) + " " + std::to_string(place.top) +
                      " " + std::to_string(place.width) + " " + std::to_string(place.height));
    }
    void invalidateItem() override { log.push_back("invalidate"); }
    void settle() override { log.push_back("settle"); }
    std::optional<rules::StoredValue> selectability() const override { return stored; }
    void selectionRefused(std::string_view reason) override {
        log.push_back("refused: " + std::string(reason));
    }
};

using Log = std::vector<std::string>;

// The two lines that stand for giving the selection and taking it back in the expected logs.
const std::string selection = "tell 1268 0 0";
const std::string lost = "tell 1269 0 0";

struct ProtocolTest : ::testing::Test {
    RecordingWindows windows;
    rules::ItemProtocol protocol{windows};

    // Brings the protocol to the selected state and drops the lines this caused, so a test's log
    // holds only the step it is about.
    void selectFirst() {
        protocol.select();
        windows.log.clear();
    }
};

// The second call of each pair must add nothing: the log still shows one message, one repaint and
// one settle.
TEST_F(ProtocolTest, SelectionIsGivenOnceAndTakenBackOnce) {
    protocol.select();
    protocol.select();
    EXPECT_TRUE(protocol.selected());
    EXPECT_EQ(windows.log, (Log{selection, "invalidate", "settle"}));
    windows.log.clear();
    protocol.deselect();
    protocol.deselect();
    EXPECT_FALSE(protocol.selected());
    EXPECT_EQ(windows.log, (Log{lost, "invalidate", "settle"}));
}

TEST_F(ProtocolTest, AnItemThatIsNotSelectableIsRefusedWithoutAMessage) {
    // The three values are a missing one, a 2 stored under type 3, and a DWORD of 0. Both ways to
    // select are tried on each, hence two refusals per value and no "tell" line.
    for (const auto& value :
         {std::optional<rules::StoredValue>{}, std::optional(rules::StoredValue{3, {2, 0, 0, 0}}),
          std::optional(rules::StoredValue{rules::dwordType, {0, 0, 0, 0}})}) {
        windows.stored = value;
        windows.log.clear();
        protocol.select();
        protocol.key(down);
        EXPECT_FALSE(protocol.selected());
        EXPECT_EQ(windows.log,
                  (Log{"refused: Selectability is not 2", "refused: Selectability is not 2"}));
    }
}

// Without the selection, left, up and the action key are dropped before they reach the host, not
// sent and ignored there.
TEST_F(ProtocolTest, UnselectedOnlyTheDownKeySelects) {
    protocol.key(left);
    protocol.key(up);
    protocol.action(0);
    EXPECT_TRUE(windows.log.empty());
    protocol.key(down);
    EXPECT_TRUE(protocol.selected());
    EXPECT_EQ(windows.log, (Log{selection, "invalidate", "settle"}));
}

TEST_F(ProtocolTest, AKeyTheItemKeepsLeavesTheSelection) {
    selectFirst();
    // A nonzero answer means the item used the key itself, so the selection stays and the host
    // only settles.
    windows.answers[rules::userNavigationMessage] = 1;
    protocol.key(left);
    EXPECT_TRUE(protocol.selected());
    EXPECT_EQ(windows.log, (Log{"tell 1270 37 0", "settle"}));
}

TEST_F(ProtocolTest, AKeyAnsweredWith0MovesTheSelectionOn) {
    selectFirst();
    protocol.key(up);
    EXPECT_FALSE(protocol.selected());
    // The unset answer is 0, so the key message is followed by the whole deselect sequence. That
    // sequence settles once and the key handling settles again, which gives two in a row.
    EXPECT_EQ(windows.log, (Log{"tell 1270 38 0", lost, "invalidate", "settle", "settle"}));
}

TEST_F(ProtocolTest, TheActionKeyGoesOnlyToTheSelectedItemWithItsPoint) {
    protocol.action(0x00320054);
    EXPECT_TRUE(windows.log.empty());
    selectFirst();
    protocol.action(0x00320054);
    // The point travels packed in one number as the last parameter: 0x00320054 is 3276884, with 50
    // in the high half and 84 in the low half.
    EXPECT_EQ(windows.log, (Log{"tell 1271 0 3276884", "settle"}));
}

// One answer to the height query at one scale, with the full log that clearCache must then leave.
struct HeightCase {
    intptr_t answer;
    int32_t scale;
    Log afterClearCache;
};

// An answer of 1 places the item at 26 times the scale from the top and 240 times the scale wide,
// so scale 2 gives 52 and 480. The recorded height of 70 is not multiplied. An answer of 0 places
// nothing but still settles.
const HeightCase kHeights[] = {
    {1, 1, {"tell 1266 0 0", "tell 1267 with the record", "place 0 26 240 70", "settle"}},
    {1, 2, {"tell 1266 0 0", "tell 1267 with the record", "place 0 52 480 70", "settle"}},
    {0, 1, {"tell 1266 0 0", "tell 1267 with the record", "settle"}},
};

TEST_F(ProtocolTest, ClearCacheIsFollowedByTheHeightQueryAndAChangedHeightMovesTheItem) {
    for (const HeightCase& c : kHeights) {
        windows.answers[rules::queryRefreshCacheMessage] = c.answer;
        windows.screenScale = c.scale;
        windows.log.clear();
        protocol.clearCache();
        EXPECT_EQ(windows.log, c.afterClearCache) << c.answer << " at scale " << c.scale;
        windows.log.clear();
        protocol.query();
        // A plain query does the same as clearCache without its first message, so the expected log
        // is the same list from the second line on.
        Log queried(c.afterClearCache.begin() + 1, c.afterClearCache.end());
        EXPECT_EQ(windows.log, queried) << c.answer << " at scale " << c.scale;
    }
}

TEST_F(ProtocolTest, WithoutAnItemWindowNothingIsSent) {
    windows.item = false;
    protocol.select();
    protocol.key(down);
    protocol.deselect();
    protocol.action(0);
    protocol.clearCache();
    EXPECT_TRUE(windows.log.empty());
    protocol.query();
    // The query settles even with no item to ask, unlike the other calls, which leave no trace at
    // all.
    EXPECT_EQ(windows.log, (Log{"settle"}));
}

// The new window was never given the selection, so the old state is dropped without a "lost"
// message. The height query follows at once, and its answer of 1 places the item. Later deselect
// and action calls find nothing selected.
TEST_F(ProtocolTest, ANewItemWindowStartsWithoutTheSelectionAndIsAskedItsHeight) {
    windows.answers[rules::queryRefreshCacheMessage] = 1;
    selectFirst();
    protocol.itemCreated();
    EXPECT_FALSE(protocol.selected());
    EXPECT_EQ(windows.log, (Log{"tell 1267 with the record", "place 0 26 240 70", "settle"}));
    windows.log.clear();
    protocol.deselect();
    protocol.action(0);
    EXPECT_TRUE(windows.log.empty());
}

// There is no window left to tell, so the state is cleared silently, without even a settle. The
// deselect that follows has nothing to take back.
TEST_F(ProtocolTest, AGoneItemWindowLosesTheSelectionWithoutAMessage) {
    selectFirst();
    protocol.itemDestroyed();
    EXPECT_FALSE(protocol.selected());
    protocol.deselect();
    EXPECT_TRUE(windows.log.empty());
}

} // namespace
} // namespace kavri
