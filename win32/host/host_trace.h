// The host's side of the trace: JSON lines in the simulated phone's form, appended at once to
// the file that the library's own tracing writes too, so that one file holds both in order.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <windows.h>

namespace kavri::host {

class HostTrace {
  public:
    HostTrace() = default;
    ~HostTrace();
    HostTrace(const HostTrace&) = delete;
    HostTrace& operator=(const HostTrace&) = delete;

    // Starts the file afresh; false when it cannot be written.
    bool open(const std::wstring& path);
    void record(const std::string& event, nlohmann::json fields = nlohmann::json::object());
    size_t count() const { return count_; }

  private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
    ULONGLONG start_ = 0;
    size_t count_ = 0;
};

} // namespace kavri::host
