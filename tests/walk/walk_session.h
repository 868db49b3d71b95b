// A session of scenario lines on a fresh simulated phone, held after every step to a cold full
// paint of the same state and to texts whose ink stays apart; a failing session shrinks to the
// fewest steps that still fail.
#pragma once

#include "support/sim_session.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavri::walk {

// Scenario lines run in one go and judged after the last.
using Step = std::vector<std::string>;

struct WalkFault {
    size_t step = 0; // 1-based
    std::string what;
};

struct WalkRun {
    std::vector<Step> steps;                  // what ran
    std::optional<WalkFault> fault;           // the first
    std::optional<std::string> notCarriedOut; // a line the phone refused
};

// Right after a status tick and its paint the item's pixels equal a cold full paint of the
// phone's own time and radio; the walk asks this after the last tick of every wait.
std::optional<std::string> staleAfterTick(test::SimSession& session);

// Runs the steps in order, the oracle after each; stops at the first fault.
WalkRun runSteps(const std::vector<Step>& steps);

// A seeded random session: its setup, then `steps` steps; stops at the first fault.
WalkRun randomSession(uint64_t seed, int steps);

// A seeded session that both engines can run (the simulated phone and the real library under
// Wine), a shot of the item ending every step, its waits together at most `waitLimit` ms.
WalkRun bothEnginesSession(uint64_t seed, int steps, int64_t waitLimit);

// The steps of a failing session cut down, one step at a time, while a fault remains.
std::vector<Step> shrink(std::vector<Step> steps);

// As a scenario file, one line each, after a comment line.
std::string scenarioText(const std::string& comment, const std::vector<Step>& steps);

// A scenario file's steps: each line one, except that an edit of a document (`write`, `delete`)
// joins the line after it, by which the item learns of it.
std::vector<Step> scenarioSteps(const std::string& text);

} // namespace kavri::walk
