#include "win32_files.h"

#include "native.h"
#include "phone/phone_api.h"

#include <algorithm>
#include <climits>

namespace kavri::win32 {

namespace {

constexpr UINT documentCodePage = 1252;

// Names added, removed or renamed: what a listing or a missing document depends on.
constexpr DWORD watchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;

// Only a missing file or folder counts as Missing; a denied access or a sharing conflict is
// Unreadable.
OpenResult failedOpen(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? OpenResult::Missing
                                                                          : OpenResult::Unreadable;
}

// The folder part of a path or wildcard; empty when it names none.
std::wstring folderOf(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring{} : path.substr(0, slash);
}

std::vector<std::u16string> listedFiles(const std::wstring& pattern) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.push_back(fromWide(found.cFileName));
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    return names;
}

} // namespace

Win32Files::~Win32Files() {
    for (const auto& [folder, watch] : watches_) {
        FindCloseChangeNotification(watch.change);
    }
}

// A watch that fired is closed, not armed again: a folder deleted meanwhile goes once no handle
// holds it, and a new folder of that name gets a watch of its own.
std::optional<uint64_t> Win32Files::watchFolder(const std::wstring& folder) {
    if (folder.empty()) {
        return std::nullopt;
    }
    const auto found = watches_.find(folder);
    if (found != watches_.end()) {
        if (WaitForSingleObject(found->second.change, 0) == WAIT_TIMEOUT) {
            return found->second.arming;
        }
        FindCloseChangeNotification(found->second.change);
        watches_.erase(found);
    }
    const HANDLE change = FindFirstChangeNotificationW(folder.c_str(), FALSE, watchedChanges);
    if (change == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const uint64_t arming = ++armings_;
    watches_.emplace(folder, FolderWatch{change, arming});
    return arming;
}

// Shared for deleting as well, so that another program's replacing save can go through while
// a document holds the file, its mapping and its view, from here until closeMapped.
OpenResult Win32Files::mapDocument(const std::wstring& path, MappedFile& file, DWORD& openError) {
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    openError = handle == INVALID_HANDLE_VALUE ? GetLastError() : DWORD{ERROR_SUCCESS};
    if (handle == INVALID_HANDLE_VALUE) {
        return failedOpen(openError);
    }
    DWORD high = 0;
    const DWORD low = GetFileSize(handle, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        CloseHandle(handle);
        return OpenResult::Unreadable;
    }
    if (low == 0 && high == 0) {
        CloseHandle(handle);
        return OpenResult::Empty;
    }
    // A longer file is mapped only as far as a document can reach.
    const size_t shown = high != 0 ? maxMappedBytes : std::min<size_t>(low, maxMappedBytes);
    const HANDLE mapping = CreateFileMappingW(handle, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    const void* view =
        mapping == nullptr ? nullptr : MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, shown);
    if (view == nullptr) {
        if (mapping != nullptr) {
            CloseHandle(mapping);
        }
        CloseHandle(handle);
        return OpenResult::Unreadable;
    }
    mappings_[handle] = mapping;
    file.handle = toHandle<FileHandle>(handle);
    file.bytes = {static_cast<const uint8_t*>(view), shown};
    return OpenResult::Opened;
}

// A document found missing stays missing while its folder's watch vouches that no name came
// into the folder since; a miss the watch does not vouch for yet is read again after arming it.
OpenResult Win32Files::openMapped(std::u16string_view path, MappedFile& file) {
    const std::wstring native = wide(path);
    const std::wstring folder = folderOf(native);
    const auto known = missing_.find(native);
    if (known != missing_.end() && watchFolder(folder) == known->second) {
        return OpenResult::Missing;
    }
    DWORD openError = ERROR_SUCCESS;
    OpenResult result = mapDocument(native, file, openError);
    const auto arming = openError == ERROR_FILE_NOT_FOUND ? watchFolder(folder) : std::nullopt;
    if (arming) {
        result = mapDocument(native, file, openError);
    }
    if (arming && openError == ERROR_FILE_NOT_FOUND) {
        missing_.insert_or_assign(native, *arming);
    } else {
        missing_.erase(native);
    }
    return result;
}

void Win32Files::closeMapped(MappedFile& file) {
    const auto handle = toNative<HANDLE>(file.handle);
    const auto found = mappings_.find(handle);
    // An unopened or already closed file is ignored; the reset at the end makes a second call
    // harmless.
    if (file.handle == FileHandle::None || found == mappings_.end()) {
        return;
    }
    UnmapViewOfFile(file.bytes.data());
    CloseHandle(found->second);
    CloseHandle(handle);
    mappings_.erase(found);
    file = MappedFile{};
}

// Exclusively: a name that is taken, by a file or a link planted there, fails the save.
FileHandle Win32Files::createNew(std::u16string_view path) {
    const std::wstring native = wide(path);
    // Share mode 0 keeps other opens out while the handle lives, so the file must be closed before
    // replace can move it.
    const HANDLE handle = CreateFileW(native.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle == INVALID_HANDLE_VALUE ? FileHandle::None : toHandle<FileHandle>(handle);
}

bool Win32Files::write(FileHandle file, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit count. A span of 3 GiB goes out as 2147483647 bytes and then
        // 1073741825, if each write is complete; a partial write just moves the start on.
        const auto chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), INT_MAX));
        DWORD written = 0;
        // Success with nothing written counts as failure, or the loop would never end. An empty
        // span succeeds without a call.
        if (WriteFile(toNative<HANDLE>(file), bytes.data(), chunk, &written, nullptr) == 0 ||
            written == 0) {
            return false;
        }
        bytes = bytes.subspan(written);
    }
    return true;
}

