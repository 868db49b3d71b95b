/*
 * Reads and writes whole host files in binary mode, so no line endings are translated.
 */
#include "temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kavri::test {

std::string readHostFile(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeHostFile(const std::filesystem::path& path, std::string_view bytes) {
    // An ofstream does not create missing folders, so they are made first.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace kavri::test
