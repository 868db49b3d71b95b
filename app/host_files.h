// What a run needs of the host's folders, checked before anything runs, and why a write failed.
#pragma once

#include "host_output.h"
#include "scenario.h"
#include "trace/trace.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kavri::sim {
class SimPhone;
}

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
std::optional<scenario::ScenarioError> checkShotPaths(const scenario::Scenario& scenario,
                                                      const std::filesystem::path& out);
// A folder, or the nearest one that exists above it, takes a new file now.
std::optional<std::string> checkWritableFolder(const std::filesystem::path& folder,
                                               std::string_view option);
// Why no file can be written in the folder now: a file where a folder must be, or what a probe
// file in its nearest existing folder meets (read-only, full, ...).
std::string whyNotWritable(const std::filesystem::path& folder);
// The registry file the phone keeps in its folder, written at the end of a run or session: why
// it could not be written.
std::optional<std::string> saveDeviceRegistry(sim::SimPhone& phone);
// The system's reason for the last failed call, or "the write failed".
std::string lastFailure();

// The bytes of a plain file of at most `maxBytes`; the reason otherwise. A device, a FIFO or a
// folder is never read, nor opened for longer than it takes to see what it is.
std::optional<std::string> readPlainFile(const std::filesystem::path& path, uintmax_t maxBytes,
                                         std::string& bytes);

// A link at the name is refused: kavri-sim writes no file through a link.
std::optional<std::string> checkNotLink(const std::filesystem::path& path, std::string_view option);

// The trace written to a host file as the run goes, in blocks of many lines (a paint's line is
// long); a link at the name is refused. The first failure stays in failure().
class TraceFile : public trace::Sink {
  public:
    std::optional<std::string> open(const std::filesystem::path& path);
    void write(std::string_view event, std::string_view line) override;
    // Writes what is held and closes the file; the first failure of any write.
    std::optional<std::string> close();

  private:
    static constexpr size_t blockBytes = size_t{64} << 10;

    sim::HostStream stream_;
    std::string pending_;
};

// Every folder inside the device folder is on the device folder's own file system: a mount point
// inside names it. Replacing the folder would empty what is mounted there.
std::optional<std::string> findMountInside(const std::filesystem::path& folder);

} // namespace kavri::app
