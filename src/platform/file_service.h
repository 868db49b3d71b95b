// Files: mapped reading of an existing file, safe replacement, folders, wildcard search, and the
// conversion between the documents' 8-bit code page and UTF-16.
#pragma once

#include "platform/handles.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

enum class OpenResult {
    Opened,     // the bytes are mapped
    Missing,    // no such file
    Empty,      // the file exists and has length 0, which cannot be mapped
    Unreadable, // the file exists but cannot be opened or mapped (locked, no access)
};

// A mapping shows at most this much of a longer file: no document holds more.
constexpr size_t maxMappedBytes = size_t{1} << 20;

struct MappedFile {
    FileHandle handle = FileHandle::None;
    std::span<const uint8_t> bytes;
};

class FileService {
  public:
    virtual ~FileService() = default;

    // Opens an existing file shared for reading and writing and maps it, up to maxMappedBytes.
    virtual OpenResult openMapped(std::u16string_view path, MappedFile& file) = 0;
    // Unmaps and closes; a file that holds nothing is left alone.
    virtual void closeMapped(MappedFile& file) = 0;

    // Steps of a replacing save: a new file is written and flushed beside the target, then
    // renamed over it in one step, then the folder is flushed.
    virtual FileHandle createNew(std::u16string_view path) = 0;
    virtual bool write(FileHandle file, std::span<const uint8_t> bytes) = 0;
    virtual bool flush(FileHandle file) = 0;
    virtual bool close(FileHandle file) = 0;
    virtual bool replace(std::u16string_view from, std::u16string_view to) = 0;
    virtual bool flushFolder(std::u16string_view folder) = 0;
    // A plain file only: a folder, a link or anything else at the path is refused.
    virtual bool remove(std::u16string_view path) = 0;

    // Creating a folder that exists already fails.
    virtual bool createFolder(std::u16string_view path) = 0;
    // Visits the names of the files matching a wildcard such as "\Folder\Name*.txt".
    virtual void findFiles(std::u16string_view wildcard,
                           const std::function<void(std::u16string_view name)>& visit) = 0;

    // The documents' 8-bit code page.
    virtual std::u16string decodeText(std::span<const uint8_t> bytes) = 0;
    // A character the code page cannot hold becomes "?".
    virtual std::vector<uint8_t> encodeText(std::u16string_view text) = 0;
};

} // namespace kavri
