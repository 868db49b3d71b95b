/*
 * Supplies the picture tests with suite files, sample pictures and comparisons, and replaces the
 * program's global operator new to record the largest request. The record is one counter for the
 * whole process: a test resets it, runs the code under test and then reads it. Listing a missing
 * folder gives an empty list instead of an exception, because lists are also built for test
 * parameters, before a case can skip.
 */
#include "picture_test_support.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>

namespace {
std::atomic<size_t> largestRequest{0};
} // namespace

void* operator new(size_t size) {
    size_t largest = largestRequest.load();
    // A failed exchange reloads largest with the current value, so the loop ends once this size is
    // stored or another thread has stored one at least as large.
    while (size > largest && !largestRequest.compare_exchange_weak(largest, size)) {
    }
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, size_t /*size*/) noexcept {
    std::free(memory);
}

namespace kavri::sim::testing {

std::filesystem::path testDataPath(const std::string& relative) {
    return std::filesystem::path(KAVRI_TESTDATA_DIR) / relative;
}

std::optional<std::string> missingTestData() {
    std::error_code error;
    if (std::filesystem::is_directory(testDataPath("bmpsuite"), error) &&
        std::filesystem::is_directory(testDataPath("pngsuite"), error)) {
        return std::nullopt;
    }
    return "the BMP and PNG picture suites (bmpsuite/, pngsuite/) are not in " KAVRI_TESTDATA_DIR
           "; put them there or configure with -DKAVRI_TESTDATA_DIR=DIR";
}

std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> testDataFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(testDataPath(folder), error)) {
        if (entry.is_regular_file()) {
            names.push_back(entry.path().filename().string());
        }
    }
    // Directory order is unspecified; sorting keeps the order of the generated cases stable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string caseName(const std::string& fileName) {
    std::string name;
    for (const char c : fileName) {
        // The cast matters because isalnum is undefined for negative char values. The name
        // basn2c08.png becomes basn2c08_png, as test names may not hold a dot.
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
}

Picture solidPicture(int32_t width, int32_t height, uint32_t pixel) {
    return {width, height,
            std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height), pixel)};
}

// An empty picture counts as opaque, since all_of holds for no elements.
bool isOpaque(const Picture& picture) {
    return std::all_of(picture.pixels.begin(), picture.pixels.end(),
                       [](uint32_t pixel) { return pixel >> 24 == 0xFF; });
}

namespace {
bool channelsWithin(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int difference =
            static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(difference) > tolerance) {
            return false;
        }
    }
    return true;
}
} // namespace

::testing::AssertionResult samePixels(const Picture& actual, const Picture& expected,
                                      int tolerance) {
    // The pixel counts are compared too, so the loop below cannot run past the shorter vector.
    if (actual.width != expected.width || actual.height != expected.height ||
        actual.pixels.size() != expected.pixels.size()) {
        return ::testing::AssertionFailure()
               << "size " << actual.width << "x" << actual.height << ", expected " << expected.width
               << "x" << expected.height;
    }
    for (size_t i = 0; i < actual.pixels.size(); ++i) {
        if (!channelsWithin(actual.pixels[i], expected.pixels[i], tolerance)) {
            // With width 3, index 7 is reported as pixel (1, 2).
            return ::testing::AssertionFailure()
                   << "pixel (" << i % static_cast<size_t>(actual.width) << ", "
                   << i / static_cast<size_t>(actual.width) << ") is " << std::hex
                   << actual.pixels[i] << ", expected " << expected.pixels[i];
        }
    }
    return ::testing::AssertionSuccess();
}

void resetLargestAllocation() {
    largestRequest.store(0);
}

size_t largestAllocation() {
    return largestRequest.load();
}

} // namespace kavri::sim::testing
