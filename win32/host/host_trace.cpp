#include "host_trace.h"

namespace kavri::host {

HostTrace::~HostTrace() {
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
    }
}

bool HostTrace::open(const std::wstring& path) {
    file_ = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    start_ = GetTickCount64();
    return file_ != INVALID_HANDLE_VALUE;
}

// Times are real milliseconds since the host started.
void HostTrace::record(const std::string& event, nlohmann::json fields) {
    fields["ev"] = event;
    fields["t"] = GetTickCount64() - start_;
    const std::string line = fields.dump() + "\n";
    ++count_;
    if (file_ == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

} // namespace kavri::host
