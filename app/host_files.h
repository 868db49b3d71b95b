// What a run needs of the host's folders, checked before anything runs, and why a write failed.
#pragma once

#include "scenario.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kavri::app {

// A folder named on the command line: given, and a folder or one that can be made.
std::optional<std::string> checkFolderArgument(const std::filesystem::path& path,
                                               std::string_view option);
// A file to be written: given, not a folder, in a folder that exists or can be made.
std::optional<std::string> checkFileArgument(const std::filesystem::path& path,
                                             std::string_view option);
// A file kavri-sim writes is not one of the device's files.
std::optional<std::string> checkOutsideDevice(const std::filesystem::path& path,
                                              const std::filesystem::path& device,
                                              std::string_view option);
// The device folder's own registry file, when there is one, is a plain file.
std::optional<std::string> checkDeviceFolder(const std::filesystem::path& device);
// Every screenshot of the scenario can be made as a file in the output folder.
std::optional<ScenarioError> checkShotPaths(const Scenario& scenario,
                                            const std::filesystem::path& out);
// A folder, or the nearest one that exists above it, takes a new file now.
std::optional<std::string> checkWritableFolder(const std::filesystem::path& folder,
                                               std::string_view option);
// Why no file can be written in the folder now: a file where a folder must be, or what a probe
// file in its nearest existing folder meets (read-only, full, ...).
std::string whyNotWritable(const std::filesystem::path& folder);
// The system's reason for the last failed call, or "the write failed".
std::string lastFailure();

} // namespace kavri::app
