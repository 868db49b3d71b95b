// One tagged text document ("<Key : value>" entries) in memory: load, read, change, save.
#pragma once

#include "common/fixed_text.h"
#include "platform/file_service.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace kavri {

// The part of a value that an entry can hold: it ends at the first ">", line break or NUL, any of
// which would end or split its entry.
std::u16string_view storableValue(std::u16string_view value);

class ConfigDocument {
  public:
    static constexpr size_t textCapacity = 5500;
    static constexpr size_t pathCapacity = 150;
    static constexpr size_t maxKeyLength = 146;

    explicit ConfigDocument(FileService& files);
    ~ConfigDocument();
    ConfigDocument(const ConfigDocument&) = delete;
    ConfigDocument& operator=(const ConfigDocument&) = delete;

    // 1 when the existing file was opened and read into the text, 0 otherwise.
    int32_t load(std::u16string_view path);
    // Writes the value of `key`, or the default (the key itself when keyAsDefault is 1, else the
    // empty text), cut to the buffer's capacity. Returns 0.
    template <size_t N>
    int32_t getValue(std::u16string_view key, FixedText<N>& out, int32_t keyAsDefault) const {
        out.assign(valueOf(key, keyAsDefault));
        return 0;
    }
    int32_t setValue(std::u16string_view key, std::u16string_view value);
    int32_t save();

    std::u16string_view text() const { return text_.view(); }
    std::u16string_view path() const { return path_.view(); }
    OpenResult lastOpen() const { return lastOpen_; }
    // True when load kept only part of the file: such a document is never changed or saved.
    bool cutAtLoad() const { return cutAtLoad_; }
    void replaceText(std::u16string_view text);
    // Inserts `insertion` at `position`; false (and nothing changed) when it would not fit.
    bool insertAt(size_t position, std::u16string_view insertion);

  private:
    // Unreadable: the ">" stands right after the colon. Unclosed: no ">" follows the key.
    enum class EntryLookup { Missing, Unclosed, Unreadable, Found };
    struct Entry {
        size_t valueStart = 0;
        size_t valueEnd = 0;
    };

    std::u16string_view valueOf(std::u16string_view key, int32_t keyAsDefault) const;
    // The first entry of `key`; Unreadable when its ">" stands right after the colon.
    EntryLookup findEntry(std::u16string_view key, Entry& entry) const;
    bool replaceRange(size_t start, size_t end, std::u16string_view replacement);
    // Inserts the entry made of `parts`, built in a fixed buffer.
    bool insertEntry(size_t position, std::initializer_list<std::u16string_view> parts);
    void release();
    bool mayReplaceFile() const;

    FileService& files_;
    MappedFile file_;
    FixedText<textCapacity> text_;
    FixedText<pathCapacity> path_;
    bool pathTooLong_ = false;
    bool cutAtLoad_ = false;
    OpenResult lastOpen_ = OpenResult::Missing;
};

} // namespace kavri
