#include "sim_checks.h"

#include "locale/locale_formatter.h"
#include "registry/registry_tree.h"

namespace kavri::app {

namespace {

class SimChecks final : public scenario::ScenarioChecks {
  public:
    bool knowsLocale(std::string_view name) const override {
        return sim::LocaleFormatter::create(name).has_value();
    }

    std::vector<std::string> knownLocales() const override {
        return sim::LocaleFormatter::knownLocales();
    }

    // Imported into a scratch tree, which is thrown away: the run imports the file again.
    std::optional<scenario::RegTextFault> regTextFault(std::string_view text) const override {
        sim::RegistryTree scratch;
        const auto bad = sim::importRegText(scratch, text);
        if (!bad) {
            return std::nullopt;
        }
        return scenario::RegTextFault{bad->line, bad->message};
    }
};

} // namespace

const scenario::ScenarioChecks& simChecks() {
    static const SimChecks checks;
    return checks;
}

} // namespace kavri::app
