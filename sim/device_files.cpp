/*
 * Answers the device's file calls from a tree of nodes in memory, while the files themselves live
 * in a host folder. Calls that look up a path first take in reported host changes, then find the
 * node. Creating, replacing and removing act on the host first and touch the tree only once that
 * has succeeded. A save goes through createNew, write and close, with the written bytes gathered
 * in open_ until close hands them to the node; replace then moves that node over the old file.
 * Mapped and open files draw their handles from one counter, so the two kinds never share a
 * number.
 */
#include "device_files.h"

#include "device_tree.h"
#include "host_output.h"
#include "support_errors.h"
#include "text_codec.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavri::sim {

namespace fs = std::filesystem;

namespace {

// Resolves links and relative parts of the root; when the host cannot do that, the path is used as
// given.
std::string watchBaseOf(const fs::path& root) {
    std::error_code error;
    const auto canonical = fs::canonical(root, error);
    return (error ? root : canonical).string();
}

} // namespace

// Remembers only the last star and lets it swallow one more character after each mismatch, so no
// recursion is needed. For "*.txt" and "a.b.txt" the star first takes "a", fails at "b" after
// matching the first dot, then grows to "a.b" and the rest fits.
bool wildcardMatches(std::u16string_view pattern, std::u16string_view name) {
    const auto p = foldCase(pattern);
    const auto n = foldCase(name);
    size_t pi = 0;
    size_t ni = 0;
    size_t starAt = std::u16string::npos;
    size_t resumeAt = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == u'?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == u'*') {
            starAt = pi++;
            resumeAt = ni;
        } else if (starAt != std::u16string::npos) {
            // Back to just after the star, with the name resumed one character later than at the
            // last try.
            pi = starAt + 1;
            ni = ++resumeAt;
        } else {
            return false;
        }
    }
    // Stars left over at the end match nothing, so "a*" accepts "a".
    while (pi < p.size() && p[pi] == u'*') {
        ++pi;
    }
    return pi == p.size();
}

DeviceFiles::DeviceFiles(fs::path root)
    : root_(std::move(root)), host_(root_), watchBase_(watchBaseOf(root_)),
      tree_(std::make_unique<Node>()) {
    tree_->folder = true;
    scanFolder(*tree_);
    // The scan gathers what it refuses in refusals_; the first entry becomes the error and no
    // object comes into being.
    if (!refusals_.empty()) {
        throw DeviceError(refusals_.front());
    }
}

DeviceFiles::~DeviceFiles() {
    // Files that were created but never closed still own their descriptors here.
    for (const auto& [handle, open] : open_) {
        ::close(open.descriptor);
    }
}

std::string DeviceFiles::hostText(const std::string& relative) const {
    return (root_ / relative).string();
}

bool DeviceFiles::isLocked(std::u16string_view devicePath) const {
    // The check for an empty set spares folding the path in the usual case of no locks.
    return !locked_.empty() && locked_.contains(foldCase(devicePath));
}

void DeviceFiles::setLocked(std::u16string_view devicePath, bool locked) {
    if (locked) {
        locked_.insert(foldCase(devicePath));
    } else {
        locked_.erase(foldCase(devicePath));
    }
}

FileBytes DeviceFiles::readHost(const Node& file, uintmax_t limit) const {
    // O_NOFOLLOW refuses a link as the last name, and fstat looks at the opened descriptor, so the
    // file that is checked is the one that is read.
    const int descriptor = host_.open(file.relative, O_RDONLY | O_NOFOLLOW);
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        return nullptr;
    }
    auto bytes = std::make_shared<std::vector<uint8_t>>(
        static_cast<size_t>(std::min<uintmax_t>(static_cast<uintmax_t>(status.st_size), limit)));
    size_t filled = 0;
    while (filled < bytes->size()) {
        const ssize_t got = ::read(descriptor, bytes->data() + filled, bytes->size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        filled += static_cast<size_t>(got);
    }
    ::close(descriptor);
    // The file may have shrunk since fstat, so the buffer is cut to the bytes that really arrived.
    bytes->resize(filled);
    return bytes;
}

