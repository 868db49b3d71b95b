#include "win32_processes.h"

#include "native.h"

#include <vector>

namespace kavri::win32 {

namespace {

// Room for the longest path the system reports.
constexpr DWORD longestPath = 32768;

} // namespace

// The command line passes as the phone passes it, without the program's name in front; the
// desktop's CreateProcessW may write into it, so it gets a copy of its own.
bool Win32Processes::createProcess(std::u16string_view program, std::u16string_view commandLine,
                                   uint32_t creationFlags) {
    const std::wstring path = wide(program);
    std::wstring arguments = wide(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (CreateProcessW(path.c_str(), arguments.data(), nullptr, nullptr, FALSE, creationFlags,
                       nullptr, nullptr, &startup, &started) == 0) {
        return false;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

std::u16string Win32Processes::moduleFileName(InstanceHandle module) {
    std::vector<wchar_t> path(longestPath);
    const DWORD length = GetModuleFileNameW(toNative<HMODULE>(module), path.data(), longestPath);
    return length == 0 || length >= longestPath ? std::u16string()
                                                : fromWide(std::wstring_view(path.data(), length));
}

} // namespace kavri::win32
