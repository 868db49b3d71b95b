#include "walk_session.h"

#include "cold_paint.h"
#include "walk_steps.h"

#include <sstream>

namespace kavri::walk {

namespace {

using test::SimSession;

// The oracle, on an item that is on screen: nothing while the library is unloaded, the item
// switched off, or the options page covers it.
std::optional<std::string> judge(SimSession& session) {
    auto& host = session.host();
    if (!host.started() || host.itemWindow() == WindowHandle::None || host.optionsOpen()) {
        return std::nullopt;
    }
    const ColdPaint cold = coldPaint(session);
    if (const auto difference = pictureDifference(itemPicture(session), cold.picture)) {
        return "the item differs from a cold full paint of its state: " + *difference;
    }
    const auto collisions = inkCollisions(cold.ops, cold.picture, session);
    if (!collisions.empty()) {
        return collisions.front();
    }
    return std::nullopt;
}

class Walker {
  public:
    // False once a line faults or cannot be carried out; judged only when asked.
    bool run(const std::string& line, bool judged = true) {
        result.lines.push_back(line);
        if (auto refused = session_.tryRun(line)) {
            result.notCarriedOut = std::move(refused);
            return false;
        }
        if (!judged) {
            return true;
        }
        if (auto what = judge(session_)) {
            result.fault = WalkFault{result.lines.size(), std::move(*what)};
            return false;
        }
        return true;
    }
    // Each line of a step that may hold several.
    bool runAll(const std::vector<std::string>& step, bool judged = true) {
        for (const std::string& text : step) {
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                if (!line.empty() && !run(line, judged)) {
                    return false;
                }
            }
        }
        return true;
    }
    ItemSize itemSize() {
        if (session_.host().itemWindow() == WindowHandle::None) {
            return {};
        }
        const Rect rect = session_.host().itemScreenRect();
        return {rect.right - rect.left, rect.bottom - rect.top};
    }

    WalkRun result;

  private:
    SimSession session_;
};

} // namespace

WalkRun runLines(const std::vector<std::string>& lines) {
    Walker walker;
    walker.runAll(lines);
    walker.result.steps = walker.result.lines.size();
    return std::move(walker.result);
}

WalkRun randomSession(uint64_t seed, int steps) {
    StepMaker maker(seed);
    Walker walker;
    if (walker.runAll(maker.setup())) {
        for (int step = 0; step < steps; ++step) {
            walker.result.steps = static_cast<size_t>(step) + 1;
            if (!walker.runAll(maker.step(walker.itemSize()))) {
                break;
            }
        }
    }
    return std::move(walker.result);
}

WalkRun bothEnginesSession(uint64_t seed, int steps, int64_t waitLimit) {
    StepMaker maker(seed, Engines::Both);
    Walker walker;
    int64_t waited = 0;
    if (walker.runAll(maker.setup(), false)) {
        for (int step = 1; step <= steps; ++step) {
            const auto lines = maker.step(walker.itemSize());
            for (const std::string& line : lines) {
                waited += line.starts_with("wait ") ? std::stoll(line.substr(5)) : 0;
            }
            if (waited > waitLimit) {
                break;
            }
            walker.result.steps = static_cast<size_t>(step);
            // Judged at each step's shot, which is what the other engine is held to.
            if (!walker.runAll(lines, false) ||
                !walker.run("shot item \"step-" + std::to_string(step) + ".png\"")) {
                break;
            }
        }
    }
    return std::move(walker.result);
}

std::vector<std::string> shrink(std::vector<std::string> lines) {
    const auto fails = [](const std::vector<std::string>& candidate) {
        return runLines(candidate).fault.has_value();
    };
    const WalkRun first = runLines(lines);
    if (!first.fault) {
        return lines;
    }
    lines.resize(first.fault->line);
    for (bool cut = true; cut;) {
        cut = false;
        for (size_t i = lines.size(); i-- > 0;) {
            std::vector<std::string> candidate = lines;
            candidate.erase(candidate.begin() + static_cast<std::ptrdiff_t>(i));
            if (fails(candidate)) {
                lines = std::move(candidate);
                cut = true;
            }
        }
    }
    return lines;
}

std::string scenarioText(const std::string& comment, const std::vector<std::string>& lines) {
    std::string text = "# " + comment + "\n";
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

} // namespace kavri::walk
