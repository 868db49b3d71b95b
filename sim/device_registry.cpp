/*
 * Hands out key handles as numbers that stand for a root and a path, and asks the tree again by
 * that path on each call. openKey stores the pair after checking that the key exists. The reads
 * and setDword go through find first, so a closed or unknown handle ends in an empty result or
 * false without touching the tree.
 */
#include "device_registry.h"

#include "text_codec.h"

namespace kavri::sim {

namespace {

// Every root other than CurrentUser is taken as LocalMachine.
sim::RegistryRoot treeRoot(kavri::RegistryRoot root) {
    return root == kavri::RegistryRoot::CurrentUser ? sim::RegistryRoot::CurrentUser
                                                    : sim::RegistryRoot::LocalMachine;
}

} // namespace

// The pointer leads into open_ and holds until that key is closed; opening further keys does not
// move it.
const DeviceRegistry::OpenKey* DeviceRegistry::find(RegistryKey key) const {
    const auto found = open_.find(handleValue(key));
    return found == open_.end() ? nullptr : &found->second;
}

// A missing key is not created and uses up no handle. Opening one path twice gives two handles,
// each needing its own closeKey.
RegistryKey DeviceRegistry::openKey(kavri::RegistryRoot root, std::u16string_view path) {
    const auto tree = treeRoot(root);
    if (!tree_.keyExists(tree, path)) {
        return RegistryKey::None;
    }
    const uintptr_t handle = nextHandle_++;
    open_[handle] = OpenKey{tree, std::u16string(path)};
    return static_cast<RegistryKey>(handle);
}

void DeviceRegistry::closeKey(RegistryKey key) {
    open_.erase(handleValue(key));
}

std::optional<uint32_t> DeviceRegistry::subkeyCount(RegistryKey key) {
    const auto* open = find(key);
    return open ? tree_.subkeyCount(open->root, open->path) : std::nullopt;
}

std::optional<std::u16string> DeviceRegistry::subkeyName(RegistryKey key, uint32_t index) {
    const auto* open = find(key);
    return open ? tree_.subkeyName(open->root, open->path, index) : std::nullopt;
}

std::optional<std::vector<uint8_t>> DeviceRegistry::queryValue(RegistryKey key,
                                                               std::u16string_view name) {
    const auto* open = find(key);
    // An unknown handle and an absent value look the same to the caller: both give nullopt.
    const auto* value = open ? tree_.value(open->root, open->path, name) : nullptr;
    if (value == nullptr) {
        return std::nullopt;
    }
    return value->data;
}

bool DeviceRegistry::setDword(RegistryKey key, std::u16string_view name, uint32_t value) {
    const auto* open = find(key);
    return open != nullptr && tree_.setValue(open->root, open->path, name, dwordValue(value));
}

} // namespace kavri::sim
