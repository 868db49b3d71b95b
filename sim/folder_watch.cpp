#include "folder_watch.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <unistd.h>

namespace kavri::sim {

namespace {

constexpr uint32_t watchedChanges = IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB |
                                    IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                    IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// Every watch of the process shares the count; a signal makes each look at its own queue.
std::atomic<uint64_t> signalsSeen{0};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the signal handler may only count");

void countSignal(int) {
    signalsSeen.fetch_add(1, std::memory_order_release);
}

} // namespace

FolderWatch::FolderWatch() : notify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    static const bool handled = [] {
        struct sigaction action {};
        action.sa_handler = countSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        return ::sigaction(SIGIO, &action, nullptr) == 0;
    }();
    const f_owner_ex owner{F_OWNER_TID, ::gettid()};
    if (notify_ < 0 || !handled || ::fcntl(notify_, F_SETOWN_EX, &owner) != 0 ||
        ::fcntl(notify_, F_SETFL, ::fcntl(notify_, F_GETFL) | O_ASYNC) != 0) {
        const int error = errno;
        if (notify_ >= 0) {
            ::close(notify_);
        }
        throw std::runtime_error(std::string("cannot watch the device folder: ") +
                                 std::strerror(error));
    }
    seen_ = signalsSeen.load();
}

FolderWatch::~FolderWatch() {
    ::close(notify_);
}

bool FolderWatch::signalled() const {
    return signalsSeen.load(std::memory_order_acquire) != seen_;
}

int FolderWatch::add(const std::string& hostFolder) {
    return ::inotify_add_watch(notify_, hostFolder.c_str(), watchedChanges);
}

void FolderWatch::remove(int watch) {
    ::inotify_rm_watch(notify_, watch);
}

std::vector<FolderEvent> FolderWatch::take() {
    // Taken before the reads, so that an event queued meanwhile signals again.
    seen_ = signalsSeen.load(std::memory_order_acquire);
    std::vector<FolderEvent> events;
    alignas(inotify_event) std::array<char, 16384> buffer;
    for (;;) {
        const ssize_t length = ::read(notify_, buffer.data(), buffer.size());
        if (length <= 0) {
            break;
        }
        for (ssize_t at = 0; at < length;) {
            inotify_event header;
            std::memcpy(&header, buffer.data() + at, sizeof header);
            const char* name = buffer.data() + at + sizeof header;
            events.push_back(FolderEvent{header.wd, header.mask,
                                         header.len > 0 ? std::string(name) : std::string()});
            at += static_cast<ssize_t>(sizeof header + header.len);
        }
    }
    return events;
}

} // namespace kavri::sim
