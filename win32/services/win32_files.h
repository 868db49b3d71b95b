// Files on the Windows API: mapped reading, the steps of a replacing save, folders, wildcard
// search, and the documents' code page 1252.
#pragma once

#include "platform/file_service.h"

#include <map>
#include <windows.h>

namespace kavri::win32 {

class Win32Files : public FileService {
  public:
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
    // The mapping object behind each mapped file, closed with it.
    std::map<HANDLE, HANDLE> mappings_;
};

} // namespace kavri::win32
