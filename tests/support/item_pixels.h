// The item window's pixels straight from the simulated screen, and the check that a session shows
// what a cold start of the same state shows.
#pragma once

#include "support/sim_session.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::test {

struct ItemPixels {
    int32_t width = 0;
    std::vector<uint32_t> pixels;
};

ItemPixels itemPixels(SimSession& session);

// Where two pictures first differ, or nullopt when they are equal.
std::optional<std::string> firstDifference(const ItemPixels& shown, const ItemPixels& expected);

// The item's pixels after `scenario` runs on a fresh phone with this screen.
ItemPixels coldPicture(sim::ScreenConfig screen, std::string_view scenario);

// The session's item equals a cold start that runs `coldScenario`; `history` names the steps.
void expectColdPicture(SimSession& session, sim::ScreenConfig screen, std::string_view coldScenario,
                       std::string_view history);

} // namespace kavri::test
