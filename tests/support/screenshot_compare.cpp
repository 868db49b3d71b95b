/*
 * Compares a picture with its stored PNG, or overwrites that PNG when the environment asks for it.
 * A failed comparison leaves the picture in the working directory, and a later pass deletes it
 * again.
 */
#include "screenshot_compare.h"

#include "expect.h"

#include <cstdlib>
#include <filesystem>

namespace kavri::test {

namespace {

std::filesystem::path referencePath(const std::string& name) {
    return std::filesystem::path(KAVRI_SOURCE_DIR) / "tests" / "ref" / (name + ".png");
}

bool updating() {
    const char* flag = std::getenv("KAVRI_UPDATE_REFERENCES");
    // The null check comes first because a std::string cannot be built from null. Only the exact
    // text "1" switches updating on; "true" does not.
    return flag != nullptr && std::string(flag) == "1";
}

} // namespace

::testing::AssertionResult matchesReference(const sim::Picture& picture, const std::string& name,
                                            int tolerance) {
    const auto reference = referencePath(name);
    // Updating returns before any reference is read, so it also works for a name that has none
    // yet.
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
    if (const auto difference = app::comparePictures(picture, *expected, tolerance)) {
        sim::writePngFile(errorFile, picture);
        return ::testing::AssertionFailure()
               << name << ": " << difference->said << "; see " << errorFile;
    }
    // Removes the picture of an earlier failure; when there is none, remove just returns false.
    std::filesystem::remove(errorFile);
    return ::testing::AssertionSuccess();
}

} // namespace kavri::test
