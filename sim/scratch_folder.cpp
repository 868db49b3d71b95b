/*
 * Makes a uniquely named folder under the host's temporary directory and deletes it with its
 * contents on destruction.
 */
#include "scratch_folder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace kavri::sim {

ScratchFolder::ScratchFolder(std::string_view prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder in " +
                                 std::filesystem::temp_directory_path().string());
    }
    // mkdtemp has overwritten the six X's in place, so pattern now holds the real name.
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace kavri::sim
