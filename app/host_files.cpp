#include "host_files.h"

#include "sim_phone.h"
#include "support_errors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <unistd.h>

namespace kavri::app {

namespace fs = std::filesystem;

namespace {

constexpr size_t kShownPathBytes = 120;

// A path as said in a message: cut when it is too long to read.
std::string shown(const fs::path& path) {
    const std::string text = path.string();
    return text.size() > kShownPathBytes ? text.substr(0, kShownPathBytes) + "..." : text;
}

// The reason no folder can be made at the path, or nullopt when one exists or can be made.
std::optional<std::string> folderBlocked(const fs::path& path) {
    // The nearest thing that exists decides. For out/a/b, where out is a file, the first two steps
    // find nothing and the third stops at out with a message; were out a folder, the path would be
    // usable.
    for (fs::path at = path; !at.empty(); at = at.parent_path()) {
        std::error_code error;
        const auto status = fs::status(at, error);
        if (status.type() == fs::file_type::directory) {
            return std::nullopt;
        }
        // The type is tested before the error code, as a path that is merely missing can set the
        // code as well.
        if (status.type() != fs::file_type::not_found) {
            return error ? error.message()
                         : shown(at) + " is a file, so no folder can be made there";
        }
        // The parent of the root is the root itself, so without this the loop would not end.
        if (at == at.parent_path()) {
            break;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> checkFolderArgument(const fs::path& path, std::string_view option) {
    if (path.empty()) {
        return std::string(option) + " needs a folder name";
    }
    if (const auto blocked = folderBlocked(path)) {
        return std::string(option) + " " + shown(path) + ": " + *blocked;
    }
    return std::nullopt;
}

std::optional<std::string> checkFileArgument(const fs::path& path, std::string_view option) {
    // A name ending in a slash, such as "logs/", has no file name and is refused here.
    if (path.empty() || !path.has_filename()) {
        return std::string(option) + " needs a file name, not '" + shown(path) + "'";
    }
    std::error_code error;
    const auto status = fs::status(path, error);
    if (status.type() == fs::file_type::directory) {
        return std::string(option) + " " + shown(path) + ": is a folder, not a file";
    }
    // The status could not be found out at all, for example for lack of permission; a missing file
    // has another type and goes on.
    if (status.type() == fs::file_type::none) {
        return std::string(option) + " " + shown(path) + ": " + error.message();
    }
    if (const auto blocked = folderBlocked(path.parent_path())) {
        return std::string(option) + " " + shown(path) + ": " + *blocked;
    }
    return std::nullopt;
}

std::optional<std::string> checkOutsideDevice(const fs::path& path, const fs::path& device,
                                              std::string_view option) {
    std::error_code error;
    // Links and ".." in the existing part are resolved first, so neither can hide that the file
    // lies inside the device folder.
    const auto file = fs::weakly_canonical(fs::absolute(path, error), error);
    const auto folder = fs::weakly_canonical(fs::absolute(device, error), error);
    // Compares whole path parts: /a/device contains /a/device/x but not /a/device2. The file is
    // inside when the folder's parts run out without a mismatch, which also holds for the folder
    // itself.
    const auto [mismatch, rest] =
        std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    if (error || mismatch != folder.end()) {
        return std::nullopt;
    }
    return std::string(option) + " " + shown(path) +
           ": is inside the device folder, where it would overwrite the phone's own files";
}

std::optional<std::string> checkDeviceFolder(const fs::path& device) {
    const auto registry = device / "registry.reg";
    std::error_code error;
    // Looks at the entry itself and does not follow links, so a link is refused even when it leads
    // to a plain file. A missing file is fine.
    const auto status = fs::symlink_status(registry, error);
    if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::regular) {
        return std::nullopt;
    }
    return shown(registry) + ": " +
           (error ? error.message() : "is not a plain file; the phone keeps its registry there");
}

std::optional<scenario::ScenarioError> checkShotPaths(const scenario::Scenario& scenario,
                                                      const fs::path& out) {
    std::set<fs::path> shots;
    for (const auto& command : scenario.commands) {
        if (command.name == "shot") {
            shots.insert(fs::path(command.words.back()).lexically_normal());
        }
    }
    for (const auto& command : scenario.commands) {
        if (command.name != "shot") {
            continue;
        }
        const auto name = fs::path(command.words.back()).lexically_normal();
        std::error_code error;
        std::optional<std::string> blocked;
        if (fs::is_directory(out / name, error)) {
            blocked = "is a folder";
        } else if (const auto folder = folderBlocked((out / name).parent_path())) {
            blocked = *folder;
        }
        for (auto at = name.parent_path(); !blocked && !at.empty(); at = at.parent_path()) {
            if (shots.contains(at)) {
                blocked = "another screenshot of the scenario is named " + at.string();
            }
        }
        if (blocked) {
            return scenario::ScenarioError{scenario.file, command.line,
                                           "the screenshot " + shown(out / name) +
                                               " cannot be written: " + *blocked};
        }
    }
    return std::nullopt;
}

// A file made, written and removed in the nearest existing folder; the reason it failed.
std::optional<std::string> probeWrite(const fs::path& folder) {
    fs::path existing = folder;
    std::error_code error;
    // Climbs to a folder that exists, because the wanted one may still have to be made. A relative
    // path can run out of parents; then the current folder is used.
    while (!existing.empty() && !fs::is_directory(existing, error) &&
           existing != existing.parent_path()) {
        existing = existing.parent_path();
    }
    const auto probe = (existing.empty() ? fs::path(".") : existing) / "~kavri-write-probe.tmp";
    errno = 0;
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    if (!out) {
        return lastFailure();
    }
    out << 'x';
    // Without the flush the byte would stay in the stream's buffer, and a full disk would go
    // unnoticed.
    out.flush();
    // Taken before closing and removing, since either could change errno.
    const auto reason = out ? std::nullopt : std::optional(lastFailure());
    out.close();
    fs::remove(probe, error);
    return reason;
}

std::string whyNotWritable(const fs::path& folder) {
    // A blocked path gives the clearest reason and comes first, then the probe's. The argument of
    // value_or is worked out in any case, so the probe runs even when the folder is blocked.
    return folderBlocked(folder).value_or(probeWrite(folder).value_or("the write failed"));
}

std::optional<std::string> checkWritableFolder(const fs::path& folder, std::string_view option) {
    if (const auto reason = probeWrite(folder)) {
        return std::string(option) + " " + shown(folder) +
               ": no file can be written there: " + *reason;
    }
    return std::nullopt;
}

std::string lastFailure() {
    // Zero means that the failing call left no reason behind, which a stream may do.
    return errno == 0 ? std::string("the write failed") : std::generic_category().message(errno);
}

std::optional<std::string> readPlainFile(const fs::path& path, uintmax_t maxBytes,
                                         std::string& bytes) {
    errno = 0;
    // O_NONBLOCK keeps the open from waiting on a pipe that nobody writes to, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. Such things are refused just below.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        return errno == ENOENT ? std::string("does not exist") : "cannot be read: " + lastFailure();
    }
    struct stat status {};
    std::optional<std::string> fault;
    // Asks the open descriptor and not the path, so the file judged is the one that is read.
    if (::fstat(descriptor, &status) != 0) {
        fault = "cannot be read: " + lastFailure();
    } else if (S_ISDIR(status.st_mode)) {
        fault = "is a folder, not a file";
    } else if (!S_ISREG(status.st_mode)) {
        fault = "is not a plain file";
    } else if (static_cast<uintmax_t>(status.st_size) > maxBytes) {
        fault = "is larger than " + std::to_string(maxBytes >> 10) + " KiB";
    }
    bytes.clear();
    // Not entered when there is a fault already. The size is tested again with each block, because
    // the file may grow while it is read. After a fault `bytes` can hold a part of the file, so
    // callers must look at the result first.
    for (char block[1 << 16]; !fault;) {
        const ssize_t got = ::read(descriptor, block, sizeof block);
        // A signal interrupted the read; nothing is lost, so it is tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            fault = "cannot be read: " + lastFailure();
        } else if (got == 0) {
            break;
        } else if (bytes.size() + static_cast<size_t>(got) > maxBytes) {
            fault = "is larger than " + std::to_string(maxBytes >> 10) + " KiB";
        } else {
            bytes.append(block, static_cast<size_t>(got));
        }
    }
    ::close(descriptor);
    return fault;
}

std::optional<std::string> checkNotLink(const fs::path& path, std::string_view option) {
    std::error_code error;
    // A file that does not exist is no link and passes.
    if (fs::is_symlink(fs::symlink_status(path, error))) {
        return std::string(option) + " " + shown(path) +
               ": is a link; kavri-sim writes no file through a link";
    }
    return std::nullopt;
}

std::optional<std::string> TraceFile::open(const fs::path& path) {
    // Drops lines left from an earlier file.
    pending_.clear();
    return stream_.open(path);
}

void TraceFile::write(std::string_view, std::string_view line) {
    pending_.append(line);
    pending_ += '\n';
    // Lines are gathered and handed on in blocks, which saves a write per line. A block can be
    // longer than blockBytes, since a line is not split.
    if (pending_.size() >= blockBytes) {
        stream_.write(pending_);
        pending_.clear();
    }
}

std::optional<std::string> TraceFile::close() {
    // The rest, shorter than a block, is still waiting and must go out before the stream closes.
    if (!pending_.empty()) {
        stream_.write(pending_);
        pending_.clear();
    }
    return stream_.close();
}

namespace {

// Whether the folder is the root of a mount (a bind mount of the same file system included),
// or on another file system than its parent's.
bool isMountPoint(const fs::path& folder, dev_t parentDevice) {
    struct statx status {};
    if (::statx(AT_FDCWD, folder.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &status) != 0) {
        return false;
    }
    // The mask tells whether the kernel reports this attribute at all. If it does not, the device
    // numbers below must do, and they cannot show a bind mount of the same file system.
    if ((status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
        (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) {
        return true;
    }
    return makedev(status.stx_dev_major, status.stx_dev_minor) != parentDevice;
}

} // namespace

std::optional<std::string> findMountInside(const fs::path& folder) {
    struct stat top {};
    struct stat above {};
    // A missing folder, a plain file or a link has no tree to search.
    if (::lstat(folder.c_str(), &top) != 0 || !S_ISDIR(top.st_mode)) {
        return std::nullopt;
    }
    auto absolute = fs::absolute(folder).lexically_normal();
    // With a trailing slash the last part is empty and has to be dropped first: "/a/dev/" becomes
    // "/a/dev", whose parent is "/a".
    const auto parent = (absolute.has_filename() ? absolute : absolute.parent_path()).parent_path();
    if (::stat(parent.c_str(), &above) == 0 && isMountPoint(folder, above.st_dev)) {
        return shown(folder);
    }
    std::error_code error;
    // The iterator does not go through links to folders by default. Comparing with the top
    // folder's device is right at any depth, because the search ends at the first mount it finds.
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->is_symlink(error) || !entry->is_directory(error)) {
            continue;
        }
        if (isMountPoint(entry->path(), top.st_dev)) {
            return shown(entry->path());
        }
    }
    return std::nullopt;
}

std::optional<std::string> saveDeviceRegistry(sim::SimPhone& phone) {
    // The exception becomes a message, so that the caller can still close its trace and report its
    // other faults.
    try {
        phone.saveRegistry();
        return std::nullopt;
    } catch (const sim::DeviceError& error) {
        return std::string("cannot write ") + error.what();
    }
}

} // namespace kavri::app
