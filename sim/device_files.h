// The phone's file system: device paths with backslashes from the root "\", mapped onto a host
// folder, each name matched without regard to case as the phone does.
#pragma once

#include "platform/file_service.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kavri::sim {

class DeviceFiles : public FileService {
  public:
    explicit DeviceFiles(std::filesystem::path root);

    OpenResult openMapped(std::u16string_view path, MappedFile& file) override;
    void closeMapped(MappedFile& file) override;
    FileHandle createNew(std::u16string_view path) override;
    bool write(FileHandle file, std::span<const uint8_t> bytes) override;
    bool flush(FileHandle file) override;
    bool close(FileHandle file) override;
    bool replace(std::u16string_view from, std::u16string_view to) override;
    bool flushFolder(std::u16string_view folder) override;
    bool remove(std::u16string_view path) override;
    bool createFolder(std::u16string_view path) override;
    void findFiles(std::u16string_view wildcard,
                   const std::function<void(std::u16string_view name)>& visit) override;
    std::u16string decodeText(std::span<const uint8_t> bytes) override;
    std::vector<uint8_t> encodeText(std::u16string_view text) override;

    const std::filesystem::path& root() const { return root_; }
    // The host path of an existing device file or folder, or of a new one in an existing folder.
    std::optional<std::filesystem::path> hostPath(std::u16string_view devicePath) const;
    // Writes bytes to a device file, creating its folders; false for a path outside the device.
    bool writeFile(std::u16string_view devicePath, std::span<const uint8_t> bytes);
    std::optional<std::vector<uint8_t>> readFile(std::u16string_view devicePath) const;
    // A file the phone cannot open for now, as when another program holds it locked.
    void setLocked(std::u16string_view devicePath, bool locked);

  private:
    std::optional<std::filesystem::path> resolve(std::u16string_view devicePath,
                                                 bool createFolders) const;
    bool isLocked(std::u16string_view devicePath) const;

    std::filesystem::path root_;
    std::set<std::u16string> locked_;
    std::map<uintptr_t, std::vector<uint8_t>> mapped_;
    struct OpenFile {
        std::filesystem::path path;
        std::FILE* stream;
    };
    std::map<uintptr_t, OpenFile> open_;
    uintptr_t nextHandle_ = 1;
};

// "*" and "?" matched against a name without regard to case.
bool wildcardMatches(std::u16string_view pattern, std::u16string_view name);

} // namespace kavri::sim
