/*
 * Works on files under one host folder through a descriptor of that folder, so the kernel resolves
 * each path from there and not from the working directory. open() hands a relative path to openat2
 * under the confined rules. entry, rename, unlink and makeFolder open the parent that way and then
 * act on the last name with an *at call that does not follow a link there. Descriptor closes those
 * parents on each way out.
 */
#include "host_folder.h"

#include "support_errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kavri::sim {

namespace {

// Neither a symbolic link, nor "..", nor a mount point is crossed anywhere on the way.
constexpr uint64_t confined = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV;

int openBeneath(int folder, const std::string& relative, int flags, mode_t mode) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    // openat2 refuses a nonzero mode when nothing is to be created, where plain open ignores it.
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    how.resolve = confined;
    // The kernel refuses an empty path, so the folder itself is named ".".
    const std::string path = relative.empty() ? "." : relative;
    return static_cast<int>(::syscall(SYS_openat2, folder, path.c_str(), &how, sizeof how));
}

// Owns one descriptor and closes it once; a negative value, from a failed open, is held but not
// closed.
class Descriptor {
  public:
    explicit Descriptor(int value) : value_(value) {}
    ~Descriptor() {
        if (value_ >= 0) {
            ::close(value_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return value_; }

  private:
    int value_;
};

} // namespace

std::string joinRelative(const std::string& folder, const std::string& name) {
    // No slash is added for the top folder: "/name" would be absolute, which the confined rules
    // refuse.
    return folder.empty() ? name : folder + "/" + name;
}

HostFolder::HostFolder(const std::filesystem::path& root) {
    std::error_code error;
    // An error here is left to the open below, which fails if there is no folder and supplies the
    // reason.
    std::filesystem::create_directories(root, error);
    root_ = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat status {};
    if (root_ < 0 || ::fstat(root_, &status) != 0) {
        throw DeviceError(root.string() +
                          ": cannot open the device folder: " + std::strerror(errno));
    }
    device_ = status.st_dev;
}

HostFolder::~HostFolder() {
    ::close(root_);
}

int HostFolder::open(const std::string& relative, int flags, mode_t mode) const {
    return openBeneath(root_, relative, flags, mode);
}

// Splits at the last slash: "a/b/c" opens "a/b" and gives the name "c", while "c" alone opens the
// root. The caller owns the descriptor.
int HostFolder::openParent(const std::string& relative, std::string& name) const {
    const size_t slash = relative.rfind('/');
    name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    return open(slash == std::string::npos ? std::string() : relative.substr(0, slash),
                O_PATH | O_DIRECTORY);
}

HostEntry HostFolder::entry(const std::string& relative) const {
    std::string name;
    const Descriptor parent(openParent(relative, name));
    struct stat status {};
    // For "" the name is empty too, and AT_EMPTY_PATH makes the call describe the root itself.
    if (parent.get() < 0 ||
        ::fstatat(parent.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW | AT_EMPTY_PATH) != 0) {
        return HostEntry{};
    }
    if (S_ISLNK(status.st_mode)) {
        return HostEntry{HostKind::Refused, 0, "a symbolic link: the device follows no links"};
    }
    // A mount point as the last name passes the confined open of its parent, so its device number
    // has to tell it apart.
    if (status.st_dev != device_) {
        return HostEntry{HostKind::Refused, 0, "another file system: the device leaves no folder"};
    }
    if (S_ISDIR(status.st_mode)) {
        return HostEntry{HostKind::Folder, 0, {}};
    }
    if (S_ISREG(status.st_mode)) {
        return HostEntry{HostKind::File, static_cast<uintmax_t>(status.st_size), {}};
    }
    return HostEntry{HostKind::Refused, 0, "a special file: the device holds only files"};
}

std::optional<std::vector<std::string>> HostFolder::names(const std::string& relative) const {
    const int folder = open(relative, O_RDONLY | O_DIRECTORY);
    // On success the listing owns the descriptor and closedir closes it; only a failed fdopendir
    // leaves it to be closed here.
    DIR* listing = folder < 0 ? nullptr : ::fdopendir(folder);
    if (listing == nullptr) {
        if (folder >= 0) {
            ::close(folder);
        }
        return std::nullopt;
    }
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            found.emplace_back(name);
        }
    }
    ::closedir(listing);
    std::sort(found.begin(), found.end());
    return found;
}

bool HostFolder::rename(const std::string& from, const std::string& to) const {
    std::string fromName;
    std::string toName;
    const Descriptor fromFolder(openParent(from, fromName));
    const Descriptor toFolder(openParent(to, toName));
    return fromFolder.get() >= 0 && toFolder.get() >= 0 &&
           ::renameat(fromFolder.get(), fromName.c_str(), toFolder.get(), toName.c_str()) == 0;
}

bool HostFolder::unlink(const std::string& relative, bool folder) const {
    std::string name;
    const Descriptor parent(openParent(relative, name));
    return parent.get() >= 0 &&
           ::unlinkat(parent.get(), name.c_str(), folder ? AT_REMOVEDIR : 0) == 0;
}

bool HostFolder::makeFolder(const std::string& relative) const {
    std::string name;
    const Descriptor parent(openParent(relative, name));
    return parent.get() >= 0 && ::mkdirat(parent.get(), name.c_str(), 0777) == 0;
}

bool HostFolder::sync(const std::string& relative) const {
    // Flushing needs a readable descriptor, as fsync refuses one opened with O_PATH.
    const Descriptor folder(open(relative, O_RDONLY | O_DIRECTORY));
    return folder.get() >= 0 && ::fsync(folder.get()) == 0;
}

} // namespace kavri::sim