// A longer file than a document is read afresh up to what a mapping shows of it.
FileBytes DeviceFiles::load(Node& file) {
    if (!file.bytes) {
        auto bytes = readHost(file, maxMappedBytes);
        // Only a file that fits whole is kept on its node; bytes cut at the limit must not pass
        // for its full content later.
        if (bytes && file.size <= maxMappedBytes) {
            file.bytes = bytes;
        }
        return bytes;
    }
    return file.bytes;
}

OpenResult DeviceFiles::openMapped(std::u16string_view path, MappedFile& file) {
    catchUpIfSignalled();
    Node* node = find(path);
    if (node == nullptr || node->folder) {
        return OpenResult::Missing;
    }
    if (isLocked(path)) {
        return OpenResult::Unreadable;
    }
    FileBytes bytes = load(*node);
    if (!bytes) {
        return OpenResult::Unreadable;
    }
    if (bytes->empty()) {
        return OpenResult::Empty;
    }
    const uintptr_t handle = nextHandle_++;
    file.handle = static_cast<FileHandle>(handle);
    file.bytes = *bytes;
    // This share keeps the buffer alive until closeMapped, even if the node gets new content
    // meanwhile.
    mapped_.emplace_back(handle, std::move(bytes));
    return OpenResult::Opened;
}

void DeviceFiles::closeMapped(MappedFile& file) {
    const auto found = std::find_if(mapped_.begin(), mapped_.end(), [&file](const auto& entry) {
        return entry.first == handleValue(file.handle);
    });
    // The order of mapped_ carries no meaning, so the last entry fills the gap instead of shifting
    // the others.
    if (found != mapped_.end()) {
        *found = std::move(mapped_.back());
        mapped_.pop_back();
    }
    file = MappedFile{};
}

// Exclusively and never through a link: a name that is taken fails, whatever it is.
FileHandle DeviceFiles::createNew(std::u16string_view path) {
    catchUpIfSignalled();
    std::u16string_view name;
    Node* folder = parentOf(path, name, false);
    if (folder == nullptr || child(*folder, name) != nullptr || isLocked(path)) {
        return FileHandle::None;
    }
    auto entry = std::make_unique<Node>();
    entry->relative = joinRelative(folder->relative, toUtf8(name));
    entry->name = name;
    const int descriptor =
        host_.open(entry->relative, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, newFileMode);
    if (descriptor < 0) {
        return FileHandle::None;
    }
    entry->version = nextVersion_++;
    adopt(*folder, std::move(entry));
    const uintptr_t handle = nextHandle_++;
    // The path is stored rather than the node, which may be gone from the tree by the time of
    // close.
    open_[handle] = OpenFile{descriptor, std::u16string(path), {}};
    return static_cast<FileHandle>(handle);
}

bool DeviceFiles::write(FileHandle file, std::span<const uint8_t> bytes) {
    const auto found = open_.find(handleValue(file));
    if (found == open_.end() || !writeAll(found->second.descriptor, bytes)) {
        return false;
    }
    // Added only after the host took all the bytes, so close can give the node its content without
    // reading the file back.
    found->second.written.insert(found->second.written.end(), bytes.begin(), bytes.end());
    return true;
}

// The bytes are with the host's kernel once written, so a crash of the simulator loses nothing;
// the host's own power-loss safety is not the phone's to simulate, and would cost a disk flush
// per save.
bool DeviceFiles::flush(FileHandle file) {
    return open_.contains(handleValue(file));
}

bool DeviceFiles::close(FileHandle file) {
    const auto found = open_.find(handleValue(file));
    if (found == open_.end()) {
        return false;
    }
    catchUpIfSignalled();
    const bool closed = ::close(found->second.descriptor) == 0;
    // The path is looked up again because the file may have been removed or replaced since
    // createNew; without a file node there, only the descriptor is closed.
    if (Node* node = find(found->second.path); node != nullptr && !node->folder) {
        // The size has to be taken before the buffer is moved away two lines below.
        node->size = found->second.written.size();
        node->version = nextVersion_++;
        node->bytes = keptInMemory(std::move(found->second.written));
    }
    open_.erase(found);
    return closed;
}

