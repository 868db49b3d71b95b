// The two services that the scenario checks ask of the phone, as the real host answers them:
// a locale exists when Windows has it (the library then formats through Windows itself), and a
// .reg file is imported only by the simulated phone.
#include "locale/locale_formatter.h"
#include "registry/registry_tree.h"
#include "services/native.h"

#include <windows.h>

namespace kavri::sim {

namespace {

std::u16string localeText(const std::wstring& name, LCTYPE type) {
    wchar_t text[LOCALE_NAME_MAX_LENGTH * 4] = {};
    const int length = GetLocaleInfoEx(name.c_str(), type, text, static_cast<int>(std::size(text)));
    return win32::fromWide(std::wstring_view(text, static_cast<size_t>(std::max(length - 1, 0))));
}

BOOL CALLBACK addLocale(LPWSTR name, DWORD, LPARAM names) {
    auto& list = *reinterpret_cast<std::vector<std::string>*>(names);
    const std::wstring_view wideName(name);
    list.emplace_back(wideName.begin(), wideName.end());
    return TRUE;
}

} // namespace

LocaleFormatter::LocaleFormatter(LocalePictures pictures, LocaleNames names)
    : pictures_(std::move(pictures)), names_(std::move(names)) {}

// Only the pictures are taken: the host never formats with this object.
std::optional<LocaleFormatter> LocaleFormatter::create(std::string_view bcp47Name) {
    const std::wstring name(bcp47Name.begin(), bcp47Name.end());
    if (LocaleNameToLCID(name.c_str(), 0) == 0) {
        return std::nullopt;
    }
    return LocaleFormatter(LocalePictures{localeText(name, LOCALE_SSHORTDATE),
                                          localeText(name, LOCALE_SLONGDATE),
                                          localeText(name, LOCALE_STIMEFORMAT)},
                           LocaleNames{});
}

std::vector<std::string> LocaleFormatter::knownLocales() {
    std::vector<std::string> names;
    EnumSystemLocalesEx(addLocale, LOCALE_SPECIFICDATA, reinterpret_cast<LPARAM>(&names), nullptr);
    return names;
}

std::optional<RegFileError> importRegText(RegistryTree&, std::string_view) {
    return RegFileError{1, "a .reg file is imported by kavri-sim only; under Wine the harness "
                           "imports the default device's registry"};
}

} // namespace kavri::sim
