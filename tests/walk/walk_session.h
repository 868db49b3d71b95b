// A session of scenario lines on a fresh simulated phone, held after every line to a cold full
// paint of the same state and to texts whose ink stays apart; a failing session shrinks to the
// fewest lines that still fail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavri::walk {

struct WalkFault {
    size_t line = 0; // 1-based, among the session's lines
    std::string what;
};

struct WalkRun {
    std::vector<std::string> lines; // what ran, one scenario line each
    size_t steps = 0;
    std::optional<WalkFault> fault;           // the first
    std::optional<std::string> notCarriedOut; // a line the phone refused
};

// Runs the lines in order, the oracle after each; stops at the first fault.
WalkRun runLines(const std::vector<std::string>& lines);

// A seeded random session of `steps` steps after its setup; stops at the first fault.
WalkRun randomSession(uint64_t seed, int steps);

// A seeded session that both engines can run (the simulated phone and the real library under
// Wine), a shot of the item after every step, its waits together at most `waitLimit` ms.
WalkRun bothEnginesSession(uint64_t seed, int steps, int64_t waitLimit);

// The lines of a failing session cut down, one line at a time, while a fault remains.
std::vector<std::string> shrink(std::vector<std::string> lines);

// As a scenario file, one line each, after a comment line.
std::string scenarioText(const std::string& comment, const std::vector<std::string>& lines);

} // namespace kavri::walk