bool DeviceFiles::replace(std::u16string_view from, std::u16string_view to) {
    catchUpIfSignalled();
    Node* source = find(from);
    std::u16string_view name;
    Node* folder = parentOf(to, name, false);
    if (source == nullptr || source->folder || folder == nullptr || isLocked(to)) {
        return false;
    }
    Node* target = child(*folder, name);
    // Names match without regard to case, so moving "\A.txt" to "\a.txt" finds the same node and
    // succeeds with nothing renamed.
    if (target == source) {
        return true;
    }
    if (target != nullptr && target->folder) {
        return false;
    }
    // An existing target keeps its host spelling. Replacing "Doc.txt" through "doc.txt" thus
    // overwrites that file, where a host that tells case apart would otherwise end up with two.
    const std::string relative =
        target != nullptr ? target->relative : joinRelative(folder->relative, toUtf8(name));
    if (!host_.rename(source->relative, relative)) {
        return false;
    }
    expect(*folder, relative);
    // The node leaves its old folder under its old folded name, so this must come before the name
    // changes. The target is dropped before adopt because both have the same folded name.
    auto moved = std::move(source->parent->children.extract(foldCase(source->name)).mapped());
    moved->relative = relative;
    moved->name = target != nullptr ? target->name : std::u16string(name);
    if (target != nullptr) {
        drop(*target);
    }
    adopt(*folder, std::move(moved));
    return true;
}

bool DeviceFiles::flushFolder(std::u16string_view folder) {
    catchUpIfSignalled();
    const Node* node = find(folder);
    return node != nullptr && node->folder;
}

// A plain file only, and none that a save of this device is writing: a folder, or a link or
// special file found in its place on the host, is left where it stands.
bool DeviceFiles::remove(std::u16string_view path) {
    catchUpIfSignalled();
    Node* node = find(path);
    // Compares nodes and not path texts, so a file being written is recognised however its path is
    // spelled.
    const bool writing = std::any_of(open_.begin(), open_.end(), [node, this](const auto& open) {
        return find(open.second.path) == node;
    });
    if (node == nullptr || node->folder || writing || !removeHostFile(node->relative)) {
        return false;
    }
    // Uses the node's own fields, so it has to run before drop.
    expect(*node->parent, node->relative);
    drop(*node);
    return true;
}

bool DeviceFiles::removeHostFile(const std::string& relative) const {
    return host_.entry(relative).kind == HostKind::File && host_.unlink(relative, false);
}

bool DeviceFiles::createFolder(std::u16string_view path) {
    catchUpIfSignalled();
    std::u16string_view name;
    Node* folder = parentOf(path, name, false);
    return folder != nullptr && child(*folder, name) == nullptr &&
           addFolder(*folder, name) != nullptr;
}

void DeviceFiles::findFiles(std::u16string_view wildcard,
                            const std::function<void(std::u16string_view name)>& visit) {
    catchUpIfSignalled();
    const size_t slash = wildcard.rfind(u'\\');
    // "\docs\*.txt" splits into the folder "\docs" and the pattern "*.txt"; without a backslash
    // the folder path is empty and the whole text is the pattern.
    const auto folderPath =
        slash == std::u16string_view::npos ? std::u16string_view{} : wildcard.substr(0, slash);
    const auto pattern = wildcard.substr(slash == std::u16string_view::npos ? 0 : slash + 1);
    const Node* folder = find(folderPath);
    if (folder == nullptr || !folder->folder) {
        return;
    }
    // The names are gathered and sorted first, so visits come in a fixed order. They are views
    // into the nodes, so `visit` must not remove or rename files that are still to come.
    std::vector<std::u16string_view> names;
    for (const auto& [key, entry] : folder->children) {
        if (!entry->folder && wildcardMatches(pattern, entry->name)) {
            names.push_back(entry->name);
        }
    }
    std::sort(names.begin(), names.end());
    for (const auto name : names) {
        visit(name);
    }
}

std::u16string DeviceFiles::decodeText(std::span<const uint8_t> bytes) {
    return fromCodePage(bytes);
}

std::vector<uint8_t> DeviceFiles::encodeText(std::u16string_view text) {
    return toCodePage(text);
}

} // namespace kavri::sim
