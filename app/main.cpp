// kavri-sim: the simulated phone's command line.
#include "commands.h"
#include "play.h"
#include "play_keys.h"
#include "report.h"

#include <CLI/CLI.hpp>
#include <dlfcn.h>
#include <exception>
#include <iostream>
#include <string_view>

namespace {

// CLI11 takes an unknown first word for a missing subcommand; say which word it was.
bool namesUnknownCommand(int argc, char** argv) {
    // With no word to judge, CLI11 itself reports the missing subcommand through
    // require_subcommand(1).
    if (argc < 2) {
        return false;
    }
    const std::string_view word = argv[1];
    // These words repeat the subcommands registered in runCommandLine. A new one must be added
    // here and to the message as well, or it is refused with exit code 2 before CLI11 sees it.
    if (word == "setup" || word == "run" || word == "demo" || word == "play" || word == "report" ||
        word == "--help" || word == "-h") {
        return false;
    }
    std::cerr << "unknown command '" << word
              << "'; the commands are setup, run, demo, play and report\n";
    return true;
}

// play's window needs SDL2 and the many libraries it brings: they load only when play runs.
int runPlayModule(const kavri::app::PlayRequest& request) {
    // The module is looked for beside the running executable, whatever the current folder is. The
    // error code keeps a failed lookup from throwing.
    std::error_code unknown;
    const auto module =
        std::filesystem::read_symlink("/proc/self/exe", unknown).parent_path() / "kavri-play.so";
    // RTLD_NOW binds every symbol at once, so a library that lacks one shows up here as null and
    // not in the middle of a session. The module is not closed again, so its code stays loaded
    // until the process ends.
    void* const opened = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    using Run = int (*)(const kavri::app::PlayRequest&, std::ostream&, std::ostream&);
    // dlsym gives an untyped address, so the compiler cannot check this cast: Run must keep the
    // exact signature of kavriRunPlay in play_module.cpp. That function is extern "C" so that its
    // plain name can be found.
    const auto run =
        opened != nullptr ? reinterpret_cast<Run>(dlsym(opened, "kavriRunPlay")) : nullptr;
    // Null covers both a module that did not open and one without the entry; dlerror tells which.
    // 5 is also runPlay's code for no window.
    if (run == nullptr) {
        std::cerr << "kavri-sim: cannot open the play module " << module.string() << ": "
                  << dlerror() << '\n';
        return 5;
    }
    return run(request, std::cout, std::cerr);
}

// Binds the options to local variables, parses, then hands the one chosen command its request.
// CLI11 keeps references to these variables, so they must be declared before the options and live
// until parse has returned.
int runCommandLine(int argc, char** argv) {
    CLI::App app{"kavri-sim: the KavriToday item on a simulated Windows Mobile phone"};
    // Exactly one subcommand is accepted, which is why the last return below needs no test for
    // demo.
    app.require_subcommand(1);

    kavri::app::SetupRequest setup;
    // Parsed as plain text first; the optional in the request is filled later, when the option's
    // count shows that it was given.
    std::string setupRegistry;
    auto* setupCommand =
        app.add_subcommand("setup", "Run the item's first-start setup on a device folder");
    setupCommand->add_option("--device", setup.device, "The device folder")->required();
    auto* registryOption =
        setupCommand->add_option("--registry", setupRegistry, "A .reg file imported first");

    kavri::app::RunRequest run;
    std::string runDevice;
    std::string runTrace;
    auto* runCommand = app.add_subcommand("run", "Run a scenario file");
    runCommand->add_option("scenario", run.scenario, "The scenario file")->required();
    auto* deviceOption = runCommand->add_option(
        "--device", runDevice, "The device folder (default: a fresh temporary one)");
    runCommand->add_option("--out", run.out,
                           "The folder for screenshots (default: the current folder)");
    auto* traceOption = runCommand->add_option(
        "--trace", runTrace, "The trace file, or none for no trace (default: OUT/trace.jsonl)");
    runCommand->add_flag("--update-references", run.updateReferences,
                         "Write the pictures of expect shot lines as their references");

    std::filesystem::path demoOut = "kavri-demo";
    auto* demoCommand =
        app.add_subcommand("demo", "A short tour of the item, with screenshots and a trace");
    demoCommand->add_option("--out", demoOut, "The output folder (default: kavri-demo)");

    kavri::app::PlayRequest play;
    std::string playScenario, playDevice, playRecord, playTrace;
    // 0 means not given. The range check below refuses a typed 0, so the two cannot be confused.
    int playZoom = 0;
    auto* playCommand = app.add_subcommand("play", "The phone in a window, to click and type on");
    playCommand->add_option("scenario", playScenario, "A scenario run first");
    playCommand->add_option("--device", playDevice,
                            "The device folder (default: a fresh temporary one)");
    playCommand
        ->add_option("--zoom", playZoom,
                     "Pixels per phone pixel (default: the largest that fits the display)")
        ->check(CLI::Range(1, 8));
    playCommand->add_option("--record", playRecord, "Write the session as a scenario file");
    playCommand->add_option("--trace", playTrace, "Write the trace of the session");
    playCommand->add_option("--out", play.out,
                            "The folder for screenshots (default: the current folder)");
    playCommand->footer(kavri::app::playKeysText());

    kavri::app::ReportRequest report;
    std::string reportOut;
    auto* reportCommand =
        app.add_subcommand("report", "An HTML page and contact sheets of a run, from its trace");
    reportCommand->add_option("trace", report.trace, "The trace file")->required();
    reportCommand->add_option("--out", reportOut,
                              "The report folder (default: report/ beside the trace)");
    reportCommand->add_option("--zoom", report.zoom, "Pixels per phone pixel (default 2)")
        ->check(CLI::Range(1, 8));

    // This must come before parse, which would report a mistyped command as a missing one.
    if (namesUnknownCommand(argc, argv)) {
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // exit prints the help or the error. It returns 0 for --help and CLI11's own codes for the
        // rest, which all become 2, the code for bad input.
        return app.exit(error) == 0 ? 0 : 2;
    }
    if (*setupCommand) {
        if (registryOption->count() > 0) {
            setup.registry = setupRegistry;
        }
        return kavri::app::runSetup(setup, std::cout, std::cerr);
    }
    if (*runCommand) {
        if (deviceOption->count() > 0) {
            run.device = runDevice;
        }
        if (traceOption->count() > 0) {
            // The word none switches the trace off, while ./none still names a file. run.trace
            // receives the word too, so noTrace is the field that decides.
            run.noTrace = runTrace == "none";
            run.trace = runTrace;
        }
        return kavri::app::runScenario(run, std::cout, std::cerr);
    }
    if (*reportCommand) {
        if (!reportOut.empty()) {
            report.out = reportOut;
        }
        return kavri::app::runReport(report, std::cout, std::cerr);
    }
    if (*playCommand) {
        // For play an empty text counts as not given, so --record "" asks for no recording.
        const auto given = [](const std::string& text) {
            return text.empty() ? std::nullopt : std::optional<std::filesystem::path>(text);
        };
        play.scenario = given(playScenario);
        play.device = given(playDevice);
        play.record = given(playRecord);
        play.trace = given(playTrace);
        play.zoom = playZoom > 0 ? std::optional(playZoom) : std::nullopt;
        return runPlayModule(play);
    }
    // The other four commands have returned by now, so demo is the one that was chosen.
    return kavri::app::runDemo(demoOut, std::cout, std::cerr);
}

} // namespace

// Exit codes come from the chosen command; an exception that gets this far is printed and ends
// with 2, not with a call to terminate.
int main(int argc, char** argv) {
    try {
        return runCommandLine(argc, argv);
    } catch (const std::exception& error) {
        // Every fault of input is said where it is found; this is the last word on the rest.
        std::cerr << "kavri-sim: " << error.what() << '\n';
        return 2;
    }
}
