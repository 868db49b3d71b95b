#include "host_checks.h"

#include <windows.h>

namespace kavri::host {

namespace {

// The invariant locale has no name, and a scenario cannot name it.
BOOL CALLBACK addLocale(LPWSTR name, DWORD, LPARAM names) {
    auto& list = *reinterpret_cast<std::vector<std::string>*>(names);
    const std::wstring_view wideName(name);
    if (!wideName.empty()) {
        list.emplace_back(wideName.begin(), wideName.end());
    }
    return TRUE;
}

class HostChecks final : public scenario::ScenarioChecks {
  public:
    bool knowsLocale(std::string_view name) const override {
        const std::wstring wideName(name.begin(), name.end());
        return LocaleNameToLCID(wideName.c_str(), 0) != 0;
    }

    std::vector<std::string> knownLocales() const override {
        std::vector<std::string> names;
        EnumSystemLocalesEx(addLocale, LOCALE_SPECIFICDATA, reinterpret_cast<LPARAM>(&names),
                            nullptr);
        return names;
    }

    std::optional<scenario::RegTextFault> regTextFault(std::string_view) const override {
        return scenario::RegTextFault{1,
                                      "a .reg file is imported by kavri-sim only; under Wine the "
                                      "harness imports the default device's registry"};
    }
};

} // namespace

const scenario::ScenarioChecks& hostChecks() {
    static const HostChecks checks;
    return checks;
}

} // namespace kavri::host
