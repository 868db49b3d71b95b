// Host files for tests: a fresh folder for one test, removed afterwards, and whole-file reads and
// writes.
#pragma once

#include "scratch_folder.h"

#include <filesystem>
#include <string>

namespace kavri::test {

using TempFolder = sim::ScratchFolder;

std::string readHostFile(const std::filesystem::path& path);
void writeHostFile(const std::filesystem::path& path, std::string_view bytes);

} // namespace kavri::test
