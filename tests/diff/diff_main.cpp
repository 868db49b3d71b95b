// kavri-diff: holds one scenario's run on the simulated phone against its run on the real
// library under Wine.
//
//   kavri-diff SCENARIO SIM_OUT WINE_OUT [--device-root TEXT] [--known FILE.png]...
//
// SIM_OUT and WINE_OUT hold each engine's trace.jsonl and screenshots. Prints the trace's
// verdict and, per "shot item" of the scenario, the largest channel difference and the pixels
// beyond the tolerance; exits 0 when all agree, 1 when they part, 2 on a missing file. A shot
// named with --known is a difference already filed: its pixels may differ, and when they agree
// the verdict says to take the name off the list; --known trace does the same for the trace.
#include "engine_diff.h"
#include "scenario.h"
#include "sim_checks.h"

#include <fstream>
#include <iostream>
#include <set>

namespace {

// The name known-differences gives a scenario's trace, in place of a shot's.
const std::string knownTraceName = "trace";

std::optional<std::vector<nlohmann::json>> readTrace(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) {
        return std::nullopt;
    }
    std::vector<nlohmann::json> events;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            events.push_back(nlohmann::json::parse(line, nullptr, false));
        }
    }
    return events;
}

std::vector<std::string> itemShots(const kavri::scenario::Scenario& scenario) {
    std::vector<std::string> files;
    for (const auto& command : scenario.commands) {
        if (command.name == "shot" && command.words.size() == 2) {
            files.push_back(command.words[1]);
        }
    }
    return files;
}

} // namespace

int main(int argc, char** argv) {
    using namespace kavri;
    std::string deviceRoot;
    std::set<std::string> known;
    bool wellFormed = argc >= 4;
    for (int i = 4; wellFormed && i < argc; i += 2) {
        const std::string option = argv[i];
        wellFormed = i + 1 < argc && (option == "--device-root" || option == "--known");
        if (wellFormed && option == "--known") {
            known.insert(argv[i + 1]);
        } else if (wellFormed) {
            deviceRoot = argv[i + 1];
        }
    }
    if (!wellFormed) {
        std::cerr << "usage: kavri-diff SCENARIO SIM_OUT WINE_OUT [--device-root TEXT] "
                     "[--known FILE.png]...\n";
        return 2;
    }
    const std::filesystem::path simOut = argv[2];
    const std::filesystem::path wineOut = argv[3];
    scenario::Scenario scenario;
    if (const auto bad = scenario::loadScenario(argv[1], app::simChecks(), scenario)) {
        std::cerr << bad->text() << '\n';
        return 2;
    }
    const auto simTrace = readTrace(simOut / "trace.jsonl");
    const auto wineTrace = readTrace(wineOut / "trace.jsonl");
    if (!simTrace || !wineTrace) {
        std::cerr << "kavri-diff: a trace.jsonl is missing in " << simOut << " or " << wineOut
                  << '\n';
        return 2;
    }
    bool agree = true;
    const auto simEvents = diff::comparableEvents(*simTrace, deviceRoot);
    const auto wineEvents = diff::comparableEvents(*wineTrace, deviceRoot);
    const bool knownTrace = known.contains(knownTraceName);
    if (const auto mismatch = diff::firstMismatch(simEvents, wineEvents)) {
        std::cout << "trace differs at " << *mismatch << (knownTrace ? ", a known difference" : "")
                  << '\n';
        agree = knownTrace;
    } else {
        std::cout << "trace: " << simEvents.size() << " events match"
                  << (knownTrace ? ", listed as a known difference: take it off the list" : "")
                  << '\n';
    }
    for (const auto& file : itemShots(scenario)) {
        const auto simulated = sim::readPictureFile(simOut / file);
        const auto real = sim::readPictureFile(wineOut / file);
        if (!simulated || !real) {
            std::cout << file << ": missing on " << (simulated ? "Wine" : "the simulator") << '\n';
            agree = false;
            continue;
        }
        const auto difference = diff::comparePictures(*simulated, *real);
        if (!difference.sameSize) {
            std::cout << file << ": " << simulated->width << " x " << simulated->height
                      << " on the simulator, " << real->width << " x " << real->height
                      << " under Wine\n";
            agree = false;
            continue;
        }
        std::cout << file << ": largest channel difference " << difference.largestChannel << ", "
                  << difference.pixelsBeyond << " pixels beyond " << diff::channelTolerance;
        const bool knownFault = known.contains(file);
        if (difference.pixelsBeyond > 0) {
            std::cout << " (first at " << difference.firstX << " " << difference.firstY << ")"
                      << (knownFault ? ", a known simulator difference" : "");
            agree = agree && knownFault;
        } else if (knownFault) {
            std::cout << ", listed as a known difference: take it off the list";
        }
        std::cout << '\n';
    }
    return agree ? 0 : 1;
}
