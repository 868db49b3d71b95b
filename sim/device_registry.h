// The phone's registry as the item's logic sees it, over the simulated registry tree.
#pragma once

#include "platform/registry_service.h"
#include "registry/registry_tree.h"

#include <map>

namespace kavri::sim {

// Works on a tree owned elsewhere, which must outlive this object. An open key pins nothing in the
// tree; it only remembers where to look.
class DeviceRegistry : public RegistryService {
  public:
    explicit DeviceRegistry(RegistryTree& tree) : tree_(tree) {}

    RegistryKey openKey(kavri::RegistryRoot root, std::u16string_view path) override;
    void closeKey(RegistryKey key) override;
    std::optional<uint32_t> subkeyCount(RegistryKey key) override;
    std::optional<std::u16string> subkeyName(RegistryKey key, uint32_t index) override;
    std::optional<std::vector<uint8_t>> queryValue(RegistryKey key,
                                                   std::u16string_view name) override;
    bool setDword(RegistryKey key, std::u16string_view name, uint32_t value) override;

    // Keys opened and not yet closed, so a count that stays above zero shows a missing closeKey.
    size_t openKeyCount() const { return open_.size(); }

  private:
    struct OpenKey {
        sim::RegistryRoot root;
        std::u16string path;
    };
    const OpenKey* find(RegistryKey key) const;

    RegistryTree& tree_;
    std::map<uintptr_t, OpenKey> open_;
    // Only grows, so a handle used after closeKey finds nothing instead of a key opened later.
    uintptr_t nextHandle_ = 1;
};

} // namespace kavri::sim