bool Win32Files::flush(FileHandle file) {
    return FlushFileBuffers(toNative<HANDLE>(file)) != 0;
}

bool Win32Files::close(FileHandle file) {
    return CloseHandle(toNative<HANDLE>(file)) != 0;
}

// The phone's replace is DeleteAndRenameFile, which leaves both files as they were when it
// fails; a document that does not exist yet takes the new one by a plain rename. Neither step
// ever leaves the name without a whole document, so a cut save keeps the old one.
bool Win32Files::replace(std::u16string_view from, std::u16string_view to) {
    const std::wstring source = wide(from);
    const std::wstring target = wide(to);
    if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return MoveFileW(source.c_str(), target.c_str()) != 0;
    }
    return DeleteAndRenameFile(target.c_str(), source.c_str()) != 0;
}

// A folder cannot be flushed on its own here; the replace writes through.
bool Win32Files::flushFolder(std::u16string_view) {
    return true;
}

// A plain file only: a folder or a link (a reparse point) planted in its place stays.
bool Win32Files::remove(std::u16string_view path) {
    const std::wstring native = wide(path);
    const DWORD attributes = GetFileAttributesW(native.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
           DeleteFileW(native.c_str()) != 0;
}

// False also when the folder already exists, or when its parent does not.
bool Win32Files::createFolder(std::u16string_view path) {
    const std::wstring native = wide(path);
    return CreateDirectoryW(native.c_str(), nullptr) != 0;
}

// A wildcard's files are listed again only when its folder's watch no longer vouches for the
// last listing; a folder that cannot be watched is listed every time.
void Win32Files::findFiles(std::u16string_view wildcard,
                           const std::function<void(std::u16string_view name)>& visit) {
    const std::wstring pattern = wide(wildcard);
    const auto arming = watchFolder(folderOf(pattern));
    std::vector<std::u16string> names;
    if (!arming) {
        listings_.erase(pattern);
        names = listedFiles(pattern);
    } else {
        Listing& listing = listings_[pattern];
        if (listing.arming != *arming) {
            listing = Listing{*arming, listedFiles(pattern)};
        }
        // A copy, since a visit may list again.
        names = listing.names;
    }
    for (const auto& name : names) {
        visit(name);
    }
}

std::u16string Win32Files::decodeText(std::span<const uint8_t> bytes) {
    // The API takes int lengths and treats zero as an error, so both ends are handled here with an
    // empty result.
    if (bytes.empty() || bytes.size() > INT_MAX) {
        return {};
    }
    const auto source = reinterpret_cast<const char*>(bytes.data());
    const auto length = static_cast<int>(bytes.size());
    // The first call only counts. With an explicit length no terminator is included: bytes 0x41
    // 0x80 need two characters, "A" and the euro sign.
    const int needed = MultiByteToWideChar(documentCodePage, 0, source, length, nullptr, 0);
    std::wstring text(static_cast<size_t>(std::max(needed, 0)), L'\0');
    MultiByteToWideChar(documentCodePage, 0, source, length, text.data(), needed);
    return fromWide(text);
}

// No best-fit mapping: a character outside the code page becomes "?".
std::vector<uint8_t> Win32Files::encodeText(std::u16string_view text) {
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const std::wstring source = wide(text);
    const auto length = static_cast<int>(source.size());
    // Both calls need the same flags and default character, so that the counted size fits the
    // result. "Ā" becomes "?" here, where best fit would give "A".
    const int needed = WideCharToMultiByte(documentCodePage, WC_NO_BEST_FIT_CHARS, source.c_str(),
                                           length, nullptr, 0, "?", nullptr);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(needed, 0)));
    WideCharToMultiByte(documentCodePage, WC_NO_BEST_FIT_CHARS, source.c_str(), length,
                        reinterpret_cast<char*>(bytes.data()), needed, "?", nullptr);
    return bytes;
}

} // namespace kavri::win32
