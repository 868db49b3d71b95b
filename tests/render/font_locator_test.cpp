/*
 * Checks which font files are picked from a list of folders and which folders are listed by
 * default. The search tests lay out files in a temporary folder, run findFontFamilies over it and
 * check the families it returns, with Tahoma expected ahead of DejaVu Sans. The last two tests set
 * up environment variables before calling standardFontDirs, because its result depends on them.
 */
#include "render/font_locator.h"
#include "scoped_env.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <vector>

namespace kavri::sim {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

TEST(FontLocator, FindsTahomaBeforeDejaVuWithoutRegardToCase) {
    TempDir temp;
    const fs::path dejaVu = temp.write("truetype/dejavu/DejaVuSans.ttf");
    const fs::path dejaVuBold = temp.write("truetype/dejavu/DEJAVUSANS-BOLD.TTF");
    const fs::path tahoma = temp.write("wine/Tahoma.TTF");
    temp.write("wine/tahoma.fon"); // other names are not fonts of the wanted families
    // Only the top folder is passed, so the fonts are found by descending into its subfolders.
    const std::vector<fs::path> dirs{temp.path()};
    const std::vector<FontFiles> families = findFontFamilies(dirs);
    ASSERT_EQ(families.size(), 2u);
    EXPECT_EQ(families[0].regular, tahoma);
    // A face that was not found is left as an empty path.
    EXPECT_TRUE(families[0].bold.empty());
    EXPECT_EQ(families[1].regular, dejaVu);
    EXPECT_EQ(families[1].bold, dejaVuBold);
}

TEST(FontLocator, TakesEachFileFromTheFirstFolderThatHasIt) {
    TempDir temp;
    const fs::path first = temp.write("first/tahoma.ttf");
    temp.write("second/tahoma.ttf");
    const fs::path bold = temp.write("second/tahomabd.ttf");
    // The missing folder is passed over without an error. Regular and bold are looked up
    // separately, so one family can take its faces from two folders.
    const std::vector<fs::path> dirs{temp.path() / "missing", temp.path() / "first",
                                     temp.path() / "second"};
    const std::vector<FontFiles> families = findFontFamilies(dirs);
    ASSERT_EQ(families.size(), 1u);
    EXPECT_EQ(families[0].regular, first);
    EXPECT_EQ(families[0].bold, bold);
}

TEST(FontLocator, TheShortSearchEndsAtTheFolderThatCompletesTahoma) {
    TempDir temp;
    const fs::path regular = temp.write("first/tahoma.ttf");
    const fs::path bold = temp.write("second/TahomaBD.ttf");
    // DejaVu Sans sits beside the bold that completes Tahoma, so the short search must finish this
    // folder before it stops.
    temp.write("second/DejaVuSans.ttf");
    temp.write("third/tahoma.ttf");
    const fs::path dejaVu = temp.write("third/dejavusans.ttf");
    const std::vector<fs::path> dirs{temp.path() / "first", temp.path() / "second",
                                     temp.path() / "third"};
    const auto whole = findFontFamilies(dirs);
    const auto shortSearch = findFontFamilies(dirs, FamilySearch::UntilTheFirstIsWhole);
    ASSERT_EQ(whole.size(), 2u);
    ASSERT_EQ(shortSearch.size(), 2u) << "the folder that completes Tahoma is searched whole";
    for (const auto* families : {&whole, &shortSearch}) {
        EXPECT_EQ((*families)[0].regular, regular);
        EXPECT_EQ((*families)[0].bold, bold);
        EXPECT_EQ((*families)[1].regular, temp.path() / "second/DejaVuSans.ttf");
    }
    // Without Tahoma's bold every folder is searched.
    fs::remove(bold);
    const auto withoutBold = findFontFamilies(dirs, FamilySearch::UntilTheFirstIsWhole);
    ASSERT_EQ(withoutBold.size(), 2u);
    EXPECT_EQ(withoutBold[0].regular, regular);
    EXPECT_TRUE(withoutBold[0].bold.empty());
    // Now third holds the only DejaVu Sans, so finding it proves that the search went on past
    // second.
    fs::remove(temp.path() / "second/DejaVuSans.ttf");
    const auto later = findFontFamilies(dirs, FamilySearch::UntilTheFirstIsWhole);
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[1].regular, dejaVu);
}

TEST(FontLocator, TheShortSearchLeavesLaterFoldersAlone) {
    TempDir temp;
    temp.write("first/tahoma.ttf");
    temp.write("first/tahomabd.ttf");
    temp.write("second/dejavusans.ttf");
    const std::vector<fs::path> dirs{temp.path() / "first", temp.path() / "second"};
    EXPECT_EQ(findFontFamilies(dirs).size(), 2u);
    // Both Tahoma faces are in first, so the short search ends there and the DejaVu Sans in second
    // goes unseen.
    EXPECT_EQ(findFontFamilies(dirs, FamilySearch::UntilTheFirstIsWhole).size(), 1u);
}

TEST(FontLocator, PrefersTheSmallestPathWithinOneFolder) {
    TempDir temp;
    // Directory iteration has no specified order, so taking the first match met could give
    // different files on different systems. The smallest path wins instead, and a sorts before m
    // and z.
    temp.write("z/tahoma.ttf");
    const fs::path smallest = temp.write("a/tahoma.ttf");
    temp.write("m/tahoma.ttf");
    const std::vector<fs::path> dirs{temp.path()};
    const std::vector<FontFiles> families = findFontFamilies(dirs);
    ASSERT_EQ(families.size(), 1u);
    EXPECT_EQ(families[0].regular, smallest);
}

TEST(FontLocator, NeedsTheRegularFaceOfAFamily) {
    TempDir temp;
    // A bold face alone makes no family entry, not even one with an empty regular path.
    temp.write("tahomabd.ttf");
    temp.write("dejavusans.ttf/not_a_file"); // a folder of that name is no font
    const std::vector<fs::path> dirs{temp.path()};
    EXPECT_TRUE(findFontFamilies(dirs).empty());
}

TEST(FontLocator, ListsTheXdgFontFoldersInOrder) {
    const ScopedEnv home("HOME", "/home/someone");
    const ScopedEnv dataHome("XDG_DATA_HOME", "/data/home");
    // Of the four entries only the two absolute ones are kept; relative and the empty one between
    // the colons are dropped.
    const ScopedEnv dataDirs("XDG_DATA_DIRS", "/first:relative::/second/");
    const std::vector<fs::path> expected{"/data/home/fonts", "/home/someone/.fonts",
                                         "/usr/share/wine/fonts", "/first/fonts", "/second/fonts"};
    EXPECT_EQ(standardFontDirs(), expected);
}

TEST(FontLocator, ListsTheDefaultFoldersWithoutXdgVariables) {
    const ScopedEnv home("HOME", "/home/someone");
    const ScopedEnv dataHome("XDG_DATA_HOME", std::nullopt);
    const ScopedEnv dataDirs("XDG_DATA_DIRS", std::nullopt);
    // The data home falls back to .local/share under HOME and the data folders to
    // /usr/local/share, then /usr/share; the wine folder keeps its place ahead of them.
    const std::vector<fs::path> expected{"/home/someone/.local/share/fonts", "/home/someone/.fonts",
                                         "/usr/share/wine/fonts", "/usr/local/share/fonts",
                                         "/usr/share/fonts"};
    EXPECT_EQ(standardFontDirs(), expected);
}

} // namespace
} // namespace kavri::sim
