#include "walk_session.h"

#include "cold_paint.h"
#include "item/window_procedure.h"
#include "walk_steps.h"

#include <algorithm>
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
    // The cold phone gets the time and radio the item last showed, so a clock that has moved on
    // since then is no fault here; staleAfterTick looks into that.
    const ColdPaint cold = coldPaint(session);
    if (const auto difference = pictureDifference(itemPicture(session), cold.picture)) {
        return "the item differs from a cold full paint of its state: " + *difference;
    }
    // The cold paint's operations can stand for the item's own, since the two pictures have just
    // been found equal.
    const auto collisions = inkCollisions(cold.ops, cold.picture, session);
    if (!collisions.empty()) {
        return collisions.front();
    }
    return std::nullopt;
}

} // namespace

// Holds the item to the phone's present time and radio, which it has to match just after a tick.
// The caller must see to it that the item has a window and a tick has just run.
std::optional<std::string> staleAfterTick(SimSession& session) {
    if (const auto difference =
            pictureDifference(itemPicture(session), coldPaint(session, Status::Now).picture)) {
        return "right after a status tick the item differs from a cold full paint of the "
               "phone's time and radio: " +
               *difference;
    }
    return std::nullopt;
}

namespace {

// The space is part of the prefix, so a longer word that begins alike does not match.
bool editsADocument(const std::string& line) {
    return line.starts_with("write ") || line.starts_with("delete ");
}

class Walker {
  public:
    // False once the step faults or a line cannot be carried out.
    bool run(const Step& step, bool judged = true) {
        result.steps.push_back(step);
        std::optional<std::string> what;
        for (const std::string& line : step) {
            auto refused = line.starts_with("wait ")
                               ? waitPastTicks(std::stoll(line.substr(5)), what)
                               : session_.tryRun(line);
            if (refused) {
                result.notCarriedOut = std::move(refused);
                return false;
            }
        }
        if (!what && judged) {
            what = judge(session_);
        }
        if (what) {
            result.fault = WalkFault{result.steps.size(), std::move(*what)};
            return false;
        }
        return true;
    }
    bool runAll(const std::vector<Step>& steps, bool judged = true) {
        for (const Step& step : steps) {
            if (!run(step, judged)) {
                return false;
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
    // A wait, looked at just after the last status tick within it; the same as one wait, as the
    // phone paints after every timer either way. It goes from tick to tick as the status timer
    // falls due: a tick that came late, after a hold, moves every later one.
    std::optional<std::string> waitPastTicks(int64_t milliseconds,
                                             std::optional<std::string>& what) {
        const int64_t end = session_.phone().clock.now() + milliseconds;
        bool ticked = false;
        for (auto due = statusTimerDue(); due && *due <= end; due = statusTimerDue()) {
            if (auto refused = waitUntil(*due)) {
                return refused;
            }
            ticked = true;
        }
        if (ticked) {
            what = staleAfterTick(session_);
        }
        return session_.phone().clock.now() < end ? waitUntil(end) : std::nullopt;
    }
    std::optional<int64_t> statusTimerDue() {
        const WindowHandle window = session_.host().itemWindow();
        return window == WindowHandle::None
                   ? std::nullopt
                   : session_.phone().windowManager.timerDue(window, timers::status);
    }
    // A time already past (a tick due while a hold kept the thread busy) comes at once.
    std::optional<std::string> waitUntil(int64_t time) {
        const int64_t now = session_.phone().clock.now();
        return session_.tryRun("wait " + std::to_string(std::max<int64_t>(time - now, 0)));
    }

    SimSession session_;
};

// A maker's lines, some of which hold several, as one step.
Step linesOf(const std::vector<std::string>& texts) {
    Step step;
    for (const std::string& text : texts) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) {
                step.push_back(line);
            }
        }
    }
    return step;
}

// Joined into one text so that scenarioSteps can put document edits into one step with the line
// that follows them.
std::vector<Step> setupSteps(StepMaker& maker) {
    std::string text;
    for (const std::string& line : maker.setup()) {
        text += line + "\n";
    }
    return scenarioSteps(text);
}

} // namespace

