// The rules of the differential check: what may differ between the engines and what may not.
#include "engine_diff.h"

#include <gtest/gtest.h>

namespace kavri::diff {
namespace {

using nlohmann::json;

TEST(ComparableEvents, DropTheTimeNameShotsByFileAndPathsFromThePhonesRoot) {
    // One run as the two hosts would write it. Both shot paths shrink to "item.png", since the
    // file name is cut after the last slash of either kind.
    const std::vector<json> simulated = {
        {{"ev", "entry"}, {"by", "host"}, {"t", 0}, {"enabled", true}},
        {{"ev", "file-write"}, {"t", 0}, {"path", "\\A.txt"}},
        {{"ev", "paint"}, {"t", 0}, {"ops", {{{"op", "image"}, {"source", "file:\\b.gif"}}}}},
        {{"ev", "shot"}, {"by", "host"}, {"t", 0}, {"file", "/tmp/out/item.png"}, {"w", 240}}};
    const std::vector<json> real = {
        {{"ev", "entry"}, {"by", "host"}, {"t", 83}, {"enabled", true}},
        {{"ev", "file-write"}, {"t", 85}, {"path", "C:\\d\\A.txt"}},
        {{"ev", "paint"}, {"t", 90}, {"ops", {{{"op", "image"}, {"source", "file:C:\\d\\b.gif"}}}}},
        {{"ev", "shot"}, {"by", "host"}, {"t", 190}, {"file", "C:\\out\\item.png"}, {"w", 240}}};
    // With "C:\\d" as the root, "C:\\d\\A.txt" becomes "\\A.txt", and the image source loses the
    // root but keeps its "file:" prefix. The empty root leaves the simulator's paths as they are.
    EXPECT_EQ(firstMismatch(comparableEvents(simulated, ""), comparableEvents(real, "C:\\d")),
              std::nullopt);
}

TEST(ComparableEvents, LeaveOutTheRunnersLinesAndWhatOneHostAloneWrites) {
    // The first three go: one is not by the host, and the other two are host events outside the
    // shared set. The timer event stays because it has no "by".
    const std::vector<json> trace = {
        {{"ev", "command"}, {"by", "scenario"}, {"line", 3}},
        {{"ev", "companion"}, {"by", "host"}, {"cmdline", "SetMode 3"}},
        {{"ev", "file-write"}, {"by", "host"}, {"path", "\\KavriToday.dll"}},
        {{"ev", "dialog-end"}, {"by", "host"}, {"result", 1}},
        {{"ev", "kill-timer"}, {"id", 1}}};
    // The kept dialog-end has lost its "by", so the expected event must not carry one.
    const std::vector<json> kept = {{{"ev", "dialog-end"}, {"result", 1}},
                                    {{"ev", "kill-timer"}, {"id", 1}}};
    EXPECT_EQ(comparableEvents(trace, ""), kept);
}

TEST(ComparableEvents, LeaveOutTheWatermarkOfAPaintAndTheDialogsClipOnly) {
    const json text = {{"op", "text"}, {"text", "9:30 AM"}};
    // Only the second paint has a "window", and that field is what makes its clip drop out of the
    // comparison.
    const std::vector<json> simulated = {
        {{"ev", "paint"}, {"clip", {0, 0, 240, 70}}, {"ops", {{{"op", "watermark"}}, text}}},
        {{"ev", "paint"},
         {"window", "dialog"},
         {"clip", {0, 0, 240, 320}},
         {"ops", json::array()}}};
    const std::vector<json> real = {{{"ev", "paint"}, {"clip", {0, 0, 240, 70}}, {"ops", {text}}},
                                    {{"ev", "paint"},
                                     {"window", "dialog"},
                                     {"clip", {0, 0, 234, 295}},
                                     {"ops", json::array()}}};
    EXPECT_EQ(firstMismatch(comparableEvents(simulated, ""), comparableEvents(real, "")),
              std::nullopt);
    // The item window's clip and every other operation still count.
    const std::vector<json> otherClip = {
        {{"ev", "paint"}, {"clip", {0, 35, 240, 70}}, {"ops", {text}}}, real[1]};
    // Once the simulator's watermark is removed its text is still there, so an empty list of
    // operations must not match it.
    const std::vector<json> noText = {
        {{"ev", "paint"}, {"clip", {0, 0, 240, 70}}, {"ops", json::array()}}, real[1]};
    // A filled optional means a mismatch was found.
    EXPECT_TRUE(firstMismatch(comparableEvents(simulated, ""), comparableEvents(otherClip, "")));
    EXPECT_TRUE(firstMismatch(comparableEvents(simulated, ""), comparableEvents(noText, "")));
}

TEST(ComparableEvents, AnotherAnswerOrAMissingEventIsAMismatch) {
    // The events have no "by", time or path, so the bare lists below can be compared without being
    // reduced first.
    const std::vector<json> simulated = {{{"ev", "answer"}, {"msg", 1268}, {"result", 1}},
                                         {{"ev", "height"}, {"value", 70}}};
    const std::vector<json> otherAnswer = {{{"ev", "answer"}, {"msg", 1268}, {"result", 0}},
                                           {{"ev", "height"}, {"value", 70}}};
    const std::vector<json> shorter = {{{"ev", "answer"}, {"msg", 1268}, {"result", 1}}};
    const auto changed = firstMismatch(comparableEvents(simulated, ""), otherAnswer);
    ASSERT_TRUE(changed);
    // Events are counted from 1 in the message, so a difference at index 0 reads "event 1".
    EXPECT_NE(changed->find("event 1"), std::string::npos) << *changed;
    // The one shared event matches, so the mismatch comes from the lengths, 2 against 1, and names
    // the side with the extra event.
    const auto missing = firstMismatch(comparableEvents(simulated, ""), shorter);
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->find("only on the simulator"), std::string::npos) << *missing;
}

TEST(ComparePictures, CountsOnlyPixelsBeyondTheChannelTolerance) {
    const sim::Picture simulated{3, 1, {0xFF102030, 0xFF102030, 0xFF102030}};
    // The second pixel differs by 0x12 - 0x10 = 2, which equals the tolerance and passes. The
    // third differs by 0x36 - 0x30 = 6, so it alone is counted, at x = 2.
    const sim::Picture real{3, 1, {0xFF102030, 0xFF122030, 0xFF102036}};
    const auto difference = comparePictures(simulated, real);
    EXPECT_TRUE(difference.sameSize);
    EXPECT_EQ(difference.largestChannel, 6);
    EXPECT_EQ(difference.pixelsBeyond, 1);
    EXPECT_EQ(difference.firstX, 2);
    // The same three pixels as 1 x 3 instead of 3 x 1: the dimensions are compared, not the number
    // of pixels.
    EXPECT_FALSE(comparePictures(simulated, sim::Picture{1, 3, simulated.pixels}).sameSize);
}

} // namespace
} // namespace kavri::diff
