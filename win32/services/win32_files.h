// Files on the Windows API: mapped reading, the steps of a replacing save, folders, wildcard
// search, and the documents' code page 1252.
#pragma once

#include "platform/file_service.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace kavri::win32 {

class Win32Files : public FileService {
  public:
    Win32Files() = default;
    ~Win32Files() override;
    Win32Files(const Win32Files&) = delete;
    Win32Files& operator=(const Win32Files&) = delete;

    OpenResult openMapped(std::u16string_view path, MappedFile& file) override;
    void closeMapped(MappedFile& file) override;
    FileHandle createNew(std::u16string_view path) override;
    bool write(FileHandle file, std::span<const uint8_t> bytes) override;
    bool flush(FileHandle file) override;
    bool close(FileHandle file) override;
    bool replace(std::u16string_view from, std::u16string_view to) override;
    bool flushFolder(std::u16string_view folder) override;
    bool remove(std::u16string_view path) override;
    bool createFolder(std::u16string_view path) override;
    void findFiles(std::u16string_view wildcard,
                   const std::function<void(std::u16string_view name)>& visit) override;
    std::u16string decodeText(std::span<const uint8_t> bytes) override;
    std::vector<uint8_t> encodeText(std::u16string_view text) override;

  private:
    // A folder's change notification for names added, removed or renamed in it, armed again
    // before each read of the folder that it vouches for: while it stays unsignalled, what that
    // read found still holds. Each arming has a number of its own.
    struct FolderWatch {
        HANDLE change = INVALID_HANDLE_VALUE;
        uint64_t arming = 0;
    };
    struct Listing {
        uint64_t arming = 0;
        std::vector<std::u16string> names;
    };

    // The arming that vouches for a read of the folder made now, or nothing when the folder
    // cannot be watched.
    std::optional<uint64_t> watchFolder(const std::wstring& folder);
    OpenResult mapDocument(const std::wstring& path, MappedFile& file, DWORD& openError);

    std::map<std::wstring, FolderWatch> watches_;
    uint64_t armings_ = 0;
    // The files of each wildcard, and the documents found missing, with the arming of their
    // folder at the time.
    std::map<std::wstring, Listing> listings_;
    std::map<std::wstring, uint64_t> missing_;
    // The mapping object behind each mapped file, closed with it.
    std::map<HANDLE, HANDLE> mappings_;
};

} // namespace kavri::win32
