// The simulated phone's own reads and writes of whole device files, for kavri-sim, the setup
// and the tests: a store goes through a new file renamed over the old one.
#include "device_files.h"
#include "device_tree.h"
#include "host_output.h"
#include "text_codec.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kavri::sim {

namespace fs = std::filesystem;

// An existing entry gives the host's own spelling. A name not there yet gives the place it would
// have, provided its folder exists; nothing is created.
std::optional<fs::path> DeviceFiles::hostPath(std::u16string_view devicePath) {
    catchUpIfSignalled();
    if (const Node* node = find(devicePath)) {
        return root_ / node->relative;
    }
    std::u16string_view name;
    if (const Node* folder = parentOf(devicePath, name, false)) {
        return root_ / folder->relative / toUtf8(name);
    }
    return std::nullopt;
}

// Returns nullopt on success and the error text on failure. The new content is complete under a
// temporary name before the old file is touched, so a failed write leaves the old one whole.
std::optional<std::string> DeviceFiles::store(std::u16string_view devicePath,
                                              std::span<const uint8_t> bytes,
                                              Durability durability) {
    const bool durable = durability == Durability::HostDisk;
    catchUpIfSignalled();
    std::u16string_view name;
    // Creates missing folders on the way, and these stay even if the store fails later.
    Node* folder = parentOf(devicePath, name, true);
    if (folder == nullptr) {
        return toUtf8(devicePath) + ": not a path in a folder of the device";
    }
    Node* target = child(*folder, name);
    if (target != nullptr && target->folder) {
        return hostText(target->relative) + ": a folder";
    }
    // An existing file keeps the host's spelling: storing "\NOTES.TXT" over "Notes.txt" replaces
    // that file and makes no twin.
    const std::string relative =
        target != nullptr ? target->relative : joinRelative(folder->relative, toUtf8(name));
    // Lies in the same folder, ".~a.txt.new" for "a.txt", so that the rename stays within one
    // directory.
    const std::string temporary =
        joinRelative(folder->relative, ".~" + relative.substr(relative.rfind('/') + 1) + ".new");
    // A store cut short by a kill leaves its temporary file; it would refuse every later store.
    // Its node, if the device saw it, goes when the host reports the removal.
    removeHostFile(temporary);
    const int descriptor =
        host_.open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, newFileMode);
    if (descriptor < 0) {
        return hostText(relative) + ": " + std::strerror(errno);
    }
    // The content must reach the disk before the rename, or a power cut could leave the new name
    // on unfinished data.
    const bool written = writeAll(descriptor, bytes) && (!durable || ::fsync(descriptor) == 0);
    // Saved at once, since close may overwrite errno.
    const int writeError = errno;
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed || !host_.rename(temporary, relative)) {
        const int error = !written ? writeError : errno;
        host_.unlink(temporary, false);
        return hostText(relative) + ": " + std::strerror(error);
    }
    // Syncing the folder makes the rename itself last, not just the content.
    if (durable) {
        host_.sync(folder->relative);
    }
    expect(*folder, relative);
    auto entry = std::make_unique<Node>();
    entry->relative = relative;
    // The name the phone has been showing is kept, whatever case the caller used.
    entry->name = target != nullptr ? target->name : std::u16string(name);
    entry->size = bytes.size();
    entry->version = nextVersion_++;
    entry->bytes = keptInMemory(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // The old node goes only after its path and name have been copied, and before adopt, which
    // would otherwise keep it and discard the new one.
    if (target != nullptr) {
        drop(*target);
    }
    adopt(*folder, std::move(entry));
    return std::nullopt;
}

// store returns an error text, so an empty result means success.
bool DeviceFiles::writeFile(std::u16string_view devicePath, std::span<const uint8_t> bytes) {
    return !store(devicePath, bytes);
}

FileBytes DeviceFiles::contents(std::u16string_view devicePath) {
    catchUpIfSignalled();
    Node* node = find(devicePath);
    if (node == nullptr || node->folder) {
        return nullptr;
    }
    // Longer files are read from the host at each call and not kept on the node.
    return node->size <= maxMappedBytes ? load(*node) : readHost(*node, node->size);
}

std::optional<std::vector<uint8_t>> DeviceFiles::readFile(std::u16string_view devicePath) {
    const FileBytes bytes = contents(devicePath);
    return bytes ? std::optional(*bytes) : std::nullopt;
}

std::optional<FileStamp> DeviceFiles::stamp(std::u16string_view devicePath) {
    catchUpIfSignalled();
    const Node* node = find(devicePath);
    if (node == nullptr || node->folder) {
        return std::nullopt;
    }
    // A store or a noticed host change gives a new version, so a rewrite of the same length still
    // changes the stamp.
    return FileStamp{node->version, node->size};
}

bool DeviceFiles::isFolder(std::u16string_view devicePath) {
    catchUpIfSignalled();
    const Node* node = find(devicePath);
    return node != nullptr && node->folder;
}

} // namespace kavri::sim
