// KavriTools.exe, the item's companion program in its smallest form: "SetMode N" stores N as
// "DefaultMode" in the phone settings and sends the refresh message to the item window;
// "Lock" and "Tools" have nothing to open here; every other line is refused (companion/companion_rules.h).
// Every command line is appended to KavriTools.log beside the program.
#include "companion/companion_rules.h"
#include "item/today_contract.h"
#include "services/native.h"
#include "services/win32_files.h"
#include "services/win32_processes.h"

#include <algorithm>
#include <cwctype>
#include <optional>
#include <string>
#include <string_view>
#include <windows.h>

namespace {

using kavri::win32::fromWide;
using kavri::win32::wide;

constexpr UINT refreshTimeoutMilliseconds = 5000;
constexpr int saveAttempts = 20;
constexpr DWORD saveRetryMilliseconds = 50;

bool endsWithProgramName(std::wstring_view word) {
    constexpr std::wstring_view extension = L".exe";
    if (word.size() < extension.size()) {
        return false;
    }
    const std::wstring_view tail = word.substr(word.size() - extension.size());
    for (size_t i = 0; i < extension.size(); ++i) {
        if (std::towlower(tail[i]) != extension[i]) {
            return false;
        }
    }
    return true;
}

// The item passes only the command, as the phone does; started by hand, the line begins with
// the program's own name, which is skipped, and the command may come quoted.
std::u16string commandOf(std::wstring_view line) {
    const size_t start = line.find_first_not_of(L' ');
    line = start == std::wstring_view::npos ? std::wstring_view{} : line.substr(start);
    const bool quoted = !line.empty() && line.front() == L'"';
    const size_t end = quoted ? line.find(L'"', 1) : line.find(L' ');
    const std::wstring_view first =
        end == std::wstring_view::npos ? line : line.substr(quoted ? 1 : 0, end - (quoted ? 1 : 0));
    if (endsWithProgramName(first)) {
        line = end == std::wstring_view::npos ? std::wstring_view{} : line.substr(end + 1);
        const size_t rest = line.find_first_not_of(L' ');
        line = rest == std::wstring_view::npos ? std::wstring_view{} : line.substr(rest);
        // A command given by hand as one argument comes quoted.
        if (line.size() >= 2 && line.front() == L'"' && line.back() == L'"') {
            line = line.substr(1, line.size() - 2);
        }
    }
    return fromWide(line);
}

void appendLog(kavri::FileService& files, const std::u16string& folder,
               std::u16string_view command) {
    const std::wstring path = wide(folder + u"\\KavriTools.log");
    const HANDLE log = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) {
        return;
    }
    const auto line = files.encodeText(std::u16string(command) + u"\r\n");
    DWORD written = 0;
    WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(log);
}

std::optional<std::string> readSettings(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        bytes.append(buffer, read);
    }
    CloseHandle(file);
    return kavri::companion::documentText(bytes);
}

// Written beside the document and moved over it, so that a reader never sees half a document.
void writeSettings(const std::wstring& path, const std::string& text) {
    const std::wstring scratch = path + L".new";
    const HANDLE file = CreateFileW(scratch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    const bool whole =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size();
    CloseHandle(file);
    if (!whole || !MoveFileExW(scratch.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(scratch.c_str());
    }
}

// The item and the options dialog rewrite the same document; a save that lost the race to
// another writer is made again. A missing document is not created.
void storeMode(const std::u16string& folder, int32_t mode) {
    const std::wstring path = wide(folder + std::u16string(kavri::companion::phoneSettingsTail));
    const std::string value = std::to_string(mode);
    for (int attempt = 0; attempt < saveAttempts; ++attempt) {
        const auto text = readSettings(path);
        if (!text || kavri::companion::settingValue(*text, kavri::companion::modeKey) == value) {
            return;
        }
        writeSettings(path, kavri::companion::withSetting(*text, kavri::companion::modeKey, value));
        Sleep(attempt == 0 ? 0 : saveRetryMilliseconds);
    }
}

bool titled(HWND window, std::wstring_view title) {
    wchar_t text[260] = {};
    const int length = GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    return std::wstring_view(text, static_cast<size_t>(std::max(length, 0))) == title;
}

BOOL CALLBACK findItemChild(HWND window, LPARAM found) {
    if (titled(window, wide(kavri::today::itemTitle))) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// The item window is a child of the Today screen, so each top-level window is searched too.
BOOL CALLBACK findItemWindow(HWND window, LPARAM found) {
    if (titled(window, wide(kavri::today::itemTitle))) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    EnumChildWindows(window, findItemChild, found);
    return *reinterpret_cast<HWND*>(found) == nullptr ? TRUE : FALSE;
}

void refreshItem() {
    HWND item = nullptr;
    EnumWindows(findItemWindow, reinterpret_cast<LPARAM>(&item));
    if (item != nullptr) {
        SendMessageTimeoutW(item, kavri::today::RefreshMessage, 0, 0, SMTO_ABORTIFHUNG,
                            refreshTimeoutMilliseconds, nullptr);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    kavri::win32::Win32Files files;
    kavri::win32::Win32Processes processes;
    const std::u16string program = processes.moduleFileName(kavri::InstanceHandle::None);
    const std::u16string folder = program.substr(0, program.rfind(u'\\'));
    const std::u16string command = commandOf(GetCommandLineW());
    appendLog(files, folder, command);
    const kavri::companion::Command parsed =
        kavri::companion::parseCommand(std::u16string_view(command));
    if (parsed.kind == kavri::companion::CommandKind::SetMode) {
        storeMode(folder, parsed.mode);
        refreshItem();
    }
    return 0;
}
