// Finds the files of the simulated phone's system font among the host's font folders.
#pragma once

#include <filesystem>
#include <span>
#include <vector>

namespace kavri::sim {

struct FontFiles {
    std::filesystem::path regular;
    std::filesystem::path bold; // empty when the family has no bold face
};

// The user's font folders, Wine's font folder and the fonts folder of every XDG data folder.
std::vector<std::filesystem::path> standardFontDirs();

enum class FamilySearch {
    Everywhere,
    // Folders after the one that completes Tahoma's two files are left unsearched: they could
    // change none of its files. Later families may then be missing.
    UntilTheFirstIsWhole,
};

// Every wanted family found under `dirs`, most wanted first: Tahoma, then DejaVu Sans. Folders are
// searched recursively in the order given, file names compared without regard to case.
std::vector<FontFiles> findFontFamilies(std::span<const std::filesystem::path> dirs,
                                        FamilySearch search = FamilySearch::Everywhere);

} // namespace kavri::sim
