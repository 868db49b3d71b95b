// The root keys as .reg text names them, in the order of export.
#pragma once

#include "registry/registry_tree.h"

#include <array>
#include <string_view>

namespace kavri::sim {

struct RootName {
    RegistryRoot root;
    std::u16string_view full;
    std::u16string_view brief;
};

inline constexpr std::array<RootName, 4> kRootNames = {{
    {RegistryRoot::ClassesRoot, u"HKEY_CLASSES_ROOT", u"HKCR"},
    {RegistryRoot::CurrentUser, u"HKEY_CURRENT_USER", u"HKCU"},
    {RegistryRoot::LocalMachine, u"HKEY_LOCAL_MACHINE", u"HKLM"},
    {RegistryRoot::Users, u"HKEY_USERS", u"HKU"},
}};

} // namespace kavri::sim
