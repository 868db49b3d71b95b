// Writes a canvas as a 24-bit RGB PNG file.
#pragma once

#include "raster.h"

#include <filesystem>
#include <string>

namespace icongen {

// Empty on success, otherwise what went wrong.
std::string writePng(const std::filesystem::path& file, const Canvas& canvas);

} // namespace icongen
