/*
 * Writes host events as JSON lines stamped with milliseconds since the trace was opened, and
 * passes that starting tick on through the environment.
 */
#include "host_trace.h"

#include "services/trace_file.h"

#include <string>

namespace kavri::host {

HostTrace::~HostTrace() {
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
    }
}

bool HostTrace::open(const std::wstring& path) {
    // Append access puts each write at the current end of the file, and shared writing lets a
    // second writer hold it open.
    file_ = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    start_ = GetTickCount64();
    // The library's lines count their time from the same tick.
    SetEnvironmentVariableW(win32::traceOriginVariable, std::to_wstring(start_).c_str());
    return file_ != INVALID_HANDLE_VALUE;
}

// Times are real milliseconds since the host started.
void HostTrace::record(const std::string& event, nlohmann::json fields) {
    fields["ev"] = event;
    fields["by"] = "host";
    fields["t"] = GetTickCount64() - start_;
    const std::string line = fields.dump() + "\n";
    // Counted before the file check, so events count even without a file.
    ++count_;
    if (file_ == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

} // namespace kavri::host
