// KavriTools.exe, the item's companion program in its smallest form: "SetMode N" stores N as
// "DefaultMode" in the phone settings and sends the refresh message to the item window;
// "Lock" and "Tools" have nothing to open here. Every command line is appended to KavriTools.log
// beside the program.
#include "common/text.h"
#include "config/config_document.h"
#include "config/default_documents.h"
#include "item/today_contract.h"
#include "services/native.h"
#include "services/win32_files.h"
#include "services/win32_processes.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <string_view>
#include <windows.h>

namespace {

using kavri::win32::fromWide;
using kavri::win32::wide;

constexpr std::u16string_view setModeWord = u"SetMode ";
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
// the program's own name, which is skipped.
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

bool storedMode(kavri::FileService& files, const std::u16string& path, std::u16string_view mode) {
    kavri::ConfigDocument phone(files);
    phone.load(path);
    kavri::FixedText<260> value;
    phone.getValue(u"DefaultMode", value, 0);
    return value == mode;
}

// The item and the options dialog rewrite the same document; a save that lost the race to
// another writer is made again.
void storeMode(kavri::FileService& files, const std::u16string& folder, int32_t mode) {
    const std::u16string path = folder + std::u16string(kavri::paths::phoneDocument);
    const std::u16string value = kavri::decimalText(mode);
    for (int attempt = 0; attempt < saveAttempts && !storedMode(files, path, value); ++attempt) {
        kavri::ConfigDocument phone(files);
        phone.load(path);
        phone.setValue(u"DefaultMode", value);
        phone.save();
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
    if (command.starts_with(setModeWord)) {
        const std::u16string_view number = std::u16string_view(command).substr(setModeWord.size());
        if (!number.empty() &&
            number.find_first_not_of(u"0123456789") == std::u16string_view::npos) {
            storeMode(files, folder, kavri::parseDecimal(number));
            refreshItem();
        }
    }
    return 0;
}
