#include "registry/registry_tree.h"

#include <algorithm>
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

// The entry of a folded-name-sorted list with that folded name, or the list's end.
template <typename Entries> auto findFolded(Entries& entries, std::u16string_view folded) {
    const auto found = std::ranges::lower_bound(entries, folded, {}, &Entries::value_type::folded);
    return found != entries.end() && found->folded == folded ? found : entries.end();
}

template <typename KeyType>
KeyType* descend(KeyType& from, std::span<const std::u16string_view> names) {
    KeyType* key = &from;
    for (const std::u16string_view name : names) {
        const auto child = findFolded(key->subkeys, foldCase(name));
        if (child == key->subkeys.end()) {
            return nullptr;
        }
        key = &*child;
    }
    return key;
}

template <typename KeyType> KeyType& childOrNew(KeyType& parent, std::u16string_view name) {
    std::u16string folded = foldCase(name);
    auto place = std::ranges::lower_bound(parent.subkeys, folded, {}, &KeyType::folded);
    if (place == parent.subkeys.end() || place->folded != folded) {
        place =
            parent.subkeys.insert(place, KeyType{std::u16string(name), std::move(folded), {}, {}});
    }
    return *place;
}

size_t rootIndex(RegistryRoot root) {
    return static_cast<size_t>(root);
}

} // namespace

const RegistryTree::Key* RegistryTree::findKey(RegistryRoot root, std::u16string_view path) const {
    const std::optional<KeyNames> names = splitKeyPath(path);
    return names ? descend(roots_.at(rootIndex(root)), *names) : nullptr;
}

RegistryTree::Key* RegistryTree::findKey(RegistryRoot root, std::u16string_view path) {
    return const_cast<Key*>(std::as_const(*this).findKey(root, path));
}

bool RegistryTree::keyExists(RegistryRoot root, std::u16string_view path) const {
    return findKey(root, path) != nullptr;
}

bool RegistryTree::createKey(RegistryRoot root, std::u16string_view path) {
    const std::optional<KeyNames> names = splitKeyPath(path);
    if (!names) {
        return false;
    }
    Key* key = &roots_.at(rootIndex(root));
    for (const std::u16string_view name : *names) {
        key = &childOrNew(*key, name);
    }
    return true;
}

bool RegistryTree::deleteKey(RegistryRoot root, std::u16string_view path) {
    const std::optional<KeyNames> names = splitKeyPath(path);
    if (!names || names->empty()) {
        return false;
    }
    const std::span<const std::u16string_view> parentNames(names->data(), names->size() - 1);
    Key* parent = descend(roots_.at(rootIndex(root)), parentNames);
    if (parent == nullptr) {
        return false;
    }
    const auto child = findFolded(parent->subkeys, foldCase(names->back()));
    if (child == parent->subkeys.end()) {
        return false;
    }
    parent->subkeys.erase(child);
    return true;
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
    return key->subkeys[index].name;
}

const RegistryValue* RegistryTree::value(RegistryRoot root, std::u16string_view path,
                                         std::u16string_view name) const {
    const Key* key = findKey(root, path);
    if (key == nullptr) {
        return nullptr;
    }
    const auto found = findFolded(key->values, foldCase(name));
    return found == key->values.end() ? nullptr : &found->value;
}

bool RegistryTree::setValue(RegistryRoot root, std::u16string_view path, std::u16string_view name,
                            RegistryValue newValue) {
    Key* key = findKey(root, path);
    if (key == nullptr || name.size() > kMaxValueNameLength ||
        newValue.data.size() > kMaxValueBytes) {
        return false;
    }
    std::u16string folded = foldCase(name);
    const auto place = std::ranges::lower_bound(key->values, folded, {}, &NamedValue::folded);
    if (place != key->values.end() && place->folded == folded) {
        place->value = std::move(newValue);
    } else {
        key->values.insert(
            place, NamedValue{std::u16string(name), std::move(folded), std::move(newValue)});
    }
    return true;
}

bool RegistryTree::deleteValue(RegistryRoot root, std::u16string_view path,
                               std::u16string_view name) {
    Key* key = findKey(root, path);
    if (key == nullptr) {
        return false;
    }
    const auto found = findFolded(key->values, foldCase(name));
    if (found == key->values.end()) {
        return false;
    }
    key->values.erase(found);
    return true;
}

std::vector<std::u16string> RegistryTree::valueNames(RegistryRoot root,
                                                     std::u16string_view path) const {
    std::vector<std::u16string> names;
    if (const Key* key = findKey(root, path)) {
        for (const NamedValue& entry : key->values) {
            names.push_back(entry.name);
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
    result.data.insert(result.data.end(), {0, 0});
    return result;
}

RegistryValue dwordValue(uint32_t number) {
    return {kRegDword,
            {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
             static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)}};
}

} // namespace kavri::sim
