#include "scenario_commands.h"

#include "common/text.h"
#include "common/utf8.h"
#include "scenario_expect.h"
#include "scenario_options.h"
#include "scenario_session.h"
#include "scenario_setup.h"
#include "scenario_touch.h"

#include <map>

namespace kavri::scenario {

namespace {

const std::map<std::string_view, const CommandForm*>& table() {
    static const std::map<std::string_view, const CommandForm*> commands = {
        {"screen", &setup::screen},
        {"locale", &setup::locale},
        {"clock", &setup::clock},
        {"module", &setup::module},
        {"operator", &setup::radioOperator},
        {"lines", &setup::lines},
        {"write", &setup::write},
        {"delete", &setup::remove},
        {"registry", &setup::registry},
        {"window", &setup::window},
        {"companion", &setup::companion},
        {"colors", &setup::colours},
        {"start", &session::start},
        {"stop", &session::stop},
        {"wait", &session::wait},
        {"inspect", &session::inspect},
        {"shot", &session::shot},
        {"refresh", &session::refresh},
        {"clearcache", &session::clearCache},
        {"query", &session::query},
        {"tap", &touch::tap},
        {"hold", &touch::hold},
        {"action", &touch::action},
        {"select", &touch::select},
        {"deselect", &touch::deselect},
        {"key", &touch::key},
        {"options", &options::options},
        {"expect", &expectation::expect},
    };
    return commands;
}

} // namespace

std::u16string ScenarioRun::devicePath(const std::string& word) const {
    const auto path = fromUtf8(word);
    if (path.starts_with(u'\\')) {
        return path;
    }
    return std::u16string(folderOf(modulePath)) + u"\\" + path;
}

Failure ScenarioRun::needsItem(const ScenarioCommand& command) const {
    if (!engine.itemWindowSize()) {
        return command.name + " needs a started, enabled item (a start line before it)";
    }
    return std::nullopt;
}

const CommandForm* findCommand(std::string_view name) {
    const auto found = table().find(name);
    return found == table().end() ? nullptr : found->second;
}

std::string commandNames() {
    std::string names;
    for (const auto& entry : table()) {
        names += (names.empty() ? "" : ", ") + std::string(entry.first);
    }
    return names;
}

} // namespace kavri::scenario
