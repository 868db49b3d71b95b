#include "scenario_options.h"

#include "common/utf8.h"

#include <map>

namespace kavri::scenario::options {

namespace {

LineFault checkOptions(const ScenarioCommand& c) {
    static const std::map<std::string, size_t> verbs = {{"open", 0}, {"click", 1}, {"type", 1},
                                                        {"up", 0},   {"down", 0},  {"ok", 0}};
    const auto verb = c.words.empty() ? verbs.end() : verbs.find(c.words[0]);
    if (verb == verbs.end() || c.words.size() != verb->second + 1) {
        return std::string("options takes: open, click \"LABEL\", type \"TEXT\", up, down or ok");
    }
    return std::nullopt;
}

Failure useOptions(ScenarioRun& run, const ScenarioCommand& c) {
    const std::string& verb = c.words[0];
    if (verb == "open") {
        return run.engine.openOptions();
    }
    if (!run.engine.optionsOpen()) {
        return "options " + verb + " needs an open options dialog (options open)";
    }
    if (verb == "click") {
        return run.engine.clickOption(fromUtf8(c.words[1]));
    }
    if (verb == "type") {
        return run.engine.typeOption(fromUtf8(c.words[1]));
    }
    if (verb == "up" || verb == "down") {
        return run.engine.optionsArrow(verb == "up");
    }
    run.engine.optionsOk();
    return std::nullopt;
}

} // namespace

const CommandForm options{checkOptions, useOptions};

} // namespace kavri::scenario::options
