#include "commands.h"

#include "common/text.h"
#include "config/default_documents.h"
#include "host_files.h"
#include "item/today_contract.h"
#include "scenario_expect.h"
#include "scenario_runner.h"
#include "scratch_folder.h"
#include "sim_checks.h"
#include "sim_engine.h"
#include "support_errors.h"
#include "text_codec.h"
#include "trace_summary.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <map>

namespace kavri::app {

namespace fs = std::filesystem;

namespace {

// Checks every host path of the run before anything runs: 2 and the fault, or 0.
int checkRun(const scenario::Scenario& scenario, const fs::path& device, const fs::path& out,
             const std::optional<fs::path>& tracePath, std::ostream& errors) {
    std::optional<std::string> fault = checkFolderArgument(out, "--out");
    fault = fault ? fault : checkWritableFolder(out, "--out");
    fault = fault || !tracePath ? fault : checkFileArgument(*tracePath, "--trace");
    fault = fault || !tracePath ? fault : checkNotLink(*tracePath, "--trace");
    fault = fault ? fault : checkFolderArgument(device, "--device");
    fault = fault || !tracePath ? fault : checkOutsideDevice(*tracePath, device, "--trace");
    fault = fault ? fault : checkDeviceFolder(device);
    if (fault) {
        errors << *fault << '\n';
        return 2;
    }
    if (const auto shot = checkShotPaths(scenario, out)) {
        errors << shot->text() << '\n';
        return 2;
    }
    return 0;
}

int runOnDevice(const scenario::Scenario& scenario, const fs::path& device, const fs::path& out,
                const std::optional<fs::path>& tracePath, std::ostream& output,
                std::ostream& errors, bool updateReferences = false) {
    std::error_code made;
    fs::create_directories(out, made);
    if (made) {
        errors << out.string() << ": cannot make the output folder: " << made.message() << '\n';
        return 3;
    }
    // The trace streams to its file as the run goes; only the summary's few lines are kept.
    // Without a path no trace is written: the summary still sees every line.
    const bool traced = tracePath.has_value();
    TraceFile file;
    if (const auto fault = traced ? file.open(*tracePath) : std::nullopt) {
        errors << tracePath->string() << ": cannot write the trace: " << *fault << '\n';
        return 3;
    }
    TraceSummary summary;
    trace::TeeSink sink(file, summary);
    sim::SimPhone phone(device);
    phone.trace.setSink(traced ? static_cast<trace::Sink*>(&sink) : &summary);
    SimEngine engine(phone);
    engine.watch(needsWatching(scenario));
    scenario::ScenarioRunner runner(engine, phone.trace, out);
    runner.setUpdateReferences(updateReferences);
    const auto failure = runner.run(scenario);
    engine.stop();
    const auto unsaved = saveDeviceRegistry(phone);
    phone.trace.setSink(nullptr);
    const auto traceWritten = file.close();
    const auto traceFault =
        traceWritten
            ? std::optional(tracePath->string() + ": cannot write the trace: " + *traceWritten)
            : std::nullopt;
    summary.print(output);
    if (traced && !traceFault) {
        output << "trace written to " << tracePath->string() << '\n';
    }
    for (const auto& missed : runner.failedExpectations()) {
        errors << missed << '\n';
    }
    for (const auto& fault :
         {failure ? std::optional(failure->text()) : std::nullopt, unsaved, traceFault}) {
        if (fault) {
            errors << *fault << '\n';
        }
    }
    if (failure || unsaved || traceFault) {
        return 3;
    }
    return runner.failedExpectations().empty() ? 0 : 4;
}

// After a first start every default document must be on the device; the first missing one.
std::optional<std::u16string> missingDocument(sim::SimPhone& phone, std::u16string_view folder) {
    // Seven paths in all: two fixed documents and one for each of the modes 1 to 5. The names are
    // joined to the folder as they are, with no separator added between them.
    std::vector<std::u16string> documents = {
        std::u16string(folder) + std::u16string(paths::logDocument),
        std::u16string(folder) + std::u16string(paths::phoneDocument)};
    for (int32_t mode = 1; mode <= 5; ++mode) {
        documents.push_back(modeDocumentPath(folder, mode));
    }
    for (const auto& document : documents) {
        if (!phone.deviceFiles.readFile(document)) {
            return document;
        }
    }
    return std::nullopt;
}

// The item's first-start setup on the device, with every write checked.
int setUp(const SetupRequest& request, const std::string& regText, std::ostream& output,
          std::ostream& errors) {
    sim::SimPhone phone(request.device);
    // Imported before the first-start setup, so that the setup finds these values in the phone's
    // registry. The import's result is not looked at, because runSetup has already parsed the same
    // text without a fault.
    if (request.registry) {
        sim::importRegText(phone.registryTree, regText);
    }
    const auto folder = std::u16string(folderOf(today::defaultModulePath));
    phone.installLibrary(today::defaultModulePath);
    TraceSummary summary;
    phone.trace.setSink(&summary);
    // A result of 1 stands for a first start. Just then are the documents looked for; with any
    // other result the settings were kept and no document is expected to be new.
    const int32_t first = firstRunSetup(folder, phone.files(), phone.registry());
    const auto unsaved = saveDeviceRegistry(phone);
    summary.printWrites(output);
    const auto missing = first == 1 ? missingDocument(phone, folder) : std::nullopt;
    if (missing) {
        // The leading backslash must go: joining a path that starts with a slash would discard the
        // device folder and point at the host's root. "\Program Files\Kavri" becomes "Program
        // Files/Kavri", which is then looked up below the device folder.
        std::string hostName = sim::toUtf8(*missing).substr(1);
        std::replace(hostName.begin(), hostName.end(), '\\', '/');
        errors << "cannot write " << sim::toUtf8(*missing) << " in " << request.device.string()
               << ": " << whyNotWritable((request.device / hostName).parent_path()) << '\n';
    }
    if (unsaved) {
        errors << *unsaved << '\n';
    }
    // Reached after both messages, so a run with a missing document and an unsaved registry tells
    // of both.
    if (missing || unsaved) {
        return 3;
    }
    output << (first == 1 ? "first start: default documents written"
                          : "not a first start: settings kept")
           << " in " << (request.device / "Program Files" / "Kavri").string() << '\n';
    return 0;
}

} // namespace

int runSetup(const SetupRequest& request, std::ostream& output, std::ostream& errors) {
    std::string regText;
    if (request.registry && request.registry->empty()) {
        errors << "--registry needs a .reg file name\n";
        return 2;
    }
    if (request.registry) {
        if (const auto reason = scenario::readWholeFile(*request.registry, regText)) {
            errors << request.registry->string() << ": " << *reason << '\n';
            return 2;
        }
        sim::RegistryTree scratch;
        if (const auto bad = sim::importRegText(scratch, regText)) {
            errors << request.registry->string() << ":" << bad->line << ": " << bad->message
                   << '\n';
            return 2;
        }
    }
    std::optional<std::string> fault = checkFolderArgument(request.device, "--device");
    fault = fault ? fault : checkDeviceFolder(request.device);
    if (fault) {
        errors << *fault << '\n';
        return 2;
    }
    try {
        return setUp(request, regText, output, errors);
    } catch (const sim::DeviceError& error) {
        errors << error.what() << '\n';
        return 2;
    }
}

int runScenario(const RunRequest& request, std::ostream& output, std::ostream& errors) {
    scenario::Scenario scenario;
    if (const auto error =
            scenario::loadScenario(request.scenario.string(), simChecks(), scenario)) {
        errors << error->text() << '\n';
        return 2;
    }
    if (const auto bad =
            request.updateReferences ? scenario::checkReferenceNames(scenario) : std::nullopt) {
        errors << bad->text() << '\n';
        return 2;
    }
    const auto tracePath = request.noTrace
                               ? std::nullopt
                               : std::optional(request.trace.value_or(request.out / "trace.jsonl"));
    try {
        if (request.device) {
            if (const int bad =
                    checkRun(scenario, *request.device, request.out, tracePath, errors)) {
                return bad;
            }
            return runOnDevice(scenario, *request.device, request.out, tracePath, output, errors,
                               request.updateReferences);
        }
        const sim::ScratchFolder scratch("kavri-device-");
        if (const int bad = checkRun(scenario, scratch.path(), request.out, tracePath, errors)) {
            return bad;
        }
        return runOnDevice(scenario, scratch.path(), request.out, tracePath, output, errors,
                           request.updateReferences);
    } catch (const sim::DeviceError& error) {
        errors << error.what() << '\n';
        return 2;
    }
}

int runDemo(const fs::path& out, std::ostream& output, std::ostream& errors) {
    const fs::path device = out / "device";
    // The tour is written out beside its trace, so that the report lists the lines it names.
    const fs::path scenarioFile = out / "demo.scn";
    scenario::Scenario scenario;
    if (const auto error =
            scenario::parseScenario(demoScenario(), scenarioFile.string(), simChecks(), scenario)) {
        errors << error->text() << '\n';
        return 2;
    }
    if (const int bad = checkRun(scenario, device, out, out / "trace.jsonl", errors)) {
        return bad;
    }
    // Only an earlier demo's phone is replaced, never a folder of something else.
    std::error_code error;
    if (fs::exists(device, error) && !fs::is_empty(device, error) &&
        !fs::exists(device / "registry.reg", error)) {
        errors << device.string() << ": is not a simulated phone's folder; the demo needs it "
               << "for a fresh phone\n";
        return 2;
    }
    if (const auto mount = findMountInside(device)) {
        errors << device.string() << ": " << *mount
               << " is a mount point; the demo replaces no phone with another file system inside\n";
        return 2;
    }
    fs::remove_all(device, error);
    if (error) {
        errors << device.string() << ": cannot remove the last demo's phone: " << error.message()
               << '\n';
        return 3;
    }
    fs::create_directories(out, error);
    if (const auto fault = sim::writeHostFile(scenarioFile, demoScenario())) {
        errors << scenarioFile.string() << ": cannot write the demo's scenario: " << *fault << '\n';
        return 3;
    }
    output << "KavriToday demo: a fresh phone in " << device.string() << '\n';
    try {
        return runOnDevice(scenario, device, out, out / "trace.jsonl", output, errors);
    } catch (const sim::DeviceError& failure) {
        errors << failure.what() << '\n';
        return 2;
    }
}

} // namespace kavri::app
