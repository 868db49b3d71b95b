// The device's tree of names in memory and how it follows the host folder.
#include "device_tree.h"

#include "device_files.h"
#include "support_errors.h"
#include "text_codec.h"

#include <algorithm>
#include <cstring>
#include <sys/inotify.h>

namespace kavri::sim {

namespace {

// The paths a paint asks for share their folders and differ near the end: compared as bytes in
// wide steps, not unit by unit.
bool samePath(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

bool forbiddenInNames(char16_t unit) {
    switch (unit) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'/':
    case u'\\':
    case u'|':
    case u'?':
    case u'*':
        return true;
    default:
        // Control characters are refused as well as the listed signs.
        return unit < 0x20;
    }
}

} // namespace

bool validComponent(std::u16string_view name) {
    return !name.empty() && name != u"." && name != u".." &&
           std::none_of(name.begin(), name.end(), forbiddenInNames);
}

// One leading backslash is skipped and one at the end does no harm, so "\A\B\" gives A and B.
// "\A\\B" fails on its empty middle name. Both "" and "\" give no names, which means the root. The
// names are views into path and last only as long as it does.
bool splitDevicePath(std::u16string_view path, std::vector<std::u16string_view>& names) {
    names.clear();
    size_t start = path.starts_with(u'\\') ? 1 : 0;
    while (start < path.size()) {
        // Without a further backslash, find gives npos and min turns that into the end of the
        // path.
        const size_t end = std::min(path.find(u'\\', start), path.size());
        const auto name = path.substr(start, end - start);
        if (!validComponent(name)) {
            return false;
        }
        names.push_back(name);
        start = end + 1;
    }
    return true;
}

DeviceFiles::Node* DeviceFiles::child(Node& folder, std::u16string_view name) {
    // The folded name goes into a shared member buffer, which the next call overwrites.
    foldCaseInto(name, folded_);
    const auto found = folder.children.find(folded_);
    return found == folder.children.end() ? nullptr : found->second.get();
}

DeviceFiles::Node& DeviceFiles::adopt(Node& folder, std::unique_ptr<Node> entry) {
    forgetLookups();
    entry->parent = &folder;
    // Of two host names that differ only in case, the phone sees the first.
    return *folder.children.try_emplace(foldCase(entry->name), std::move(entry)).first->second;
}

DeviceFiles::Node* DeviceFiles::addFolder(Node& parent, std::u16string_view name) {
    const std::string relative = joinRelative(parent.relative, toUtf8(name));
    if (!host_.makeFolder(relative)) {
        return nullptr;
    }
    // The folder is already being added here, so the host's event for it need not be read again.
    expect(parent, relative);
    auto entry = std::make_unique<Node>();
    entry->relative = relative;
    entry->name = name;
    entry->folder = true;
    Node& added = adopt(parent, std::move(entry));
    // Starts the watch on the new folder and picks up whatever the host has put in it meanwhile.
    scanFolder(added);
    return &added;
}

void DeviceFiles::scanFolder(Node& folder) {
    // The watch comes before the listing: an entry made in between shows up in the list, as an
    // event, or both. The other way round it could be missed.
    folder.watch = watch_.add(watchBase_ + "/" + folder.relative);
    if (folder.watch >= 0) {
        watched_[folder.watch] = &folder;
    }
    // A folder that cannot be listed counts as empty.
    for (const auto& name : host_.names(folder.relative).value_or(std::vector<std::string>{})) {
        refreshEntry(folder, name);
    }
}

// Brings one name in line with the host's present state, whatever event led here. It serves both
// the first scan and later changes, and calls scanFolder for a new folder, so a whole subtree is
// read by the two calling each other.
void DeviceFiles::refreshEntry(Node& folder, const std::string& hostName) {
    const std::u16string name = fromUtf8(hostName);
    if (!validComponent(name) || toUtf8(name) != hostName) {
        return; // a host name that no device path can reach
    }
    const std::string relative = joinRelative(folder.relative, hostName);
    const HostEntry found = host_.entry(relative);
    Node* held = child(folder, name);
    if (held != nullptr && held->relative != relative) {
        if (found.kind == HostKind::Refused) {
            refusals_.push_back(hostText(relative) + ": " + found.refusal);
        }
        return; // the twin that differs in case stays what the phone sees
    }
    // A changed file keeps its node, so cached lookups stay valid. The new version and the dropped
    // bytes are what make readers notice.
    if (held != nullptr && found.kind == HostKind::File && !held->folder) {
        held->size = found.size;
        held->version = nextVersion_++;
        held->bytes.reset();
        return;
    }
    if (held != nullptr && found.kind == HostKind::Folder && held->folder) {
        return; // its own watch reports what changes inside
    }
    // What remains is an entry that is gone, refused, or has turned from file to folder or back.
    // After drop, held no longer points to a live node and serves below only as a sign that there
    // was one.
    if (held != nullptr) {
        drop(*held);
    }
    switch (found.kind) {
    case HostKind::Missing:
        // With the visible name gone, a twin hidden until now may take its place: if "Notes.txt"
        // is deleted and "NOTES.TXT" remains, the phone now sees the latter.
        if (held != nullptr) {
            for (const auto& other :
                 host_.names(folder.relative).value_or(std::vector<std::string>{})) {
                if (other != hostName && foldCase(fromUtf8(other)) == foldCase(name)) {
                    refreshEntry(folder, other);
                    break;
                }
            }
        }
        return;
    case HostKind::Refused:
        refusals_.push_back(hostText(relative) + ": " + found.refusal);
        return;
    case HostKind::Folder: {
        auto entry = std::make_unique<Node>();
        entry->relative = relative;
        entry->name = name;
        entry->folder = true;
        // Adopted before the scan, because the scan stores the node's address in watched_ and must
        // store that of the node in the tree.
        scanFolder(adopt(folder, std::move(entry)));
        return;
    }
    case HostKind::File: {
        auto entry = std::make_unique<Node>();
        entry->relative = relative;
        entry->name = name;
        entry->size = found.size;
        entry->version = nextVersion_++;
        adopt(folder, std::move(entry));
        return;
    }
    }
}

// Ends the watches of a whole subtree without freeing its nodes. It must run before they are
// freed, since watched_ holds plain pointers to them.
void DeviceFiles::forget(Node& node) {
    for (auto& [key, entry] : node.children) {
        forget(*entry);
    }
    if (node.watch >= 0) {
        watch_.remove(node.watch);
        watched_.erase(node.watch);
        node.watch = -1;
    }
}

void DeviceFiles::drop(Node& node) {
    forgetLookups();
    forget(node);
    node.parent->children.erase(foldCase(node.name));
}

// Notes the coming event under the folder's watch and the last part of the path, "a.txt" for
// "Docs/a.txt". A folder without a watch sends no events, so nothing is noted that would never be
// used up.
void DeviceFiles::expect(const Node& folder, const std::string& hostName) {
    if (folder.watch >= 0) {
        expected_.emplace(folder.watch, hostName.substr(hostName.rfind('/') + 1));
    }
}

bool DeviceFiles::expected(int watch, const std::string& hostName) {
    const auto found = expected_.find({watch, hostName});
    if (found == expected_.end()) {
        return false;
    }
    // Each note answers for one event; a further one for the same name counts as a change by the
    // host.
    expected_.erase(found);
    return true;
}

void DeviceFiles::rescan() {
    forgetLookups();
    forget(*tree_);
    tree_->children.clear();
    expected_.clear();
    scanFolder(*tree_);
}

// The device's own changes are known already: each leaves one expected event, and every other
// event reads the entry's state afresh.
void DeviceFiles::catchUp() {
    const auto events = watch_.take();
    const FolderEvent* previous = nullptr;
    for (const auto& event : events) {
        // An overflow means events were lost, so single entries can no longer be trusted. The full
        // scan also covers the rest of this batch.
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
            rescan();
            break;
        }
        const auto folder = watched_.find(event.watch);
        // expected stands last because it uses up its note, which must not happen for an event
        // that is skipped anyway.
        if (event.name.empty() || folder == watched_.end() || expected(event.watch, event.name)) {
            continue;
        }
        // Several events in a row for one entry, such as its creation and then a write, need only
        // one look, since the entry's present state is read and not the event.
        const bool repeated =
            previous != nullptr && previous->watch == event.watch && previous->name == event.name;
        if (!repeated) {
            refreshEntry(*folder->second, event.name);
        }
        previous = &event;
    }
    // Refusals are gathered so that the tree is fully up to date before the throw. The list is
    // emptied first, or the next call would report them again.
    if (!refusals_.empty()) {
        std::string message = refusals_.front();
        for (size_t i = 1; i < refusals_.size(); ++i) {
            message += "\n" + refusals_[i];
        }
        refusals_.clear();
        throw DeviceError(message);
    }
}

