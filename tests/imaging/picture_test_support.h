// Helpers shared by the picture tests: test data access, pixel comparison and a probe of the
// largest allocation.
#pragma once

#include "imaging/picture.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// Skips a case that reads the picture suites when they are not there, saying where they go.
#define KAVRI_SKIP_WITHOUT_TESTDATA()                                                              \
    if (const auto missing = ::kavri::sim::testing::missingTestData())                             \
    GTEST_SKIP() << *missing

namespace kavri::sim::testing {

std::filesystem::path testDataPath(const std::string& relative);
// What the picture suites are and where they go, when they are not there.
std::optional<std::string> missingTestData();
std::vector<uint8_t> readBytes(const std::filesystem::path& path);
// The regular files of a test data folder, by name.
std::vector<std::string> testDataFiles(const std::string& folder);
// A test name made of the file name's letters and digits.
std::string caseName(const std::string& fileName);

Picture solidPicture(int32_t width, int32_t height, uint32_t pixel);
bool isOpaque(const Picture& picture);

// Same size, and every channel of every pixel within `tolerance`; the message names the first
// pixel that differs.
::testing::AssertionResult samePixels(const Picture& actual, const Picture& expected,
                                      int tolerance = 0);

// The largest single request to operator new since the last reset: decoders must refuse a
// giant size before allocating anything for it.
void resetLargestAllocation();
size_t largestAllocation();

} // namespace kavri::sim::testing
