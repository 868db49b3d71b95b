// The simulated phone's Today screen gives the selection by the shared rules: the navigation
// pad's down key selects the item only when its "Selectability" is a DWORD of 2.
#include "item/today_contract.h"
#include "registry/registry_tree.h"
#include "support/sim_session.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kavri {
namespace {

// A registry value to store, and whether the down key may then select the item.
struct StoredCase {
    const char* name;
    sim::RegistryValue value;
    bool selected;
};

// The binary row and the 8-byte row both begin with the bytes of a little-endian 2, so they fail
// on type and on length alone.
const StoredCase kStored[] = {
    {"dword 2", {sim::kRegDword, {2, 0, 0, 0}}, true},
    {"dword 0", {sim::kRegDword, {0, 0, 0, 0}}, false},
    {"binary 02 00 00 00", {sim::kRegBinary, {2, 0, 0, 0}}, false},
    {"text \"2\"", {sim::kRegSz, {'2', 0, 0, 0}}, false},
    {"dword of 8 bytes", {sim::kRegDword, {2, 0, 0, 0, 0, 0, 0, 0}}, false},
};

TEST(SelectionOnPhone, TheDownKeySelectsOnlyADwordOf2) {
    for (const StoredCase& c : kStored) {
        // A new session for each row keeps a selection made by one row from counting in the next.
        test::SimSession session;
        session.run("start");
        // The value is stored after the start, so the key press must go by what the registry holds
        // then.
        ASSERT_TRUE(session.phone().registryTree.setValue(sim::RegistryRoot::LocalMachine,
                                                          today::itemRegistryKey,
                                                          today::selectabilityValue, c.value));
        // Marking after the start leaves out the events the start itself wrote.
        const size_t mark = session.mark();
        session.run("key down");
        EXPECT_EQ(session.state().selected, c.selected ? 1 : 0) << c.name;
        EXPECT_EQ(session.eventsSince(mark, "select-refused").size(), c.selected ? 0u : 1u)
            << c.name;
        const auto answers = session.eventsSince(mark, "answer");
        // The state alone could change without the message, so the trace must also show that the
        // item answered ReceivedSelection, and that it did not when refused.
        const bool received = std::any_of(answers.begin(), answers.end(), [](const auto& line) {
            return line["msg"] == today::ReceivedSelection;
        });
        EXPECT_EQ(received, c.selected) << c.name;
    }
}

TEST(SelectionOnPhone, WithoutTheValueTheItemIsNotSelected) {
    test::SimSession session;
    session.run("start");
    ASSERT_TRUE(session.phone().registryTree.deleteValue(
        sim::RegistryRoot::LocalMachine, today::itemRegistryKey, today::selectabilityValue));
    const size_t mark = session.mark();
    // Both routes to the selection are tried, the direct command and the key, and each must write
    // its own refusal.
    session.run("select\nkey down");
    EXPECT_EQ(session.state().selected, 0);
    const auto refused = session.eventsSince(mark, "select-refused");
    // This has to stop the test on a wrong count, because the next line reads the first element.
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0]["reason"], "Selectability is not 2");
}

} // namespace
} // namespace kavri
