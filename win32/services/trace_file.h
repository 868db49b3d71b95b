// The trace file shared by the host and the library it loads: each line is appended whole, so
// both processes' lines (and both loads') stand in one file in the order they were written.
#pragma once

#include "trace/trace.h"

#include <cstdint>
#include <optional>
#include <string>
#include <windows.h>

namespace kavri::win32 {

class TraceFileSink : public trace::Sink {
  public:
    TraceFileSink() = default;
    ~TraceFileSink() override;
    TraceFileSink(const TraceFileSink&) = delete;
    TraceFileSink& operator=(const TraceFileSink&) = delete;

    // `fresh` starts the file anew; false when it cannot be written.
    bool open(const std::wstring& path, bool fresh);
    void write(std::string_view event, std::string_view line) override;
    // Writes out what the system holds; false when that fails.
    bool flush();
    // The system's error of the first line that was not written whole.
    std::optional<DWORD> writeError() const { return writeError_; }

  private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
    std::optional<DWORD> writeError_;
};

// What the host asks of the library's tracing: the file, and the tick count its times count
// from. The host names it in a registry key of its own process, which the library reads once
// as it loads; the phone's item has no environment to read it from.
struct TraceRequest {
    std::wstring path;
    DWORD origin = 0;
};

bool publishTraceRequest(const TraceRequest& request);
void withdrawTraceRequest();
std::optional<TraceRequest> tracePublishedForThisProcess();

// Real milliseconds since the tick count `origin`.
trace::Trace::Clock traceClock(DWORD origin);

} // namespace kavri::win32
