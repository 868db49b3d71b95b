// A fresh host folder that is removed again with everything in it: a throwaway device.
#pragma once

#include <filesystem>
#include <string_view>

namespace kavri::sim {

class ScratchFolder {
  public:
    explicit ScratchFolder(std::string_view prefix = "kavri-");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

} // namespace kavri::sim
