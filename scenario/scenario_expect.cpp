#include "scenario_expect.h"

#include <charconv>
#include <string_view>

namespace kavri::scenario {

namespace fs = std::filesystem;

namespace {

std::optional<int> wholeNumber(const std::string& word) {
    int value = 0;
    const auto* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, value);
    return result.ec == std::errc() && result.ptr == end ? std::optional(value) : std::nullopt;
}

// The word after `expect shot [item] "REF.png"`: its place in the words.
size_t toleranceAt(const ScenarioCommand& command) {
    return command.words.size() >= 2 && command.words[1] == "item" ? 3 : 2;
}

bool isShot(const ScenarioCommand& command) {
    return command.name == "expect" && !command.words.empty() && command.words[0] == "shot";
}

LineFault checkExpectShot(const ScenarioCommand& command) {
    const auto& words = command.words;
    const size_t named = toleranceAt(command);
    if (words.size() < named || words.size() > named + 1 || words[named - 1].empty()) {
        return std::string("expect shot takes: [item] \"REF.png\" [TOLERANCE]");
    }
    if (words.size() == named + 1) {
        const auto tolerance = wholeNumber(words[named]);
        if (!tolerance || *tolerance < 0 || *tolerance > 255) {
            return "TOLERANCE must be a whole number from 0 to 255, not '" + words[named] + "'";
        }
    }
    return std::nullopt;
}

LineFault checkExpect(const ScenarioCommand& command) {
    const auto& words = command.words;
    const std::string what = words.empty() ? std::string() : words[0];
    if (what == "shot") {
        return checkExpectShot(command);
    }
    if (what == "no") {
        const bool shaped = (words.size() == 2 && words[1] == "launch") ||
                            (words.size() == 3 && words[1] == "text");
        return shaped ? std::nullopt
                      : std::optional<std::string>("expect no takes: launch, or text \"TEXT\"");
    }
    static const struct {
        std::string_view name;
        size_t words;
        std::string_view usage;
    } shapes[] = {{"launch", 2, "\"CMDLINE\""},
                  {"file", 3, "\"PATH\" \"TEXT\""},
                  {"state", 3, "FIELD VALUE"},
                  {"text", 2, "\"TEXT\""}};
    for (const auto& shape : shapes) {
        if (what != shape.name) {
            continue;
        }
        if (words.size() != shape.words) {
            return "expect " + what + " takes: " + std::string(shape.usage);
        }
        return what == "file" ? checkDevicePath(words[1], kMaxDevicePathUnits) : std::nullopt;
    }
    return std::string("expect takes: shot, launch, no launch, file, state, text or no text");
}

// NAME of NAME_err.png and NAME_diff.png: the reference's stem, with the line when another
// `expect shot` line names a reference of the same stem.
std::string pictureStem(const Scenario* scenario, const ScenarioCommand& command) {
    const auto stem = fs::path(referenceName(command)).stem().string();
    if (scenario == nullptr) {
        return stem;
    }
    for (const auto& other : scenario->commands) {
        if (isShot(other) && other.line != command.line &&
            fs::path(referenceName(other)).stem().string() == stem) {
            return stem + "-line" + std::to_string(command.line);
        }
    }
    return stem;
}

Failure expect(ScenarioRun& run, const ScenarioCommand& command) {
    std::optional<std::string> missed;
    const fs::path folder = fs::path(run.file).parent_path();
    if (run.updateReferences && isShot(command)) {
        missed = referenceNotWritable(folder, referenceName(command));
    }
    if (!missed) {
        const ExpectPlaces places{folder, run.outFolder, run.updateReferences,
                                  [&run](const std::string& word) { return run.devicePath(word); },
                                  isShot(command) ? pictureStem(run.scenario, command)
                                                  : std::string()};
        missed = run.engine.expect(command, places);
    }
    auto event = run.trace.record("expect");
    event.text("by", "scenario").number("line", command.line).flag("met", !missed);
    if (missed) {
        event.text("said", *missed);
        run.failedExpectations.push_back(run.file + ":" + std::to_string(command.line) + ": " +
                                         *missed);
    }
    return std::nullopt;
}

} // namespace

namespace expectation {

const CommandForm expect{checkExpect, scenario::expect};

} // namespace expectation

int shotTolerance(const ScenarioCommand& command) {
    const size_t at = toleranceAt(command);
    return command.words.size() > at ? wholeNumber(command.words[at]).value_or(defaultShotTolerance)
                                     : defaultShotTolerance;
}

const std::string& referenceName(const ScenarioCommand& command) {
    return command.words[toleranceAt(command) - 1];
}

std::optional<std::string> referenceNotWritable(const fs::path& scenarioFolder,
                                                const std::string& name) {
    if (auto outside = checkNameInside(name, "a reference",
                                       "scenario's folder (--update-references writes it there)")) {
        return outside;
    }
    fs::path at = scenarioFolder;
    for (const auto& part : fs::path(name).lexically_normal()) {
        at /= part;
        std::error_code error;
        if (fs::symlink_status(at, error).type() == fs::file_type::symlink) {
            return "--update-references writes no reference through a link, and " + at.string() +
                   " is one";
        }
    }
    return std::nullopt;
}

std::optional<ScenarioError> checkReferenceNames(const Scenario& scenario) {
    const fs::path folder = fs::path(scenario.file).parent_path();
    for (const auto& command : scenario.commands) {
        if (!isShot(command)) {
            continue;
        }
        if (auto why = referenceNotWritable(folder, referenceName(command))) {
            return ScenarioError{scenario.file, command.line, *why};
        }
    }
    return std::nullopt;
}

} // namespace kavri::scenario
