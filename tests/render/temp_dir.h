// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace kavri::sim::test {

// Names its folder after the running test and the process id, so that test processes running side
// by side keep apart. It has to be created while a test is running, because the name comes from
// gtest's current test.
class TempDir {
  public:
    TempDir() {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("kavri_render_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                 std::to_string(getpid()));
        // A folder left over under the same name would otherwise leak its files into this test.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // With an error code a failed removal does not throw a filesystem error, which would end
        // the process from a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the first object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Creates the file (and its folders) under the temporary folder with the given content.
    std::filesystem::path write(const std::filesystem::path& relative,
                                const std::string& content = "") const {
        const std::filesystem::path file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary, so the file is closed before its path is returned.
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

    // Removing the folder later deletes the link itself, not its target.
    std::filesystem::path link(const std::filesystem::path& relative,
                               const std::filesystem::path& target) const {
        const std::filesystem::path file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::create_symlink(target, file);
        return file;
    }

  private:
    std::filesystem::path path_;
};

} // namespace kavri::sim::test
