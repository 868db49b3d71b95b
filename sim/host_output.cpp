/*
 * Writes bytes to host files and reports failures as text, in two ways. writeHostFile builds the
 * whole file under a temporary name and renames it into place, while HostStream keeps one
 * descriptor open and remembers its first failure until the next open(). Both go through writeAll,
 * and errno is set to 0 beforehand so that reason() can tell a failure that came without a system
 * error.
 */
#include "host_output.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kavri::sim {
namespace {

// The reason of a failure; errno keeps the error for callers that read it.
std::string reason(int error) {
    errno = error;
    return error == 0 ? std::string("the write failed") : std::generic_category().message(error);
}

std::span<const uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

} // namespace

bool writeAll(int descriptor, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        // The kernel may take only a part: of 10 bytes with 4 written, the loop goes on with the
        // other 6.
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
    return true;
}

std::optional<std::string> writeHostFile(const std::filesystem::path& path,
                                         std::span<const uint8_t> bytes) {
    auto temporary = path;
    // Beside the target, because a rename cannot cross file systems: "report.txt" is built as
    // "~report.txt.tmp".
    temporary.replace_filename("~" + path.filename().string() + ".tmp");
    // A leftover of a stopped write is ours to replace; a link or anything else is not.
    struct stat leftover {};
    if (::lstat(temporary.c_str(), &leftover) == 0 && S_ISREG(leftover.st_mode)) {
        ::unlink(temporary.c_str());
    }
    errno = 0;
    const int descriptor =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        return reason(errno);
    }
    errno = 0;
    const bool written = writeAll(descriptor, bytes);
    // Saved at once, since close and unlink may overwrite errno.
    const int writeError = errno;
    const bool closed = ::close(descriptor) == 0;
    const int closeError = errno;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        return reason(written ? closeError : writeError);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        return reason(renameError);
    }
    return std::nullopt;
}

std::optional<std::string> writeHostFile(const std::filesystem::path& path, std::string_view text) {
    return writeHostFile(path, bytesOf(text));
}

HostStream::~HostStream() {
    close();
}

std::optional<std::string> HostStream::open(const std::filesystem::path& path) {
    close();
    failure_.reset();
    errno = 0;
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor_ < 0) {
        failure_ = reason(errno);
    }
    return failure_;
}

bool HostStream::write(std::string_view text) {
    // After a failure nothing more is written, so no later text lands behind a gap.
    if (failure_) {
        return false;
    }
    errno = 0;
    if (descriptor_ < 0 || !writeAll(descriptor_, bytesOf(text))) {
        failure_ = reason(errno);
        return false;
    }
    return true;
}

std::optional<std::string> HostStream::close() {
    if (descriptor_ >= 0) {
        errno = 0;
        if (::close(descriptor_) != 0 && !failure_) {
            failure_ = reason(errno);
        }
        // Forgotten even when the close failed: the kernel has released the number, and a second
        // close could hit another file.
        descriptor_ = -1;
    }
    return failure_;
}

} // namespace kavri::sim
