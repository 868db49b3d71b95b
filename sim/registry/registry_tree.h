// The simulated phone's registry: an in-memory tree of keys and typed values under four roots,
// with import and export as .reg text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::sim {

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;

// The limits of the phone's registry; keys and values past them are refused, never cut.
inline constexpr size_t kMaxKeyNameLength = 255;
inline constexpr size_t kMaxKeyDepth = 512;
inline constexpr size_t kMaxValueNameLength = 16383;
inline constexpr size_t kMaxValueBytes = size_t{1} << 20;

// data holds the bytes as the platform stores them (REG_SZ: UTF-16LE with the terminating null).
struct RegistryValue {
    uint32_t type = 0;
    std::vector<uint8_t> data;

    bool operator==(const RegistryValue&) const = default;
};

// Key paths separate names with backslashes and may start with one ("\ControlPanel\Notifications"),
// as the phone writes them; empty names between backslashes are skipped, so "" is the root itself.
// Key and value names match without regard to case (Unicode simple case folding) and keep the case
// they were first given. Subkeys and value names come in alphabetical order of their folded names.
class RegistryTree {
  public:
    bool keyExists(RegistryRoot root, std::u16string_view path) const;
    // Creates the key with all missing parents; false when the path breaks the limits above.
    bool createKey(RegistryRoot root, std::u16string_view path);
    // Deletes the key with all its subkeys; a root key cannot be deleted.
    bool deleteKey(RegistryRoot root, std::u16string_view path);
    std::optional<uint32_t> subkeyCount(RegistryRoot root, std::u16string_view path) const;
    // Steps through the subkeys up to the index, as the phone's enumeration does.
    std::optional<std::u16string> subkeyName(RegistryRoot root, std::u16string_view path,
                                             uint32_t index) const;
    // An empty name is the unnamed value. nullptr when the key or the value does not exist.
    const RegistryValue* value(RegistryRoot root, std::u16string_view path,
                               std::u16string_view name) const;
    // The key must exist; false when it does not or the name or data break the limits above.
    bool setValue(RegistryRoot root, std::u16string_view path, std::u16string_view name,
                  RegistryValue newValue);
    bool deleteValue(RegistryRoot root, std::u16string_view path, std::u16string_view name);
    std::vector<std::u16string> valueNames(RegistryRoot root, std::u16string_view path) const;

    // Equal trees hold the same keys and values with names in the same case.
    bool operator==(const RegistryTree&) const = default;

  private:
    // The .reg reader and writer work on keys directly, so that a long path is looked up once
    // per key, not once per value.
    friend class RegTextReader;
    friend class RegTextWriter;

    struct NamedValue {
        std::u16string name;
        RegistryValue value;

        bool operator==(const NamedValue&) const = default;
    };
    // Maps keep inserts cheap in any order; their keys are the folded names.
    struct Key {
        Key() = default;
        explicit Key(std::u16string_view keyName) : name(keyName) {}
        Key(const Key& other);
        Key(Key&&) = default;
        Key& operator=(const Key& other);
        Key& operator=(Key&&) = default;
        ~Key() = default;
        bool operator==(const Key& other) const;

        std::u16string name;
        std::map<std::u16string, std::unique_ptr<Key>> subkeys;
        std::map<std::u16string, NamedValue> values;
    };

    const Key* findKey(RegistryRoot root, std::u16string_view path) const;
    Key* findKey(RegistryRoot root, std::u16string_view path);
    Key* findOrCreateKey(RegistryRoot root, std::u16string_view path); // nullptr past the limits
    static bool storeValue(Key& key, std::u16string_view name, RegistryValue newValue);
    static bool eraseValue(Key& key, std::u16string_view name);

    std::array<Key, 4> roots_;
};

// True when createKey accepts the path.
bool isValidKeyPath(std::u16string_view path);

RegistryValue stringValue(std::u16string_view text); // REG_SZ
RegistryValue dwordValue(uint32_t number);           // REG_DWORD, little-endian

struct RegFileError {
    size_t line;         // from 1
    std::string message; // what is wrong there: "dword value needs 1 to 8 hex digits"
};

// Applies a .reg text to the tree: UTF-16LE after its byte order mark, UTF-8 after its own;
// without one a "REGEDIT4" text is Windows-1252 and any other UTF-8. Lines end at LF, CR LF or
// CR. The whole
// text is parsed before anything is applied: on an error the tree is left as it was and the first
// error is returned.
std::optional<RegFileError> importRegText(RegistryTree& tree, std::string_view text);

// The whole tree as UTF-8 .reg text ("Windows Registry Editor Version 5.00"): every key in
// alphabetical order, values sorted, so equal trees give equal texts. Root keys appear only when
// they hold values. Names holding a line end cannot be written and come out broken.
std::string exportRegText(const RegistryTree& tree);

} // namespace kavri::sim
