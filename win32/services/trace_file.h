// The trace file shared by the host and the library it loads: each line is appended whole, so
// both processes' lines (and both loads') stand in one file in the order they were written.
#pragma once

#include "trace/trace.h"

#include <cstdint>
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

  private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

// The host names the trace file to the library by this variable, and the tick count its times
// count from by the second.
constexpr wchar_t traceVariable[] = L"KAVRI_TRACE";
constexpr wchar_t traceOriginVariable[] = L"KAVRI_TRACE_ORIGIN";

// Real milliseconds since the tick count the host named (since now when it named none).
trace::Trace::Clock traceClock();

} // namespace kavri::win32