// Each call has its own Walker and so its own phone session, which lets shrink try one list after
// another.
WalkRun runSteps(const std::vector<Step>& steps) {
    Walker walker;
    walker.runAll(steps);
    return std::move(walker.result);
}

WalkRun randomSession(uint64_t seed, int steps) {
    StepMaker maker(seed);
    Walker walker;
    if (walker.runAll(setupSteps(maker))) {
        for (int step = 0; step < steps; ++step) {
            // The maker is asked only after the step before has run, as it is given the item's
            // size at that moment.
            if (!walker.run(linesOf(maker.step(walker.itemSize())))) {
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
    if (walker.runAll(setupSteps(maker), false)) {
        for (int number = 1; number <= steps; ++number) {
            Step step = linesOf(maker.step(walker.itemSize()));
            for (const std::string& line : step) {
                waited += line.starts_with("wait ") ? std::stoll(line.substr(5)) : 0;
            }
            // The limit covers the waits of all steps together, without the setup's. With 9000
            // waited and a limit of 10000, a step that waits 2000 ends the walk before it runs;
            // reaching the limit exactly is allowed.
            if (waited > waitLimit) {
                break;
            }
            // Judged at each step's shot, which is what the other engine is held to.
            step.push_back("shot item \"step-" + std::to_string(number) + ".png\"");
            if (!walker.run(step)) {
                break;
            }
        }
    }
    return std::move(walker.result);
}

std::vector<Step> shrink(std::vector<Step> steps) {
    // Any fault counts, not just the one first seen. A candidate stopped by a refused line has no
    // fault and is passed over.
    const auto faultAt = [](const std::vector<Step>& candidate) -> std::optional<size_t> {
        const WalkRun run = runSteps(candidate);
        return run.fault ? std::optional(run.fault->step) : std::nullopt;
    };
    // Each candidate drops one step, or one line of a step of several, from the end on.
    const auto candidates = [](const std::vector<Step>& from) {
        // For a step A followed by a step of lines b and c, the order is: A alone; A, then b; A,
        // then c; b and c without A.
        std::vector<std::vector<Step>> all;
        for (size_t i = from.size(); i-- > 0;) {
            all.push_back(from);
            all.back().erase(all.back().begin() + static_cast<std::ptrdiff_t>(i));
            for (size_t j = from[i].size(); from[i].size() > 1 && j-- > 0;) {
                all.push_back(from);
                all.back()[i].erase(all.back()[i].begin() + static_cast<std::ptrdiff_t>(j));
            }
        }
        return all;
    };
    // Ends because each round takes away at least a step or a line. What is left still faults, and
    // none of its candidates does; steps that did not fault at all come back as they were.
    for (auto fault = faultAt(steps); fault;) {
        // The fault's step counts from 1, so this keeps the faulting step and drops those after
        // it.
        steps.resize(*fault);
        fault.reset();
        for (auto& candidate : candidates(steps)) {
            if (const auto stillFails = faultAt(candidate)) {
                steps = std::move(candidate);
                fault = stillFails;
                // The other candidates were made from the longer list, so a new round starts from
                // the shortened one.
                break;
            }
        }
    }
    return steps;
}

// Step boundaries are not written; scenarioSteps draws them anew by its own rule. The comment must
// be a single line, since only its start gets a #.
std::string scenarioText(const std::string& comment, const std::vector<Step>& steps) {
    std::string text = "# " + comment + "\n";
    for (const Step& step : steps) {
        for (const std::string& line : step) {
            text += line + "\n";
        }
    }
    return text;
}

// A step is one line together with the document edits right before it: write a, write b, refresh,
// tap 1 2 gives two steps, the first of three lines.
std::vector<Step> scenarioSteps(const std::string& text) {
    std::vector<Step> steps;
    Step step;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        step.push_back(line);
        if (!editsADocument(line)) {
            steps.push_back(std::move(step));
            // The content of a moved-from vector is unspecified, so it is emptied before it is
            // used again.
            step.clear();
        }
    }
    // Edits at the end of the text, with no other line after them, form a last step of their own.
    if (!step.empty()) {
        steps.push_back(std::move(step));
    }
    return steps;
}

} // namespace kavri::walk
