/*
 * Turns the kernel's folder notifications into a flag and a list of events. A helper thread polls
 * the notification queue and a stop descriptor; on an event it raises pending_ and sleeps until
 * take(), called by the owner, has emptied the queue and cleared the flag. The destructor wakes
 * the helper from either wait and joins it.
 */
#include "folder_watch.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace kavri::sim {

namespace {

constexpr uint32_t watchedChanges = IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB |
                                    IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                    IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

} // namespace

FolderWatch::FolderWatch()
    : notify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), stop_(::eventfd(0, EFD_CLOEXEC)) {
    if (notify_ < 0 || stop_ < 0) {
        throw std::runtime_error(std::string("cannot watch the device folder: ") +
                                 std::strerror(errno));
    }
    waiter_ = std::thread([this] { waitForEvents(); });
}

FolderWatch::~FolderWatch() {
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(stop_, &one, sizeof one);
    // stopping_ is set before pending_ is cleared: a helper that raises the flag after the
    // clearing then sees stopping_ and leaves instead of sleeping for good.
    stopping_.store(true);
    pending_.store(false);
    pending_.notify_all();
    waiter_.join();
    ::close(stop_);
    ::close(notify_);
}

void FolderWatch::waitForEvents() {
    std::array<pollfd, 2> waits{pollfd{notify_, POLLIN, 0}, pollfd{stop_, POLLIN, 0}};
    for (;;) {
        if (::poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR) {
            return;
        }
        if ((waits[1].revents & POLLIN) != 0) {
            return;
        }
        if ((waits[0].revents & POLLIN) != 0) {
            pending_.store(true);
            if (stopping_.load()) {
                return;
            }
            // Until the owner has read the queue; it stays readable until then.
            pending_.wait(true);
        }
    }
}

int FolderWatch::add(const std::string& hostFolder) {
    return ::inotify_add_watch(notify_, hostFolder.c_str(), watchedChanges);
}

void FolderWatch::remove(int watch) {
    ::inotify_rm_watch(notify_, watch);
}

std::vector<FolderEvent> FolderWatch::take() {
    std::vector<FolderEvent> events;
    alignas(inotify_event) std::array<char, 16384> buffer;
    for (;;) {
        const ssize_t length = ::read(notify_, buffer.data(), buffer.size());
        // The descriptor does not block, so an empty queue ends the loop with an error result.
        if (length <= 0) {
            break;
        }
        for (ssize_t at = 0; at < length;) {
            inotify_event header;
            std::memcpy(&header, buffer.data() + at, sizeof header);
            const char* name = buffer.data() + at + sizeof header;
            events.push_back(FolderEvent{header.wd, header.mask,
                                         header.len > 0 ? std::string(name) : std::string()});
            // len counts the padding after the name: "a.txt" padded to 16 bytes moves on by 32.
            at += static_cast<ssize_t>(sizeof header + header.len);
        }
    }
    // Cleared after the reading: an event that slips in between stays queued, and the woken
    // helper's next poll raises the flag again.
    pending_.store(false, std::memory_order_release);
    pending_.notify_all();
    return events;
}

} // namespace kavri::sim
