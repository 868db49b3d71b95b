// The registry on the Windows API. The phone's key paths begin with a backslash, which the
// desktop's registry calls do not take, so it is dropped.
#pragma once

#include "platform/registry_service.h"

namespace kavri::win32 {

class Win32Registry : public RegistryService {
  public:
    RegistryKey openKey(RegistryRoot root, std::u16string_view path) override;
    void closeKey(RegistryKey key) override;
    std::optional<uint32_t> subkeyCount(RegistryKey key) override;
    std::optional<std::u16string> subkeyName(RegistryKey key, uint32_t index) override;
    std::optional<std::vector<uint8_t>> queryValue(RegistryKey key,
                                                   std::u16string_view name) override;
    bool setDword(RegistryKey key, std::u16string_view name, uint32_t value) override;
};

} // namespace kavri::win32
