// The kernel's change notification for a set of host folders. A helper thread only waits for the
// first event and raises a flag; the owner reads the events on its own thread when it sees the
// flag, so a lookup costs no system call while nothing has changed.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace kavri::sim {

struct FolderEvent {
    int watch = -1;
    uint32_t mask = 0;
    std::string name; // empty for an event of the watched folder itself
};

class FolderWatch {
  public:
    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // The watch of one folder, never through a symbolic link; -1 when it cannot be watched.
    int add(const std::string& hostFolder);
    void remove(int watch);
    // True once an event waits to be taken.
    bool signalled() const { return pending_.load(std::memory_order_acquire); }
    // Every event queued so far, whether signalled yet or not.
    std::vector<FolderEvent> take();

  private:
    void waitForEvents();

    int notify_ = -1;
    int stop_ = -1;
    std::atomic<bool> pending_{false};
    std::atomic<bool> stopping_{false};
    std::thread waiter_;
};

} // namespace kavri::sim
