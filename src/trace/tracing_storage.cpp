// The file and registry services as traced: what the item stores and how each step ends.
#include "common/utf8.h"
#include "trace/tracing_shared.h"

#include <map>

namespace kavri::trace {

namespace {

// Only two names exist here: any root other than CurrentUser is written as the local machine.
std::string_view rootName(RegistryRoot root) {
    return root == RegistryRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

// A save's steps, each failure as the item sees it; a replaced file is a file written.
class TracingFiles : public FileService {
  public:
    explicit TracingFiles(Shared& shared) : s_(shared), inner_(shared.inner) {}

    FileService& inner() { return inner_(); }

    // Reading leaves nothing in the trace, neither here nor in findFiles.
    OpenResult openMapped(std::u16string_view path, MappedFile& file) override {
        return inner().openMapped(path, file);
    }
    void closeMapped(MappedFile& file) override { inner().closeMapped(file); }
    FileHandle createNew(std::u16string_view path) override {
        const FileHandle file = inner().createNew(path);
        if (file == FileHandle::None) {
            failed("create", path);
        } else {
            // Later steps get only the handle, so the path is kept from here until close to let a
            // failure name its file.
            creating_[handleValue(file)] = std::u16string(path);
        }
        return file;
    }
    bool write(FileHandle file, std::span<const uint8_t> bytes) override {
        // The inner write runs first, as an argument, and checked then looks at its result. A step
        // that succeeds writes nothing; the file shows up in the trace once replace has moved it
        // into place.
        return checked("write", file, inner().write(file, bytes));
    }
    bool flush(FileHandle file) override { return checked("flush", file, inner().flush(file)); }
    bool close(FileHandle file) override {
        // The path is erased only after the check, because a failed close still has to name it.
        // The entry goes even when the close failed.
        const bool closed = checked("close", file, inner().close(file));
        creating_.erase(handleValue(file));
        return closed;
    }
    bool replace(std::u16string_view from, std::u16string_view to) override {
        const bool replaced = inner().replace(from, to);
        if (replaced) {
            // The event names the destination only; the name the file was first written under does
            // not appear in it.
            s_.trace.record("file-write").text("path", to);
        } else {
            failed("replace", to);
        }
        return replaced;
    }
    bool flushFolder(std::u16string_view folder) override {
        const bool flushed = inner().flushFolder(folder);
        // A successful folder flush is silent, as with the other steps of a save.
        if (!flushed) {
            failed("flush-folder", folder);
        }
        return flushed;
    }
    // Removing a file or creating a folder is forwarded without an event, whatever the outcome.
    bool remove(std::u16string_view path) override { return inner().remove(path); }
    bool createFolder(std::u16string_view path) override { return inner().createFolder(path); }
    void findFiles(std::u16string_view wildcard,
                   const std::function<void(std::u16string_view name)>& visit) override {
        inner().findFiles(wildcard, visit);
    }
    std::u16string decodeText(std::span<const uint8_t> bytes) override {
        return inner().decodeText(bytes);
    }
    std::vector<uint8_t> encodeText(std::u16string_view text) override {
        return inner().encodeText(text);
    }

  private:
    // One event for every failing step: the step field tells create, write, flush, close, replace
    // and flush-folder apart.
    void failed(std::string_view step, std::u16string_view path) {
        s_.trace.record("file-failed").text("step", step).text("path", path);
    }
    bool checked(std::string_view step, FileHandle file, bool done) {
        if (!done) {
            const auto found = creating_.find(handleValue(file));
            // A handle that createNew did not give out, or that was closed already, has no stored
            // path, and the failure is then written with an empty one.
            failed(step, found != creating_.end() ? std::u16string_view(found->second) : u"");
        }
        return done;
    }

    Shared& s_;
    InnerService<FileService, &Platform::files> inner_;
    // Paths of files between createNew and close, by handle value.
    std::map<uintptr_t, std::u16string> creating_;
};

class TracingRegistry : public RegistryService {
  public:
    explicit TracingRegistry(Shared& shared) : s_(shared), inner_(shared.inner) {}

    RegistryService& inner() { return inner_(); }

    RegistryKey openKey(RegistryRoot root, std::u16string_view path) override {
        const RegistryKey key = inner().openKey(root, path);
        // A key that could not be opened is not remembered, and the failure itself is not traced.
        if (key != RegistryKey::None) {
            opened_[handleValue(key)] = std::string(rootName(root)) + toUtf8(path);
        }
        return key;
    }
    void closeKey(RegistryKey key) override {
        // Forgotten at close, so the name can't be given to a later key that gets the same handle
        // value.
        opened_.erase(handleValue(key));
        inner().closeKey(key);
    }
    std::optional<uint32_t> subkeyCount(RegistryKey key) override {
        return inner().subkeyCount(key);
    }
    std::optional<std::u16string> subkeyName(RegistryKey key, uint32_t index) override {
        return inner().subkeyName(key, index);
    }
    std::optional<std::vector<uint8_t>> queryValue(RegistryKey key,
                                                   std::u16string_view name) override {
        return inner().queryValue(key, name);
    }
    bool setDword(RegistryKey key, std::u16string_view name, uint32_t value) override {
        const bool set = inner().setDword(key, name, value);
        const auto found = opened_.find(handleValue(key));
        // Success and failure carry the same fields and differ only in the event's name, so a
        // failed set still shows which value was meant.
        auto event = s_.trace.record(set ? "registry-set" : "registry-failed");
        // The key is empty when the handle was not opened through this service.
        event.text("key", found != opened_.end() ? std::string_view(found->second) : "")
            .text("name", name)
            .number("dword", value);
        return set;
    }

  private:
    Shared& s_;
    InnerService<RegistryService, &Platform::registry> inner_;
    std::map<uintptr_t, std::string> opened_;
};

} // namespace

// The wrapper keeps a reference to shared, so the caller must keep that alive longer; the
// registry's factory below asks the same.
std::unique_ptr<FileService> tracingFiles(Shared& shared) {
    return std::make_unique<TracingFiles>(shared);
}

std::unique_ptr<RegistryService> tracingRegistry(Shared& shared) {
    return std::make_unique<TracingRegistry>(shared);
}

} // namespace kavri::trace
