/*
 * Checks RegistryTree through its public calls: keys are created from a root and a
 * backslash-separated path, values are set on keys that exist, and both are then read back, listed
 * or deleted. Each test builds its own trees, so no state passes between tests. Names match
 * without regard to case but keep the spelling they were created with, and many expectations rest
 * on those two rules together.
 */
#include "registry/registry_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kavri::sim {
namespace {

using ::testing::ElementsAre;

constexpr RegistryRoot kUser = RegistryRoot::CurrentUser;

// Walks the indexes from 0 and keeps the tree's own order, which the callers match exactly. A
// missing key gives an empty list, just like a key without subkeys; an index that fails below the
// count becomes "?" and breaks the match.
std::vector<std::u16string> subkeyNames(const RegistryTree& tree, std::u16string_view path) {
    std::vector<std::u16string> names;
    const uint32_t count = tree.subkeyCount(kUser, path).value_or(0);
    for (uint32_t index = 0; index < count; ++index) {
        names.push_back(tree.subkeyName(kUser, path, index).value_or(u"?"));
    }
    return names;
}

TEST(RegistryTree, EnumeratesSubkeysAlphabeticallyWithoutRegardToCase) {
    RegistryTree tree;
    for (const char16_t* name : {u"beta", u"Alpha", u"gamma", u"_under", u"Zeta"}) {
        ASSERT_TRUE(tree.createKey(kUser, std::u16string(u"\\Notifications\\") + name));
    }
    // The underscore settles how case is folded: '_' is 0x5F, below 'a' (0x61) but above 'Z'
    // (0x5A), so comparing in upper case would put _under last, and comparing unfolded would put
    // Zeta before it.
    EXPECT_THAT(subkeyNames(tree, u"Notifications"),
                ElementsAre(u"_under", u"Alpha", u"beta", u"gamma", u"Zeta"));
    EXPECT_EQ(tree.subkeyName(kUser, u"Notifications", 5), std::nullopt);
    EXPECT_EQ(tree.subkeyCount(kUser, u"Missing"), std::nullopt);
    // An empty path means the root itself, whose one subkey is Notifications, made on the way to
    // its children.
    EXPECT_EQ(tree.subkeyCount(kUser, u""), 1u);
}

struct CasePair {
    std::u16string given;
    std::u16string asked;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CasePair.
void PrintTo(const CasePair& pair, std::ostream* out) {
    *out << ::testing::PrintToString(pair.given) << " as " << ::testing::PrintToString(pair.asked);
}

class RegistryCaseTest : public ::testing::TestWithParam<CasePair> {};

TEST_P(RegistryCaseTest, FindsKeysAndValuesInAnyCaseAndKeepsTheFirstCase) {
    const CasePair& names = GetParam();
    RegistryTree tree;
    ASSERT_TRUE(tree.createKey(kUser, u"Software\\" + names.given));
    ASSERT_TRUE(tree.createKey(kUser, u"SOFTWARE\\" + names.asked + u"\\Child"));
    ASSERT_TRUE(tree.setValue(kUser, u"software\\" + names.asked, names.given, dwordValue(1)));
    // Overwrites the value set just before, since both names fold to the same one: the data
    // becomes 2 while the listed name stays as first given.
    ASSERT_TRUE(tree.setValue(kUser, u"Software\\" + names.given, names.asked, dwordValue(2)));

    EXPECT_TRUE(tree.keyExists(kUser, u"software\\" + names.asked + u"\\CHILD"));
    EXPECT_THAT(subkeyNames(tree, u""), ElementsAre(u"Software"));
    EXPECT_THAT(subkeyNames(tree, u"Software"), ElementsAre(names.given));
    EXPECT_THAT(tree.valueNames(kUser, u"Software\\" + names.asked), ElementsAre(names.given));
    const RegistryValue* found = tree.value(kUser, u"Software\\" + names.given, names.asked);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, dwordValue(2));
}

// Lower-casing alone would turn Σ into σ and leave the final ς different, so the Greek pair needs
// more than that. The last pair lies above U+FFFF: U+10400 is stored as D801 DC00 and U+10428 as
// D801 DC28, so folding one 16-bit unit at a time would miss it.
INSTANTIATE_TEST_SUITE_P(Folding, RegistryCaseTest,
                         ::testing::Values(CasePair{u"Sounds", u"sOUNDS"},
                                           CasePair{u"Ärger", u"äRGER"}, CasePair{u"ΟΔΟΣ", u"οδος"},
                                           CasePair{u"Жук", u"жУК"},
                                           CasePair{u"\U00010400x", u"\U00010428X"}));

TEST(RegistryTree, TellsKeysApartByName) {
    RegistryTree tree;
    ASSERT_TRUE(tree.createKey(kUser, u"Ringtone"));
    EXPECT_FALSE(tree.keyExists(kUser, u"Ringtones"));
    EXPECT_FALSE(tree.keyExists(RegistryRoot::LocalMachine, u"Ringtone"));
}

TEST(RegistryTree, ReadsPathsWithOrWithoutTheLeadingBackslash) {
    RegistryTree tree;
    ASSERT_TRUE(tree.createKey(kUser, u"\\ControlPanel\\Notifications"));
    EXPECT_TRUE(tree.keyExists(kUser, u"ControlPanel\\Notifications"));
    EXPECT_TRUE(tree.keyExists(kUser, u"\\ControlPanel\\Notifications\\"));
    EXPECT_TRUE(tree.keyExists(kUser, u"ControlPanel"));
}

TEST(RegistryTree, DeletesAKeyWithItsSubkeysAndLeavesItsSiblings) {
    RegistryTree tree;
    ASSERT_TRUE(tree.createKey(kUser, u"Apps\\Game\\Scores"));
    ASSERT_TRUE(tree.createKey(kUser, u"Apps\\Mail"));
    ASSERT_TRUE(tree.setValue(kUser, u"Apps\\Game", u"Level", dwordValue(3)));

    EXPECT_TRUE(tree.deleteKey(kUser, u"\\APPS\\game"));
    EXPECT_FALSE(tree.keyExists(kUser, u"Apps\\Game\\Scores"));
    EXPECT_FALSE(tree.keyExists(kUser, u"Apps\\Game"));
    EXPECT_EQ(tree.value(kUser, u"Apps\\Game", u"Level"), nullptr);
    EXPECT_THAT(subkeyNames(tree, u"Apps"), ElementsAre(u"Mail"));

    EXPECT_FALSE(tree.deleteKey(kUser, u"Apps\\Game"));
    EXPECT_FALSE(tree.deleteKey(kUser, u"Missing\\Game"));
    // A path with no names in it is the root, which cannot be deleted.
    EXPECT_FALSE(tree.deleteKey(kUser, u"\\"));
}

TEST(RegistryTree, SetsValuesOnlyOnExistingKeys) {
    RegistryTree tree;
    EXPECT_FALSE(tree.setValue(kUser, u"Missing", u"Wave", stringValue(u"ring.wav")));
    ASSERT_TRUE(tree.createKey(kUser, u"Sounds"));
    // The empty string is a value name of its own; it sorts first and outlives the deletion of
    // Wave.
    ASSERT_TRUE(tree.setValue(kUser, u"Sounds", u"", stringValue(u"Incoming call")));
    ASSERT_TRUE(tree.setValue(kUser, u"Sounds", u"Wave", stringValue(u"ring.wav")));
    ASSERT_TRUE(tree.setValue(kUser, u"Sounds", u"Options", dwordValue(8)));
    EXPECT_THAT(tree.valueNames(kUser, u"Sounds"), ElementsAre(u"", u"Options", u"Wave"));

    EXPECT_TRUE(tree.deleteValue(kUser, u"Sounds", u"WAVE"));
    EXPECT_FALSE(tree.deleteValue(kUser, u"Sounds", u"Wave"));
    EXPECT_EQ(tree.value(kUser, u"Sounds", u"Wave"), nullptr);
    const RegistryValue* unnamed = tree.value(kUser, u"Sounds", u"");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(*unnamed, stringValue(u"Incoming call"));
}

TEST(RegistryTree, RefusesKeysAndValuesPastTheLimits) {
    RegistryTree tree;
    std::u16string deepest;
    for (size_t level = 0; level < kMaxKeyDepth; ++level) {
        deepest += u"\\k";
    }
    EXPECT_TRUE(tree.createKey(kUser, deepest));
    EXPECT_FALSE(tree.createKey(kUser, deepest + u"\\k"));
    EXPECT_FALSE(tree.keyExists(kUser, deepest + u"\\k"));

    const std::u16string longestName(kMaxKeyNameLength, u'n');
    EXPECT_TRUE(tree.createKey(kUser, longestName));
    EXPECT_FALSE(tree.createKey(kUser, longestName + u"n"));

    EXPECT_TRUE(tree.setValue(kUser, longestName, std::u16string(kMaxValueNameLength, u'v'),
                              dwordValue(1)));
    EXPECT_FALSE(tree.setValue(kUser, longestName, std::u16string(kMaxValueNameLength + 1, u'v'),
                               dwordValue(1)));
    // The key and the name are valid here, so only the size, one byte past kMaxValueBytes, can
    // cause the refusal.
    EXPECT_FALSE(tree.setValue(kUser, longestName, u"big",
                               {kRegBinary, std::vector<uint8_t>(kMaxValueBytes + 1)}));
}

TEST(RegistryValues, StoreTextAsUtf16LeWithTheNullAndNumbersLittleEndian) {
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments. A is 0x0041 and é is 0x00E9, each stored low byte first.
    EXPECT_EQ(stringValue(u"Aé"), (RegistryValue{kRegSz, {0x41, 0x00, 0xE9, 0x00, 0x00, 0x00}}));
    EXPECT_EQ(stringValue(u""), (RegistryValue{kRegSz, {0x00, 0x00}}));
    EXPECT_EQ(dwordValue(0x40000008), (RegistryValue{kRegDword, {0x08, 0x00, 0x00, 0x40}}));
}

TEST(RegistryTree, ComparesNamesInTheirStoredCase) {
    RegistryTree lower;
    RegistryTree upper;
    ASSERT_TRUE(lower.createKey(kUser, u"sounds"));
    ASSERT_TRUE(upper.createKey(kUser, u"Sounds"));
    EXPECT_FALSE(lower == upper);
    // The key has to go first: creating sounds over an existing Sounds would keep the old
    // spelling, and the trees would still differ.
    ASSERT_TRUE(upper.deleteKey(kUser, u"Sounds"));
    ASSERT_TRUE(upper.createKey(kUser, u"sounds"));
    EXPECT_TRUE(lower == upper);
}

} // namespace
} // namespace kavri::sim
