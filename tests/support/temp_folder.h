// A fresh host folder for one test, removed afterwards.
#pragma once

#include <filesystem>
#include <string>

namespace kavri::test {

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

std::string readHostFile(const std::filesystem::path& path);
void writeHostFile(const std::filesystem::path& path, std::string_view bytes);

} // namespace kavri::test
