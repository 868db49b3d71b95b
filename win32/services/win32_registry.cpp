/*
 * Every call turns the caller's handle into an HKEY, runs one or two registry functions and folds
 * any error into an empty result or false, so callers learn that a call failed but not why.
 * openKey supplies the handle the other methods take, and the caller keeps it until closeKey.
 * Nothing is cached between calls, so each read shows the registry as it is at that moment.
 */
#include "win32_registry.h"

#include "native.h"

namespace kavri::win32 {

namespace {

HKEY key(RegistryKey handle) {
    return toNative<HKEY>(handle);
}

// Longest key name the registry allows, and its null.
constexpr DWORD keyNameCapacity = 256;

} // namespace

// The phone opens keys without naming an access; the desktop checks it, so the key is opened
// for the reads and the one value the item writes, or for reading alone where writing is
// refused.
RegistryKey Win32Registry::openKey(RegistryRoot root, std::u16string_view path) {
    // Drops all leading backslashes: `\\Software\\A` becomes `Software\\A`. An empty path, or one
    // of backslashes alone, leaves an empty subkey, which stands for the root itself.
    const size_t start = path.find_first_not_of(u'\\');
    const std::wstring subkey =
        wide(start == std::u16string_view::npos ? std::u16string_view{} : path.substr(start));
    const HKEY base = root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(base, subkey.c_str(), 0, KEY_READ | KEY_SET_VALUE, &opened) ==
            ERROR_SUCCESS ||
        RegOpenKeyExW(base, subkey.c_str(), 0, KEY_READ, &opened) == ERROR_SUCCESS) {
        return toHandle<RegistryKey>(opened);
    }
    return RegistryKey::None;
}

void Win32Registry::closeKey(RegistryKey handle) {
    RegCloseKey(key(handle));
}

std::optional<uint32_t> Win32Registry::subkeyCount(RegistryKey handle) {
    DWORD count = 0;
    if (RegQueryInfoKeyW(key(handle), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return count;
}

std::optional<std::u16string> Win32Registry::subkeyName(RegistryKey handle, uint32_t index) {
    wchar_t name[keyNameCapacity] = {};
    DWORD length = keyNameCapacity;
    // An index past the last subkey fails like any other error, so counting up from 0 until
    // nothing comes back lists them all. On success `length` no longer counts the null.
    if (RegEnumKeyExW(key(handle), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return fromWide(std::wstring_view(name, length));
}

std::optional<std::vector<uint8_t>> Win32Registry::queryValue(RegistryKey handle,
                                                              std::u16string_view name) {
    const std::wstring value = wide(name);
    DWORD size = 0;
    // Without a buffer the call only reports the size in bytes. If the value grows before the
    // second call, that one fails and the result is nullopt; a value that exists but is empty
    // gives an empty vector.
    if (RegQueryValueExW(key(handle), value.c_str(), nullptr, nullptr, nullptr, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(size);
    if (RegQueryValueExW(key(handle), value.c_str(), nullptr, nullptr, bytes.data(), &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    bytes.resize(size);
    return bytes;
}

bool Win32Registry::setDword(RegistryKey handle, std::u16string_view name, uint32_t value) {
    const std::wstring native = wide(name);
    const DWORD data = value;
    // Fails on a key that openKey could open for reading alone.
    return RegSetValueExW(key(handle), native.c_str(), 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&data), sizeof data) == ERROR_SUCCESS;
}

} // namespace kavri::win32
