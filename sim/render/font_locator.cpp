/*
 * Lists the host's font folders from the environment, walks folders for a few wanted file names
 * and pairs the files found into families. The steps share a map from lower-case file name to
 * path, in which an earlier folder wins for each name separately, so a family's regular and bold
 * files may come from different folders. A folder that cannot be opened adds nothing and does not
 * stop the search.
 */
#include "render/font_locator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <system_error>

namespace kavri::sim {

namespace {

namespace fs = std::filesystem;

struct FamilyNames {
    std::string_view regular;
    std::string_view bold;
};

// Lower-case file names, in order of preference.
constexpr std::array kFamilies = {
    FamilyNames{"tahoma.ttf", "tahomabd.ttf"},
    FamilyNames{"dejavusans.ttf", "dejavusans-bold.ttf"},
};

// Deep enough for the usual <fonts>/<format>/<package>/ layout, shallow enough to stay quick.
constexpr int kMaxSearchDepth = 4;

using FoundFiles = std::map<std::string, fs::path, std::less<>>;

std::string lowerCase(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isWanted(std::string_view name) {
    return std::ranges::any_of(kFamilies, [name](const FamilyNames& family) {
        return name == family.regular || name == family.bold;
    });
}

// Keeps, per wanted name, the first folder's file; within one folder the smallest path, so
// that the choice does not depend on the order in which the folder lists its entries.
void collectWanted(const fs::path& dir, FoundFiles& dirFiles) {
    std::error_code error;
    auto it =
        fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, error);
    // An error on opening or advancing ends the walk of this folder; what was collected before it
    // is kept.
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // Entries directly in `dir` have depth 0, so files are seen up to four folders down and a
        // folder at depth 4 is not entered.
        if (it.depth() >= kMaxSearchDepth) {
            it.disable_recursion_pending();
        }
        const std::string name = lowerCase(it->path().filename().string());
        std::error_code typeError;
        // The name is compared first because the type may need a file system query. A link to a
        // regular file counts; an entry whose type cannot be read does not.
        if (!isWanted(name) || !it->is_regular_file(typeError)) {
            continue;
        }
        auto [slot, inserted] = dirFiles.try_emplace(name, it->path());
        if (!inserted && it->path() < slot->second) {
            slot->second = it->path();
        }
    }
}

bool holdsFirstFamily(const FoundFiles& found) {
    return found.contains(kFamilies[0].regular) && found.contains(kFamilies[0].bold);
}

FoundFiles findWanted(std::span<const fs::path> dirs, FamilySearch search) {
    FoundFiles found;
    for (const fs::path& dir : dirs) {
        if (search == FamilySearch::UntilTheFirstIsWhole && holdsFirstFamily(found)) {
            break;
        }
        // Each folder gets a map of its own: in a shared one, a smaller path from a later folder
        // would replace an earlier folder's file.
        FoundFiles dirFiles;
        collectWanted(dir, dirFiles);
        found.merge(dirFiles); // keeps what an earlier folder found
    }
    return found;
}

// An empty variable counts as unset, so callers fall back to their defaults.
const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Drops a relative folder, which would otherwise depend on the process's current folder.
void addAbsolute(std::vector<fs::path>& dirs, const fs::path& dir) {
    if (dir.is_absolute()) {
        dirs.push_back(dir);
    }
}

void addUserDirs(std::vector<fs::path>& dirs) {
    const char* home = environment("HOME");
    // A set XDG_DATA_HOME rules out ~/.local/share even if it is relative and so dropped; ~/.fonts
    // depends on HOME alone.
    if (const char* dataHome = environment("XDG_DATA_HOME")) {
        addAbsolute(dirs, fs::path(dataHome) / "fonts");
    } else if (home != nullptr) {
        addAbsolute(dirs, fs::path(home) / ".local/share/fonts");
    }
    if (home != nullptr) {
        addAbsolute(dirs, fs::path(home) / ".fonts");
    }
}

void addDataDirs(std::vector<fs::path>& dirs) {
    const char* listed = environment("XDG_DATA_DIRS");
    const std::string_view list = listed != nullptr ? listed : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= list.size()) {
        // The last entry has no colon, so its end is the list's size. "/a:/b" gives 0..2, then
        // 3..5, and start 6 ends the loop. An empty entry yields the relative path "fonts", which
        // addAbsolute() drops.
        const size_t end = std::min(list.find(':', start), list.size());
        addAbsolute(dirs, fs::path(list.substr(start, end - start)) / "fonts");
        start = end + 1;
    }
}

} // namespace

std::vector<fs::path> standardFontDirs() {
    std::vector<fs::path> dirs;
    addUserDirs(dirs);
    dirs.emplace_back("/usr/share/wine/fonts");
    addDataDirs(dirs);
    return dirs;
}

std::vector<FontFiles> findFontFamilies(std::span<const fs::path> dirs, FamilySearch search) {
    const FoundFiles found = findWanted(dirs, search);
    std::vector<FontFiles> families;
    for (const FamilyNames& names : kFamilies) {
        const auto regular = found.find(names.regular);
        // A bold file without its regular one does not make a family, while a missing bold only
        // leaves its path empty.
        if (regular == found.end()) {
            continue;
        }
        const auto bold = found.find(names.bold);
        families.push_back({regular->second, bold != found.end() ? bold->second : fs::path()});
    }
    return families;
}

} // namespace kavri::sim
