/*
 * Stores the registry as nested maps and answers lookups, edits and enumeration on it. A path is
 * first split into names and checked against the limits, then followed from its root by folded
 * name, one map lookup per level. Each key and value also keeps its name as first given, which is
 * what enumeration returns. Whatever searches or inserts in these maps must fold the name first,
 * or it misses existing entries and adds duplicates.
 */
#include "registry/registry_tree.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <utility>

namespace kavri::sim {
namespace {

using KeyNames = std::vector<std::u16string_view>;

// Unicode simple case folding, code point by code point, so that names differing only in case
// (ASCII, Latin-1 and beyond: "Ä"/"ä", "Σ"/"σ"/"ς") fold to the same text.
std::u16string foldCase(std::u16string_view name) {
    std::u16string folded;
    folded.reserve(name.size());
    size_t index = 0;
    while (index < name.size()) {
        UChar32 codePoint = 0;
        // Joins a surrogate pair into one code point before folding: D801 DC00 is U+10400, folds
        // to U+10428 and is written back as D801 DC28. An unpaired surrogate passes through as it
        // is.
        U16_NEXT(name.data(), index, name.size(), codePoint);
        const UChar32 foldedPoint = u_foldCase(codePoint, U_FOLD_CASE_DEFAULT);
        if (U_IS_BMP(foldedPoint)) {
            folded.push_back(static_cast<char16_t>(foldedPoint));
        } else {
            folded.push_back(U16_LEAD(foldedPoint));
            folded.push_back(U16_TRAIL(foldedPoint));
        }
    }
    return folded;
}

// The names of a key path; nullopt when the path breaks the limits, since no such key can exist.
std::optional<KeyNames> splitKeyPath(std::u16string_view path) {
    KeyNames names;
    size_t start = 0;
    while (start < path.size()) {
        const size_t end = std::min(path.find(u'\\', start), path.size());
        const size_t length = end - start;
        // Only names that are not empty count towards the depth, so extra backslashes are free and
        // the 513th name fails. "\A\\B" gives A and B. The names are views into path, which must
        // outlive them.
        if (length > kMaxKeyNameLength || (length > 0 && names.size() == kMaxKeyDepth)) {
            return std::nullopt;
        }
        if (length > 0) {
            names.push_back(path.substr(start, length));
        }
        start = end + 1;
    }
    return names;
}

template <typename KeyType>
KeyType* descend(KeyType& from, std::span<const std::u16string_view> names) {
    // With no names the result is the starting key itself, which is how an empty path reaches the
    // root.
    KeyType* key = &from;
    for (const std::u16string_view name : names) {
        const auto child = key->subkeys.find(foldCase(name));
        if (child == key->subkeys.end()) {
            return nullptr;
        }
        key = child->second.get();
    }
    return key;
}

size_t rootIndex(RegistryRoot root) {
    // The enum's order is the layout of roots_; a new root needs a larger array there, or at()
    // throws.
    return static_cast<size_t>(root);
}

} // namespace

RegistryTree::Key::Key(const Key& other) : name(other.name), values(other.values) {
    // The subkeys are held by unique_ptr, so each is cloned in turn, recursively down the whole
    // subtree.
    for (const auto& [folded, subkey] : other.subkeys) {
        subkeys.emplace(folded, std::make_unique<Key>(*subkey));
    }
}

RegistryTree::Key& RegistryTree::Key::operator=(const Key& other) {
    // The full copy is made before anything here is replaced, so a failed copy leaves this key
    // unchanged, and other may even be one of its own subkeys.
    if (this != &other) {
        *this = Key(other);
    }
    return *this;
}

bool RegistryTree::Key::operator==(const Key& other) const {
    // Compares the subkeys themselves, since comparing the pointers would make a copied tree
    // unequal to its source. Both maps are sorted, so matching entries meet in step.
    return name == other.name && values == other.values &&
           std::ranges::equal(subkeys, other.subkeys, [](const auto& left, const auto& right) {
               return left.first == right.first && *left.second == *right.second;
           });
}

const RegistryTree::Key* RegistryTree::findKey(RegistryRoot root, std::u16string_view path) const {
    const std::optional<KeyNames> names = splitKeyPath(path);
    return names ? descend(roots_.at(rootIndex(root)), *names) : nullptr;
}

RegistryTree::Key* RegistryTree::findKey(RegistryRoot root, std::u16string_view path) {
    // as_const picks the const overload; without it this method would call itself forever.
    return const_cast<Key*>(std::as_const(*this).findKey(root, path));
}

bool RegistryTree::keyExists(RegistryRoot root, std::u16string_view path) const {
    return findKey(root, path) != nullptr;
}

RegistryTree::Key* RegistryTree::findOrCreateKey(RegistryRoot root, std::u16string_view path) {
    // The whole path is checked before the first insert, so a refused path leaves no half-made
    // parents behind.
    const std::optional<KeyNames> names = splitKeyPath(path);
    if (!names) {
        return nullptr;
    }
    Key* key = &roots_.at(rootIndex(root));
    for (const std::u16string_view name : *names) {
        // A new name gets an empty pointer here, which must be filled at once because lookups
        // follow it unchecked. An existing key keeps its case: after "Software", creating
        // "SOFTWARE\X" adds X under "Software".
        auto& child = key->subkeys[foldCase(name)];
        if (!child) {
            child = std::make_unique<Key>(name);
        }
        key = child.get();
    }
    return key;
}

bool RegistryTree::createKey(RegistryRoot root, std::u16string_view path) {
    return findOrCreateKey(root, path) != nullptr;
}

bool RegistryTree::deleteKey(RegistryRoot root, std::u16string_view path) {
    const std::optional<KeyNames> names = splitKeyPath(path);
    // An empty list means the root, which is refused; this also keeps size() - 1 below from
    // wrapping.
    if (!names || names->empty()) {
        return false;
    }
    const std::span<const std::u16string_view> parentNames(names->data(), names->size() - 1);
    Key* parent = descend(roots_.at(rootIndex(root)), parentNames);
    if (parent == nullptr) {
        return false;
    }
    return parent->subkeys.erase(foldCase(names->back())) > 0;
}

std::optional<uint32_t> RegistryTree::subkeyCount(RegistryRoot root,
                                                  std::u16string_view path) const {
    const Key* key = findKey(root, path);
    if (key == nullptr) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(key->subkeys.size());
}

std::optional<std::u16string> RegistryTree::subkeyName(RegistryRoot root, std::u16string_view path,
                                                       uint32_t index) const {
    const Key* key = findKey(root, path);
    if (key == nullptr || index >= key->subkeys.size()) {
        return std::nullopt;
    }
    // Walks the map from its start, so the cost grows with the index. Indexes follow the folded
    // order and shift when a subkey is added or deleted.
    return std::next(key->subkeys.begin(), index)->second->name;
}

const RegistryValue* RegistryTree::value(RegistryRoot root, std::u16string_view path,
                                         std::u16string_view name) const {
    const Key* key = findKey(root, path);
    if (key == nullptr) {
        return nullptr;
    }
    const auto found = key->values.find(foldCase(name));
    // The pointer leads into the tree: setting the value again changes what it shows, and deleting
    // the value or its key leaves it dangling.
    return found == key->values.end() ? nullptr : &found->second.value;
}

bool RegistryTree::storeValue(Key& key, std::u16string_view name, RegistryValue newValue) {
    if (name.size() > kMaxValueNameLength || newValue.data.size() > kMaxValueBytes) {
        return false;
    }
    // try_emplace leaves an existing entry alone, so storing "VOLUME" over "Volume" replaces the
    // data and keeps the name "Volume".
    NamedValue& entry =
        key.values.try_emplace(foldCase(name), NamedValue{std::u16string(name), {}}).first->second;
    entry.value = std::move(newValue);
    return true;
}

bool RegistryTree::eraseValue(Key& key, std::u16string_view name) {
    return key.values.erase(foldCase(name)) > 0;
}

bool RegistryTree::setValue(RegistryRoot root, std::u16string_view path, std::u16string_view name,
                            RegistryValue newValue) {
    Key* key = findKey(root, path);
    return key != nullptr && storeValue(*key, name, std::move(newValue));
}

bool RegistryTree::deleteValue(RegistryRoot root, std::u16string_view path,
                               std::u16string_view name) {
    Key* key = findKey(root, path);
    return key != nullptr && eraseValue(*key, name);
}

std::vector<std::u16string> RegistryTree::valueNames(RegistryRoot root,
                                                     std::u16string_view path) const {
    std::vector<std::u16string> names;
    // A missing key and a key without values both give an empty list. The unnamed value, if set,
    // comes first as "".
    if (const Key* key = findKey(root, path)) {
        for (const auto& entry : key->values) {
            names.push_back(entry.second.name);
        }
    }
    return names;
}

bool isValidKeyPath(std::u16string_view path) {
    return splitKeyPath(path).has_value();
}

RegistryValue stringValue(std::u16string_view text) {
    RegistryValue result{kRegSz, {}};
    result.data.reserve((text.size() + 1) * 2);
    for (const char16_t unit : text) {
        result.data.push_back(static_cast<uint8_t>(unit & 0xFF));
        result.data.push_back(static_cast<uint8_t>(unit >> 8));
    }
    // The terminator is part of the data and counts towards kMaxValueBytes: "A" becomes 41 00 00
    // 00, and an empty text two zero bytes.
    result.data.insert(result.data.end(), {0, 0});
    return result;
}

RegistryValue dwordValue(uint32_t number) {
    // Lowest byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
    return {kRegDword,
            {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
             static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)}};
}

} // namespace kavri::sim
