#include "scenario_runner.h"

#include "common/windows_1252.h"
#include "item/today_contract.h"

namespace kavri::scenario {

namespace {

// A word the phone holds in its code page, shown as the phone reads it.
std::u16string fromCodePage(std::string_view bytes) {
    std::u16string text;
    for (const char byte : bytes) {
        text.push_back(fromWindows1252(static_cast<uint8_t>(byte)));
    }
    return text;
}

} // namespace

ScenarioRunner::ScenarioRunner(ScenarioEngine& engine, trace::Trace& trace,
                               std::filesystem::path outFolder)
    : run_{engine, trace,   std::move(outFolder),
           {},     nullptr, std::u16string(today::defaultModulePath),
           false,  {}} {}

void ScenarioRunner::record(const ScenarioCommand& command, const CommandForm& form) {
    std::string words = "[";
    for (size_t i = 0; i < command.words.size(); ++i) {
        if (words.size() > 1) {
            words += ',';
        }
        if (i + 1 == form.codePageWord) {
            trace::appendQuoted(words, fromCodePage(command.words[i]));
        } else {
            trace::appendQuoted(words, command.words[i]);
        }
    }
    words += ']';
    run_.trace.record("command")
        .text("by", "scenario")
        .text("file", run_.file)
        .number("line", command.line)
        .text("name", command.name)
        .json("words", words);
}

std::optional<ScenarioError> ScenarioRunner::run(const Scenario& scenario) {
    run_.file = scenario.file;
    run_.scenario = &scenario;
    for (const auto& command : scenario.commands) {
        const CommandForm* form = findCommand(command.name);
        if (form == nullptr) {
            return ScenarioError{scenario.file, command.line, "unknown command " + command.name};
        }
        record(command, *form);
        if (const auto failure = form->carryOut(run_, command)) {
            return ScenarioError{scenario.file, command.line, *failure};
        }
        run_.engine.settle();
    }
    return std::nullopt;
}

} // namespace kavri::scenario
