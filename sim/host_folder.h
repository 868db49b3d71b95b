// System calls on a host folder by paths relative to it, never resolving a symbolic link or
// "..": whatever is swapped in meanwhile, nothing outside the folder is opened or changed.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kavri::sim {

enum class HostKind { Missing, File, Folder, Refused };

struct HostEntry {
    HostKind kind = HostKind::Missing;
    uintmax_t size = 0;
    std::string refusal; // why a Refused entry is refused
};

class HostFolder {
  public:
    // Throws DeviceError when the folder cannot be made or opened.
    explicit HostFolder(const std::filesystem::path& root);
    ~HostFolder();
    HostFolder(const HostFolder&) = delete;
    HostFolder& operator=(const HostFolder&) = delete;

    // -1 with errno set on failure. `relative` is "" for the folder itself.
    int open(const std::string& relative, int flags, mode_t mode = 0) const;
    HostEntry entry(const std::string& relative) const;
    // The names in a folder, sorted; nullopt when it cannot be read.
    std::optional<std::vector<std::string>> names(const std::string& relative) const;
    bool rename(const std::string& from, const std::string& to) const;
    // A file, or a folder when `folder` is set (it must be empty).
    bool unlink(const std::string& relative, bool folder) const;
    bool makeFolder(const std::string& relative) const;
    bool sync(const std::string& relative) const;

  private:
    // The folder holding `relative`, opened for use with the *at calls, and the last name.
    int openParent(const std::string& relative, std::string& name) const;

    int root_ = -1;
    dev_t device_ = 0;
};

std::string joinRelative(const std::string& folder, const std::string& name);

// Read and write for everyone, less the process's umask: what a new host file is made with.
inline constexpr mode_t newFileMode = 0666;

} // namespace kavri::sim
