#include "host_files.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>
#include <system_error>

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
    for (fs::path at = path; !at.empty(); at = at.parent_path()) {
        std::error_code error;
        const auto status = fs::status(at, error);
        if (status.type() == fs::file_type::directory) {
            return std::nullopt;
        }
        if (status.type() != fs::file_type::not_found) {
            return error ? error.message()
                         : shown(at) + " is a file, so no folder can be made there";
        }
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
    if (path.empty() || !path.has_filename()) {
        return std::string(option) + " needs a file name, not '" + shown(path) + "'";
    }
    std::error_code error;
    const auto status = fs::status(path, error);
    if (status.type() == fs::file_type::directory) {
        return std::string(option) + " " + shown(path) + ": is a folder, not a file";
    }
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
    const auto file = fs::weakly_canonical(fs::absolute(path, error), error);
    const auto folder = fs::weakly_canonical(fs::absolute(device, error), error);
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
    const auto status = fs::symlink_status(registry, error);
    if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::regular) {
        return std::nullopt;
    }
    return shown(registry) + ": " +
           (error ? error.message() : "is not a plain file; the phone keeps its registry there");
}

std::optional<ScenarioError> checkShotPaths(const Scenario& scenario, const fs::path& out) {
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
            return ScenarioError{scenario.file, command.line,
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
    out.flush();
    const auto reason = out ? std::nullopt : std::optional(lastFailure());
    out.close();
    fs::remove(probe, error);
    return reason;
}

std::string whyNotWritable(const fs::path& folder) {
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
    return errno == 0 ? std::string("the write failed") : std::generic_category().message(errno);
}

} // namespace kavri::app
