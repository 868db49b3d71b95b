// Random sessions on the simulated phone, as scenario lines: the settings a session starts from
// and the steps a user, the radio, the clock and other programs take. A seed gives the same
// session every time.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kavri::walk {

// What the steps need to know of the phone now: where a point lies inside the item window.
struct ItemSize {
    int32_t width = 0;
    int32_t height = 0;
};

// Which engines a session must run on: the simulated phone alone, or also the real library
// under Wine, which has no radio and a clock that runs in real time.
enum class Engines { Simulator, Both };

class StepMaker {
  public:
    explicit StepMaker(uint64_t seed, Engines engines = Engines::Simulator)
        : random_(seed), both_(engines == Engines::Both) {}

    // Screen, locale, clock, radio, companion and documents, then the start: one line each.
    std::vector<std::string> setup();
    // One step: usually one line; an options visit or a reload is several, run in one go.
    std::vector<std::string> step(const ItemSize& item);

  private:
    uint32_t pick(uint32_t count) { return static_cast<uint32_t>(random_() % count); }
    bool chance(uint32_t percent) { return pick(100) < percent; }
    std::string phoneDocument();
    std::string modeDocuments(int32_t count);
    std::string operatorLine();
    std::string clockLine(bool start);
    std::string handEdit();
    std::vector<std::string> optionsVisit();
    std::string waitLine();
    std::vector<std::string> anyStep(const ItemSize& item);

    std::mt19937_64 random_;
    bool both_;
};

} // namespace kavri::walk
