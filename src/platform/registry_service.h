// Registry: the reads of the notification import and the one value the item writes.
#pragma once

#include "platform/handles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

enum class RegistryRoot { CurrentUser, LocalMachine };

class RegistryService {
  public:
    virtual ~RegistryService() = default;

    // RegistryKey::None when the key does not exist or cannot be opened.
    virtual RegistryKey openKey(RegistryRoot root, std::u16string_view path) = 0;
    virtual void closeKey(RegistryKey key) = 0;
    virtual std::optional<uint32_t> subkeyCount(RegistryKey key) = 0;
    virtual std::optional<std::u16string> subkeyName(RegistryKey key, uint32_t index) = 0;
    // The value's stored bytes whatever its type; an empty name reads the unnamed value.
    virtual std::optional<std::vector<uint8_t>> queryValue(RegistryKey key,
                                                           std::u16string_view name) = 0;
    virtual bool setDword(RegistryKey key, std::u16string_view name, uint32_t value) = 0;
};

} // namespace kavri
