#include "screenshot_compare.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace kavri::test {

namespace {

std::filesystem::path referencePath(const std::string& name) {
    return std::filesystem::path(KAVRI_SOURCE_DIR) / "tests" / "ref" / (name + ".png");
}

bool updating() {
    const char* flag = std::getenv("KAVRI_UPDATE_REFERENCES");
    return flag != nullptr && std::string(flag) == "1";
}

int channelDifference(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                         static_cast<int>((b >> shift) & 0xFF)));
    }
    return worst;
}

} // namespace

::testing::AssertionResult matchesReference(const sim::Picture& picture, const std::string& name,
                                            int tolerance) {
    const auto reference = referencePath(name);
    if (updating()) {
        std::filesystem::create_directories(reference.parent_path());
        if (!sim::writePngFile(reference, picture)) {
            return ::testing::AssertionFailure() << "cannot write " << reference;
        }
        return ::testing::AssertionSuccess();
    }
    const auto expected = sim::readPictureFile(reference);
    const auto errorFile = std::filesystem::current_path() / (name + "_err.png");
    if (!expected) {
        sim::writePngFile(errorFile, picture);
        return ::testing::AssertionFailure()
               << "no reference " << reference << "; the picture is in " << errorFile
               << " (KAVRI_UPDATE_REFERENCES=1 writes references)";
    }
    if (expected->width != picture.width || expected->height != picture.height) {
        sim::writePngFile(errorFile, picture);
        return ::testing::AssertionFailure()
               << name << ": size " << picture.width << "x" << picture.height << ", reference "
               << expected->width << "x" << expected->height << "; see " << errorFile;
    }
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        if (channelDifference(picture.pixels[i], expected->pixels[i]) > tolerance) {
            sim::writePngFile(errorFile, picture);
            std::ostringstream where;
            where << std::hex << "first difference at (" << std::dec << i % picture.width << ", "
                  << i / picture.width << "): #" << std::hex << (picture.pixels[i] & 0xFFFFFF)
                  << ", reference #" << (expected->pixels[i] & 0xFFFFFF);
            return ::testing::AssertionFailure() << name << ": " << where.str() << "; see " << errorFile;
        }
    }
    std::filesystem::remove(errorFile);
    return ::testing::AssertionSuccess();
}

} // namespace kavri::test
