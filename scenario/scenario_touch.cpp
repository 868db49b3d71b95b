#include "scenario_touch.h"

#include "platform/messages.h"

#include <variant>

namespace kavri::scenario::touch {

namespace {

// More modes than any document can hold.
constexpr long long kMaxMode = 999;

int32_t coordinate(const std::string& word) {
    return static_cast<int32_t>(std::stoll(word));
}

LineFault checkTouch(const ScenarioCommand& c) {
    const auto& words = c.words;
    if (words.size() == 1 && (words[0] == "settings" || words[0] == "date")) {
        return std::nullopt;
    }
    if (words.size() == 2 && words[0] == "mode") {
        return expectRange(words[1], 1, kMaxMode, "the mode");
    }
    if (auto fault = expectCount(c, 2, 2, "X Y, mode N, settings or date")) {
        return fault;
    }
    return checkPoint(c, 0);
}

std::string said(const ScenarioCommand& c) {
    std::string line = c.name;
    for (const auto& word : c.words) {
        line += " " + word;
    }
    return line;
}

// A point the item window does not hold reaches no item: the scenario is wrong.
std::variant<Point, std::string> pointOf(ScenarioRun& run, const ScenarioCommand& c) {
    if (const auto target = targetOf(c)) {
        return run.engine.locate(*target);
    }
    const Point point{coordinate(c.words[0]), coordinate(c.words[1])};
    const auto size = run.engine.itemWindowSize();
    if (point.x >= size->width || point.y >= size->height) {
        return said(c) + " is outside the item window (" + std::to_string(size->width) + " x " +
               std::to_string(size->height) + ")";
    }
    return point;
}

template <bool held> Failure touchItem(ScenarioRun& run, const ScenarioCommand& c) {
    if (auto failure = run.needsItem(c)) {
        return failure;
    }
    const auto point = pointOf(run, c);
    if (const auto* why = std::get_if<std::string>(&point)) {
        return *why;
    }
    run.engine.tap(std::get<Point>(point), held);
    return std::nullopt;
}

LineFault checkAction(const ScenarioCommand& c) {
    if (c.words.size() != 0 && c.words.size() != 2) {
        return std::string("action takes: nothing, or X Y");
    }
    return checkPoint(c, 0);
}

Failure pressAction(ScenarioRun& run, const ScenarioCommand& c) {
    if (auto failure = run.needsItem(c)) {
        return failure;
    }
    if (c.words.empty()) {
        run.engine.action(std::nullopt);
        return std::nullopt;
    }
    const auto point = pointOf(run, c);
    if (const auto* why = std::get_if<std::string>(&point)) {
        return *why;
    }
    run.engine.action(std::get<Point>(point));
    return std::nullopt;
}

LineFault checkKey(const ScenarioCommand& c) {
    return oneOf(c, {"left", "right", "up", "down"}, "left, right, up or down");
}

Failure pressKey(ScenarioRun& run, const ScenarioCommand& c) {
    if (auto failure = run.needsItem(c)) {
        return failure;
    }
    const auto& name = c.words[0];
    run.engine.key(name == "left"    ? keys::Left
                   : name == "right" ? keys::Right
                   : name == "up"    ? keys::Up
                                     : keys::Down);
    return std::nullopt;
}

} // namespace

std::optional<TapTarget> targetOf(const ScenarioCommand& command) {
    const auto& words = command.words;
    if (words.size() == 2 && words[0] == "mode") {
        return TapTarget{TapTarget::Mode, coordinate(words[1])};
    }
    if (words.size() == 1) {
        return TapTarget{words[0] == "settings" ? TapTarget::Settings : TapTarget::Date, 0};
    }
    return std::nullopt;
}

const CommandForm tap{checkTouch, touchItem<false>};
const CommandForm hold{checkTouch, touchItem<true>};
const CommandForm action{checkAction, pressAction};
const CommandForm select{noWords, itemCall<&ScenarioEngine::select>};
const CommandForm deselect{noWords, itemCall<&ScenarioEngine::deselect>};
const CommandForm key{checkKey, pressKey};

} // namespace kavri::scenario::touch
