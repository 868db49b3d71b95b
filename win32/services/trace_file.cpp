/*
 * Appends trace lines to a file and hands the path and start tick of a trace to code in the same
 * process through the registry. publishTraceRequest stores both under the current user,
 * tracePublishedForThisProcess reads them back, and withdrawTraceRequest deletes the key. A sink
 * drops lines until open succeeds; after that its first failed write is kept and turns the result
 * of every later flush to false.
 */
#include "trace_file.h"

namespace kavri::win32 {

namespace {

constexpr wchar_t fileValue[] = L"TraceFile";
constexpr wchar_t originValue[] = L"TraceOrigin";

// The process id keeps requests apart: process 1234 publishes and reads under a key ending in
// \1234.
std::wstring requestKey() {
    return L"Software\\Kavri\\TodayHost\\" + std::to_wstring(GetCurrentProcessId());
}

} // namespace

TraceFileSink::~TraceFileSink() {
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
    }
}

bool TraceFileSink::open(const std::wstring& path, bool fresh) {
    // Append access without general write access makes the system put each write at the current
    // end of the file, wherever another handle has moved it.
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
    const BOOL done =
        WriteFile(file_, whole.data(), static_cast<DWORD>(whole.size()), &written, nullptr);
    // A short write can succeed without setting an error, so it is recorded as a full disk. Later
    // failures leave the first error standing.
    if ((done == 0 || written != whole.size()) && !writeError_) {
        const DWORD error = GetLastError();
        writeError_ = done == 0 && error != ERROR_SUCCESS ? error : DWORD{ERROR_DISK_FULL};
    }
}

bool TraceFileSink::flush() {
    if (file_ != INVALID_HANDLE_VALUE && FlushFileBuffers(file_) == 0) {
        if (!writeError_) {
            writeError_ = GetLastError();
        }
        return false;
    }
    return !writeError_;
}

bool publishTraceRequest(const TraceRequest& request) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, requestKey().c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // The size counts the terminator: a path of 10 characters is stored as 22 bytes.
    const auto bytes = static_cast<DWORD>((request.path.size() + 1) * sizeof(wchar_t));
    const bool done = RegSetValueExW(key, fileValue, 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(request.path.c_str()),
                                     bytes) == ERROR_SUCCESS &&
                      RegSetValueExW(key, originValue, 0, REG_DWORD,
                                     reinterpret_cast<const BYTE*>(&request.origin),
                                     sizeof request.origin) == ERROR_SUCCESS;
    RegCloseKey(key);
    return done;
}

void withdrawTraceRequest() {
    RegDeleteKeyW(HKEY_CURRENT_USER, requestKey().c_str());
}

std::optional<TraceRequest> tracePublishedForThisProcess() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, requestKey().c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    wchar_t path[MAX_PATH + 1] = {};
    // The last element is withheld from the query and stays zero, so the text ends even if the
    // stored value has no terminator. A value over 520 bytes fails the query and counts as no
    // request.
    DWORD pathBytes = sizeof path - sizeof(wchar_t);
    DWORD type = 0;
    TraceRequest request;
    DWORD originBytes = sizeof request.origin;
    const bool read =
        RegQueryValueExW(key, fileValue, nullptr, &type, reinterpret_cast<BYTE*>(path),
                         &pathBytes) == ERROR_SUCCESS &&
        type == REG_SZ &&
        RegQueryValueExW(key, originValue, nullptr, &type, reinterpret_cast<BYTE*>(&request.origin),
                         &originBytes) == ERROR_SUCCESS &&
        type == REG_DWORD;
    RegCloseKey(key);
    if (!read) {
        return std::nullopt;
    }
    request.path = path;
    return request;
}

// The tick count wraps after 49 days; the unsigned difference stays right across the wrap.
trace::Trace::Clock traceClock(DWORD origin) {
    // With origin 0xFFFFFFF0 and a tick count of 0x10 the difference is 0x20, 32 ms. Widening
    // comes after the subtraction, so the result is not negative.
    return [origin] { return static_cast<int64_t>(static_cast<DWORD>(GetTickCount() - origin)); };
}

} // namespace kavri::win32
