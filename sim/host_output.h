// Files written on the host for the user (screenshots, references, traces, reports): a whole
// file goes through a temporary name beside it and a rename, so that a reader never sees it torn
// and a link planted at its name is replaced, never followed; a stream opens its name without
// following a link. Every failure comes back as the system's reason, and stays in errno.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavri::sim {

// Writes every byte, going on after an interrupted call; false with errno set on a failure.
bool writeAll(int descriptor, std::span<const uint8_t> bytes);

// The reason the write failed, or nothing when PATH now holds exactly BYTES.
std::optional<std::string> writeHostFile(const std::filesystem::path& path,
                                         std::span<const uint8_t> bytes);
std::optional<std::string> writeHostFile(const std::filesystem::path& path, std::string_view text);

// A file written as a run goes, each write handed to the kernel at once: a stopped run keeps
// what it wrote. A link at the name is refused.
class HostStream {
  public:
    HostStream() = default;
    HostStream(const HostStream&) = delete;
    HostStream& operator=(const HostStream&) = delete;
    ~HostStream();

    // The reason the file cannot be opened (made or emptied) for writing.
    std::optional<std::string> open(const std::filesystem::path& path);
    // False once any write has failed; the first failure's reason stays in failure().
    bool write(std::string_view text);
    // Closes the file; the first failure of any write or of the close.
    std::optional<std::string> close();
    const std::optional<std::string>& failure() const { return failure_; }
    bool isOpen() const { return descriptor_ >= 0; }

  private:
    int descriptor_ = -1;
    std::optional<std::string> failure_;
};

} // namespace kavri::sim
