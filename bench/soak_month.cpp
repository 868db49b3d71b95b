// A soak of kavri-sim run: a month of the icon row (status ticks every 25 s, the signal level
// changing every 10 minutes, a tap on a mode every hour), then a year in one wait, the trace
// streamed to a file. Prints the wall time and the peak resident memory after each.
#include "commands.h"
#include "scratch_folder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/resource.h>

namespace kavri {
namespace {

constexpr int64_t minute = 60 * 1000;

// A month: each hour a tap on the next mode's cell, the level changing every ten minutes.
std::string monthScenario(int days) {
    std::string text = "clock 2026-12-01 00:00\noperator \"Kavri Net\" 40000\nstart\n";
    for (int hour = 0; hour < days * 24; ++hour) {
        text += "tap " + std::to_string(44 + 40 * (hour % 5)) + " 50\n";
        for (int tenth = 0; tenth < 6; ++tenth) {
            text += "operator \"Kavri Net\" " + std::to_string(tenth % 2 == 0 ? 20000 : 40000) +
                    "\nwait " + std::to_string(10 * minute) + "\n";
        }
    }
    return text;
}

// A year (or as many days) in one wait.
std::string longWaitScenario(int days) {
    return "clock 2026-01-01 00:00\noperator \"Kavri Net\" 40000\nstart\nwait " +
           std::to_string(int64_t{days} * 24 * 60 * minute) + "\n";
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Runs a scenario file as `kavri-sim run` does, on a fresh device; false when it does not run.
bool soak(const std::string& name, const std::string& text, const std::string& tracePath) {
    const sim::ScratchFolder folder("kavri-soak-");
    const auto scenario = folder.path() / (name + ".scn");
    std::ofstream(scenario) << text;
    app::RunRequest request;
    request.scenario = scenario;
    request.out = folder.path() / "out";
    request.trace = tracePath;
    std::ostringstream output;
    const auto started = std::chrono::steady_clock::now();
    const int exitCode = app::runScenario(request, output, std::cerr);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
    std::printf("%-6s wall %7.2f s, peak resident %6.1f MB, exit %d, %s", name.c_str(),
                wall.count(), peakMegabytes(), exitCode,
                output.str().substr(output.str().find("trace: ")).c_str());
    std::fflush(stdout);
    return exitCode == 0;
}

} // namespace
} // namespace kavri

// soak_month [MONTH_DAYS [WAIT_DAYS [TRACE]]]: the days of the month of taps (default 30), of the
// one long wait (default 365), and the trace file (default /dev/null).
int main(int argc, char** argv) {
    const int monthDays = argc > 1 ? std::atoi(argv[1]) : 30;
    const int waitDays = argc > 2 ? std::atoi(argv[2]) : 365;
    const std::string trace = argc > 3 ? argv[3] : "/dev/null";
    if (monthDays < 0 || waitDays < 0) {
        std::cerr << "usage: soak_month [MONTH_DAYS [WAIT_DAYS [TRACE]]]\n";
        return 2;
    }
    const bool month =
        monthDays == 0 || kavri::soak("month", kavri::monthScenario(monthDays), trace);
    const bool year =
        month && (waitDays == 0 || kavri::soak("wait", kavri::longWaitScenario(waitDays), trace));
    return month && year ? 0 : 1;
}
