// The kernel's change notification for a set of host folders. The kernel signals the thread that
// made the watch (SIGIO) as it queues each event, before the call that caused it returns, so a
// change made by this process is seen at once and one made by another as soon as it happens;
// the events are read only then, and a lookup costs no system call while nothing has changed.
#pragma once

#include <cstdint>
#include <string>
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
    // True once an event may wait to be taken.
    bool signalled() const;
    // Every event queued so far, whether signalled yet or not.
    std::vector<FolderEvent> take();

  private:
    int notify_ = -1;
    uint64_t seen_ = 0;
};

} // namespace kavri::sim