void DeviceFiles::noticeHostChanges() {
    catchUp();
}

// May free nodes, so it has to come before a caller takes a Node pointer, not after.
void DeviceFiles::catchUpIfSignalled() {
    if (watch_.signalled()) {
        catchUp();
    }
}

void DeviceFiles::forgetLookups() {
    lookups_.clear();
    for (RecentLookup& recent : recentLookups_) {
        recent.known = false;
    }
}

DeviceFiles::Node* DeviceFiles::remember(std::u16string_view devicePath, Node* node) {
    RecentLookup& recent = recentLookups_[nextRecent_];
    nextRecent_ = (nextRecent_ + 1) % recentLookups_.size();
    recent.known = true;
    recent.path.assign(devicePath);
    recent.node = node;
    return node;
}

DeviceFiles::Node* DeviceFiles::find(std::u16string_view devicePath) {
    for (const RecentLookup& recent : recentLookups_) {
        if (recent.known && samePath(recent.path, devicePath)) {
            return recent.node;
        }
    }
    if (const auto known = lookups_.find(devicePath); known != lookups_.end()) {
        return remember(devicePath, known->second);
    }
    Node* node = splitDevicePath(devicePath, parts_) ? tree_.get() : nullptr;
    for (size_t i = 0; node != nullptr && i < parts_.size(); ++i) {
        node = node->folder ? child(*node, parts_[i]) : nullptr;
    }
    if (lookups_.size() >= maxKnownLookups) {
        lookups_.clear();
    }
    lookups_.emplace(devicePath, node);
    return remember(devicePath, node);
}

// Finds the folder that holds the last name, whether or not that name exists. The root gives null,
// having no name of its own. name is a view into devicePath, and may be set even when the result
// is null.
DeviceFiles::Node* DeviceFiles::parentOf(std::u16string_view devicePath, std::u16string_view& name,
                                         bool create) {
    if (!splitDevicePath(devicePath, parts_) || parts_.empty()) {
        return nullptr;
    }
    name = parts_.back();
    Node* node = tree_.get();
    for (size_t i = 0; i + 1 < parts_.size(); ++i) {
        const auto folderName = parts_[i];
        Node* next = child(*node, folderName);
        // With only "\A" present, "\A\B\c.txt" creates B here. Folders made before a later step
        // fails stay.
        if (next == nullptr && create) {
            next = addFolder(*node, folderName);
        }
        if (next == nullptr || !next->folder) {
            return nullptr;
        }
        node = next;
    }
    return node;
}

// Null means too long to keep, not a failure; contents then reads the host file.
FileBytes keptInMemory(std::vector<uint8_t> bytes) {
    return bytes.size() <= maxMappedBytes
               ? std::make_shared<const std::vector<uint8_t>>(std::move(bytes))
               : nullptr;
}

} // namespace kavri::sim
