#include "scenario_session.h"

namespace kavri::scenario::session {

namespace {

LineFault checkStart(const ScenarioCommand& c) {
    if (c.words.empty() || (c.words.size() == 1 && c.words[0] == "disabled")) {
        return std::nullopt;
    }
    return std::string("start takes: nothing, or disabled");
}

Failure startItem(ScenarioRun& run, const ScenarioCommand& c) {
    return run.engine.start(c.words.empty());
}

Failure stopItem(ScenarioRun& run, const ScenarioCommand&) {
    run.engine.stop();
    return std::nullopt;
}

LineFault checkWait(const ScenarioCommand& c) {
    if (auto fault = expectCount(c, 1, 1, "MS")) {
        return fault;
    }
    return expectRange(c.words[0], 0, 366LL * 24 * 3600 * 1000, "MS");
}

Failure waitFor(ScenarioRun& run, const ScenarioCommand& c) {
    run.engine.wait(std::stoll(c.words[0]));
    return std::nullopt;
}

Failure inspectState(ScenarioRun& run, const ScenarioCommand&) {
    return run.engine.inspect();
}

LineFault checkScreenshot(const ScenarioCommand& c) {
    const bool item = c.words.size() == 2 && c.words[0] == "item";
    if (!(c.words.size() == 1 || item)) {
        return std::string("shot takes: \"FILE.png\", or item \"FILE.png\"");
    }
    return checkNameInside(c.words.back(), "a screenshot", "output folder");
}

Failure takeShot(ScenarioRun& run, const ScenarioCommand& c) {
    return run.engine.shot(c.words.size() == 2, run.outFolder / c.words.back());
}

} // namespace

const CommandForm start{checkStart, startItem};
const CommandForm stop{noWords, stopItem};
const CommandForm wait{checkWait, waitFor};
const CommandForm inspect{noWords, inspectState};
const CommandForm shot{checkScreenshot, takeShot};
const CommandForm refresh{noWords, itemCall<&ScenarioEngine::refresh>};
const CommandForm clearCache{noWords, itemCall<&ScenarioEngine::clearCache>};
const CommandForm query{noWords, itemCall<&ScenarioEngine::query>};

} // namespace kavri::scenario::session
