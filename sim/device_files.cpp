#include "device_files.h"

#include "text_codec.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace kavri::sim {

namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view forbiddenInNames = u"<>:\"/|?*";

bool validComponent(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") {
        return false;
    }
    for (const char16_t unit : name) {
        if (unit < 0x20 || forbiddenInNames.find(unit) != std::u16string_view::npos) {
            return false;
        }
    }
    return true;
}

// The names of a device path; nullopt for a path that could leave the device's folder.
std::optional<std::vector<std::u16string>> componentsOf(std::u16string_view path) {
    std::vector<std::u16string> names;
    size_t start = path.starts_with(u'\\') ? 1 : 0;
    while (start < path.size()) {
        const size_t end = std::min(path.find(u'\\', start), path.size());
        const auto name = path.substr(start, end - start);
        if (!validComponent(name)) {
            return std::nullopt;
        }
        names.emplace_back(name);
        start = end + 1;
    }
    return names;
}

std::optional<fs::path> matchingEntry(const fs::path& folder, std::u16string_view name) {
    std::error_code error;
    const auto exact = folder / toUtf8(name);
    if (fs::exists(exact, error)) {
        return exact;
    }
    const auto folded = foldCase(name);
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (foldCase(fromUtf8(entry.path().filename().string())) == folded) {
            return entry.path();
        }
    }
    return std::nullopt;
}

bool fsyncPath(const fs::path& path, int flags) {
    const int descriptor = ::open(path.c_str(), flags);
    if (descriptor < 0) {
        return false;
    }
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

} // namespace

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
            pi = starAt + 1;
            ni = ++resumeAt;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == u'*') {
        ++pi;
    }
    return pi == p.size();
}

DeviceFiles::DeviceFiles(fs::path root) : root_(std::move(root)) {
    fs::create_directories(root_);
}

std::optional<fs::path> DeviceFiles::resolve(std::u16string_view devicePath,
                                             bool createFolders) const {
    const auto names = componentsOf(devicePath);
    if (!names) {
        return std::nullopt;
    }
    fs::path host = root_;
    for (size_t i = 0; i < names->size(); ++i) {
        const auto& name = (*names)[i];
        if (const auto existing = matchingEntry(host, name)) {
            host = *existing;
            continue;
        }
        host /= toUtf8(name);
        const bool last = i + 1 == names->size();
        if (!last) {
            std::error_code error;
            if (!createFolders || !fs::create_directory(host, error)) {
                return std::nullopt;
            }
        }
    }
    return host;
}

std::optional<fs::path> DeviceFiles::hostPath(std::u16string_view devicePath) const {
    return resolve(devicePath, false);
}

bool DeviceFiles::isLocked(std::u16string_view devicePath) const {
    return locked_.contains(foldCase(devicePath));
}

void DeviceFiles::setLocked(std::u16string_view devicePath, bool locked) {
    if (locked) {
        locked_.insert(foldCase(devicePath));
    } else {
        locked_.erase(foldCase(devicePath));
    }
}

OpenResult DeviceFiles::openMapped(std::u16string_view path, MappedFile& file) {
    const auto host = hostPath(path);
    std::error_code error;
    if (!host || !fs::is_regular_file(*host, error)) {
        return OpenResult::Missing;
    }
    if (isLocked(path)) {
        return OpenResult::Unreadable;
    }
    std::ifstream in(*host, std::ios::binary);
    if (!in) {
        return OpenResult::Unreadable;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        return OpenResult::Empty;
    }
    const uintptr_t handle = nextHandle_++;
    file.handle = static_cast<FileHandle>(handle);
    file.bytes = mapped_[handle] = std::move(bytes);
    return OpenResult::Opened;
}

void DeviceFiles::closeMapped(MappedFile& file) {
    mapped_.erase(handleValue(file.handle));
    file = MappedFile{};
}

FileHandle DeviceFiles::createNew(std::u16string_view path) {
    const auto host = hostPath(path);
    if (!host || isLocked(path)) {
        return FileHandle::None;
    }
    std::FILE* stream = std::fopen(host->c_str(), "wb");
    if (stream == nullptr) {
        return FileHandle::None;
    }
    const uintptr_t handle = nextHandle_++;
    open_[handle] = OpenFile{*host, stream};
    return static_cast<FileHandle>(handle);
}

bool DeviceFiles::write(FileHandle file, std::span<const uint8_t> bytes) {
    const auto found = open_.find(handleValue(file));
    return found != open_.end() &&
           std::fwrite(bytes.data(), 1, bytes.size(), found->second.stream) == bytes.size();
}

bool DeviceFiles::flush(FileHandle file) {
    const auto found = open_.find(handleValue(file));
    return found != open_.end() && std::fflush(found->second.stream) == 0 &&
           ::fsync(::fileno(found->second.stream)) == 0;
}

bool DeviceFiles::close(FileHandle file) {
    const auto found = open_.find(handleValue(file));
    if (found == open_.end()) {
        return false;
    }
    const bool closed = std::fclose(found->second.stream) == 0;
    open_.erase(found);
    return closed;
}

bool DeviceFiles::replace(std::u16string_view from, std::u16string_view to) {
    const auto source = hostPath(from);
    const auto target = hostPath(to);
    if (!source || !target || isLocked(to)) {
        return false;
    }
    std::error_code error;
    fs::rename(*source, *target, error);
    return !error;
}

bool DeviceFiles::flushFolder(std::u16string_view folder) {
    const auto host = hostPath(folder);
    return host && fsyncPath(*host, O_RDONLY | O_DIRECTORY);
}

bool DeviceFiles::remove(std::u16string_view path) {
    const auto host = hostPath(path);
    std::error_code error;
    return host && fs::remove(*host, error);
}

bool DeviceFiles::createFolder(std::u16string_view path) {
    const auto host = hostPath(path);
    std::error_code error;
    return host && fs::create_directory(*host, error);
}

void DeviceFiles::findFiles(std::u16string_view wildcard,
                            const std::function<void(std::u16string_view name)>& visit) {
    const size_t slash = wildcard.rfind(u'\\');
    const auto folder =
        slash == std::u16string_view::npos ? std::u16string_view{} : wildcard.substr(0, slash);
    const auto pattern = wildcard.substr(slash == std::u16string_view::npos ? 0 : slash + 1);
    const auto host = hostPath(folder);
    std::error_code error;
    if (!host || !fs::is_directory(*host, error)) {
        return;
    }
    std::vector<std::u16string> names;
    for (const auto& entry : fs::directory_iterator(*host, error)) {
        const auto name = fromUtf8(entry.path().filename().string());
        if (entry.is_regular_file(error) && wildcardMatches(pattern, name)) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        visit(name);
    }
}

std::u16string DeviceFiles::decodeText(std::span<const uint8_t> bytes) {
    return fromCodePage(bytes);
}

std::vector<uint8_t> DeviceFiles::encodeText(std::u16string_view text) {
    return toCodePage(text);
}

bool DeviceFiles::writeFile(std::u16string_view devicePath, std::span<const uint8_t> bytes) {
    const auto host = resolve(devicePath, true);
    if (!host) {
        return false;
    }
    std::ofstream out(*host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::optional<std::vector<uint8_t>> DeviceFiles::readFile(std::u16string_view devicePath) const {
    const auto host = hostPath(devicePath);
    std::error_code error;
    if (!host || !fs::is_regular_file(*host, error)) {
        return std::nullopt;
    }
    std::ifstream in(*host, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

} // namespace kavri::sim
