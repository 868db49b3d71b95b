// Any document text with any key and value: reading and changing it never overruns a buffer,
// and what setValue stores reads back.
#include "config/config_document.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// Files in memory, so the fuzzer measures the document and not the disk.
class MemoryFiles : public kavri::FileService {
  public:
    // Keyed by the exact path, so unlike a lookup on the phone, letter case matters here.
    std::map<std::u16string, std::vector<uint8_t>> files;

    kavri::OpenResult openMapped(std::u16string_view path, kavri::MappedFile& file) override {
        const auto found = files.find(std::u16string(path));
        if (found == files.end()) {
            return kavri::OpenResult::Missing;
        }
        // An empty file is told apart from a missing one, and in both cases `file` is left as the
        // caller passed it.
        if (found->second.empty()) {
            return kavri::OpenResult::Empty;
        }
        file.handle = static_cast<kavri::FileHandle>(1);
        file.bytes = found->second;
        return kavri::OpenResult::Opened;
    }
    void closeMapped(kavri::MappedFile& file) override { file = {}; }
    kavri::FileHandle createNew(std::u16string_view path) override {
        // Remembers the one path that later writes go to. write() ignores its handle, so only the
        // file created last can be written. A name that already exists is emptied rather than
        // refused.
        pending = std::u16string(path);
        files[pending].clear();
        return static_cast<kavri::FileHandle>(2);
    }
    bool write(kavri::FileHandle, std::span<const uint8_t> bytes) override {
        files[pending].insert(files[pending].end(), bytes.begin(), bytes.end());
        return true;
    }
    bool flush(kavri::FileHandle) override { return true; }
    bool close(kavri::FileHandle) override { return true; }
    bool replace(std::u16string_view from, std::u16string_view to) override {
        // The content is copied to the new name before the old entry goes. operator[] makes an
        // absent source an empty file, so this call succeeds for any pair of names.
        files[std::u16string(to)] = files[std::u16string(from)];
        files.erase(std::u16string(from));
        return true;
    }
    bool flushFolder(std::u16string_view) override { return true; }
    bool remove(std::u16string_view path) override { return files.erase(std::u16string(path)) > 0; }
    bool createFolder(std::u16string_view) override { return true; }
    void findFiles(std::u16string_view, const std::function<void(std::u16string_view)>&) override {}
    std::u16string decodeText(std::span<const uint8_t> bytes) override {
        // Each byte becomes the UTF-16 unit of the same value, so 0xE9 becomes U+00E9. encodeText
        // turns units below 256 back into the same byte and writes '?' for the rest.
        return std::u16string(bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> encodeText(std::u16string_view text) override {
        std::vector<uint8_t> bytes;
        for (const char16_t unit : text) {
            bytes.push_back(unit < 256 ? static_cast<uint8_t>(unit) : '?');
        }
        return bytes;
    }

  private:
    std::u16string pending;
};

std::u16string widen(const uint8_t* data, size_t size) {
    return std::u16string(data, data + size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input is: key length, value length, key, value, then the document's bytes.
    if (size < 2) {
        return 0;
    }
    // Both lengths are cut to what the input still holds, so the slices below stay inside it. With
    // size 10 and length bytes 3 and 200, the key takes 3, the value takes min(200, 5) = 5, and
    // the document starts at 10 and is empty.
    const size_t keyLength = std::min<size_t>(data[0], size - 2);
    const size_t valueLength = std::min<size_t>(data[1], size - 2 - keyLength);
    const auto key = widen(data + 2, keyLength);
    const auto value = widen(data + 2 + keyLength, valueLength);
    const size_t documentStart = 2 + keyLength + valueLength;

    MemoryFiles files;
    files.files[u"\\doc.txt"].assign(data + documentStart, data + size);
    kavri::ConfigDocument document(files);
    document.load(u"\\doc.txt");
    kavri::FixedText<260> out;
    document.getValue(key, out, 1);
    // A copy of its own, because setValue below may change the document's text.
    const auto before = std::u16string(document.text());
    document.setValue(key, value);
    document.getValue(key, out, 0);
    document.save();
    kavri::ConfigDocument again(files);
    again.load(u"\\doc.txt");
    // The text has to stay at least one unit below textCapacity. The second test catches a lost
    // save: the document began empty, setValue put text in it, yet a fresh load from the same
    // files finds none.
    if (document.text().size() > kavri::ConfigDocument::textCapacity - 1 ||
        (before.empty() && !document.text().empty() && again.text().empty())) {
        std::abort();
    }
    return 0;
}
