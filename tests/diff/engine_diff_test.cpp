// The rules of the differential check: what may differ between the engines and what may not.
#include "engine_diff.h"

#include <gtest/gtest.h>

namespace kavri::diff {
namespace {

using nlohmann::json;

TEST(ComparableEvents, DropTheTimeNameShotsByFileAndPathsFromThePhonesRoot) {
    const std::vector<json> simulated = {
        {{"ev", "entry"}, {"t", 0}, {"enabled", true}},
        {{"ev", "set-timer"}, {"t", 0}, {"id", 2}},
        {{"ev", "shot"}, {"t", 0}, {"file", "/tmp/out/item.png"}, {"w", 240}, {"h", 70}}};
    const std::vector<json> real = {
        {{"ev", "entry"}, {"t", 83}, {"enabled", true}},
        {{"ev", "shot"}, {"t", 190}, {"file", "C:\\out\\item.png"}, {"w", 240}, {"h", 70}}};
    EXPECT_EQ(firstMismatch(comparableEvents(simulated, ""), comparableEvents(real, "")),
              std::nullopt);

    const std::vector<json> written = {{{"ev", "file-write"}, {"path", "C:\\d\\device\\A.txt"}}};
    // Writes are compared once the library traces its own calls; the root is cut all the same.
    EXPECT_TRUE(comparableEvents(written, "C:\\d\\device").empty());
}

TEST(ComparableEvents, AnotherAnswerOrAMissingEventIsAMismatch) {
    const std::vector<json> simulated = {{{"ev", "answer"}, {"msg", 1268}, {"result", 1}},
                                         {{"ev", "height"}, {"value", 70}}};
    const std::vector<json> otherAnswer = {{{"ev", "answer"}, {"msg", 1268}, {"result", 0}},
                                           {{"ev", "height"}, {"value", 70}}};
    const std::vector<json> shorter = {{{"ev", "answer"}, {"msg", 1268}, {"result", 1}}};
    const auto changed = firstMismatch(comparableEvents(simulated, ""), otherAnswer);
    ASSERT_TRUE(changed);
    EXPECT_NE(changed->find("event 1"), std::string::npos) << *changed;
    const auto missing = firstMismatch(comparableEvents(simulated, ""), shorter);
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->find("only on the simulator"), std::string::npos) << *missing;
}

TEST(ComparePictures, CountsOnlyPixelsBeyondTheChannelTolerance) {
    const sim::Picture simulated{3, 1, {0xFF102030, 0xFF102030, 0xFF102030}};
    const sim::Picture real{3, 1, {0xFF102030, 0xFF122030, 0xFF102036}};
    const auto difference = comparePictures(simulated, real);
    EXPECT_TRUE(difference.sameSize);
    EXPECT_EQ(difference.largestChannel, 6);
    EXPECT_EQ(difference.pixelsBeyond, 1);
    EXPECT_EQ(difference.firstX, 2);
    EXPECT_FALSE(comparePictures(simulated, sim::Picture{1, 3, simulated.pixels}).sameSize);
}

} // namespace
} // namespace kavri::diff
