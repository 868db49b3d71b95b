#include "trace_file.h"

namespace kavri::win32 {

TraceFileSink::~TraceFileSink() {
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
    }
}

bool TraceFileSink::open(const std::wstring& path, bool fresh) {
    file_ = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        fresh ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file_ != INVALID_HANDLE_VALUE;
}

// One write a line, its line end included, so that lines of two writers never interleave.
void TraceFileSink::write(std::string_view, std::string_view line) {
    if (file_ == INVALID_HANDLE_VALUE) {
        return;
    }
    std::string whole(line);
    whole += '\n';
    DWORD written = 0;
    WriteFile(file_, whole.data(), static_cast<DWORD>(whole.size()), &written, nullptr);
}

trace::Trace::Clock traceClock() {
    wchar_t text[32] = {};
    const DWORD length = GetEnvironmentVariableW(traceOriginVariable, text, 32);
    const ULONGLONG origin =
        length > 0 && length < 32 ? wcstoull(text, nullptr, 10) : GetTickCount64();
    return [origin] { return static_cast<int64_t>(GetTickCount64() - origin); };
}

} // namespace kavri::win32
