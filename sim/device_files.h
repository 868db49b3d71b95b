// The phone's file system: device paths with backslashes from the root "\", each name matched
// without regard to case as the phone does. The tree of names lives in memory; every change is
// written through to the host folder at once, and changes that others make there are learnt
// from the kernel's change notification. Nothing is followed out of the folder: a symbolic link,
// a special file or another file system inside it is refused, naming it.
#pragma once

#include "folder_watch.h"
#include "host_folder.h"
#include "platform/file_service.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace kavri::sim {

using FileBytes = std::shared_ptr<const std::vector<uint8_t>>;

// A file's size and the number of its content: every change of the content gets a new one.
struct FileStamp {
    uint64_t version = 0;
    uintmax_t size = 0;
};

class DeviceFiles : public FileService {
  public:
    // Throws DeviceError when the folder cannot be made or holds what the device refuses.
    explicit DeviceFiles(std::filesystem::path root);
    ~DeviceFiles() override;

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
    std::optional<std::filesystem::path> hostPath(std::u16string_view devicePath);
    // Writes a device file whole (a new file, then renamed over the old one), creating its
    // folders; nullopt when written, else the host file and why not. A durable store is also
    // flushed to the host's disk before the rename, and its folder after it.
    enum class Durability { HostKernel, HostDisk };
    std::optional<std::string> store(std::u16string_view devicePath, std::span<const uint8_t> bytes,
                                     Durability durability = Durability::HostKernel);
    // store() with the failure as false.
    bool writeFile(std::u16string_view devicePath, std::span<const uint8_t> bytes);
    std::optional<std::vector<uint8_t>> readFile(std::u16string_view devicePath);
    // The content of a file, shared with the device's own copy; null for no such file.
    FileBytes contents(std::u16string_view devicePath);
    std::optional<FileStamp> stamp(std::u16string_view devicePath);
    bool isFolder(std::u16string_view devicePath);
    // A file the phone cannot open for now, as when another program holds it locked.
    void setLocked(std::u16string_view devicePath, bool locked);
    // Takes in what others changed in the host folder up to now; lookups do it by themselves
    // once the kernel has reported a change.
    void noticeHostChanges();

    struct Node;

  private:
    Node* find(std::u16string_view devicePath);
    // The folder that holds the last name of a path, made when `create` is set; null for an
    // invalid path, or for a missing folder.
    Node* parentOf(std::u16string_view devicePath, std::u16string_view& name, bool create);
    Node* child(Node& folder, std::u16string_view name);
    Node& adopt(Node& folder, std::unique_ptr<Node> entry);
    // A new folder on the host and in the tree; null when the host refuses it.
    Node* addFolder(Node& parent, std::u16string_view name);
    void scanFolder(Node& folder);
    void refreshEntry(Node& folder, const std::string& hostName);
    void forget(Node& node);
    void drop(Node& node);
    void expect(const Node& folder, const std::string& hostName);
    bool expected(int watch, const std::string& hostName);
    // Unlinks a plain host file, never a link, folder or special file.
    bool removeHostFile(const std::string& relative) const;
    FileBytes load(Node& file);
    FileBytes readHost(const Node& file, uintmax_t limit) const;
    std::string hostText(const std::string& relative) const;
    bool isLocked(std::u16string_view devicePath) const;
    void catchUp();
    void catchUpIfSignalled();
    void rescan();

    std::filesystem::path root_;
    HostFolder host_;
    std::string watchBase_;
    FolderWatch watch_;
    std::unique_ptr<Node> tree_;
    std::map<int, Node*> watched_;
    std::multiset<std::pair<int, std::string>> expected_;
    std::vector<std::string> refusals_;
    std::set<std::u16string> locked_;
    std::vector<std::pair<uintptr_t, FileBytes>> mapped_;
    struct OpenFile {
        int descriptor;
        std::u16string path;
        std::vector<uint8_t> written;
    };
    std::map<uintptr_t, OpenFile> open_;
    // Paths looked up since the tree last changed shape, found or not.
    struct PathHash {
        using is_transparent = void;
        size_t operator()(std::u16string_view path) const {
            return std::hash<std::u16string_view>{}(path);
        }
    };
    static constexpr size_t maxKnownLookups = 4096;
    std::unordered_map<std::u16string, Node*, PathHash, std::equal_to<>> lookups_;
    // The last few of them, compared before the map hashes the path: a paint asks for the same
    // few paths each time.
    struct RecentLookup {
        bool known = false;
        std::u16string path;
        Node* node = nullptr;
    };
    std::array<RecentLookup, 4> recentLookups_;
    size_t nextRecent_ = 0;
    void forgetLookups();
    Node* remember(std::u16string_view devicePath, Node* node);
    std::vector<std::u16string_view> parts_;
    std::u16string folded_;
    uintptr_t nextHandle_ = 1;
    uint64_t nextVersion_ = 1;
};

// "*" and "?" matched against a name without regard to case.
bool wildcardMatches(std::u16string_view pattern, std::u16string_view name);

} // namespace kavri::sim
