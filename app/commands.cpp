#include "commands.h"

#include "common/text.h"
#include "config/default_documents.h"
#include "scenario_runner.h"
#include "scratch_folder.h"
#include "sim_engine.h"
#include "support_errors.h"
#include "text_codec.h"
#include "trace_summary.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>

namespace kavri::app {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int runOnDevice(const Scenario& scenario, const fs::path& device, const fs::path& out,
                const fs::path& tracePath, std::ostream& output, std::ostream& errors) {
    fs::create_directories(out);
    std::ofstream traceFile(tracePath, std::ios::trunc);
    if (!traceFile) {
        errors << tracePath.string() << ": cannot write the trace\n";
        return 2;
    }
    // The trace streams to its file as the run goes; only the summary's few lines are kept.
    trace::StreamSink file(traceFile);
    TraceSummary summary;
    trace::TeeSink sink(file, summary);
    sim::SimPhone phone(device);
    phone.trace.setSink(&sink);
    SimEngine engine(phone);
    ScenarioRunner runner(engine, phone.trace, out);
    const auto failure = runner.run(scenario);
    engine.stop();
    phone.saveRegistry();
    summary.print(output);
    if (!traceFile.flush()) {
        errors << tracePath.string() << ": cannot write the trace\n";
        return 3;
    }
    output << "trace written to " << tracePath.string() << '\n';
    if (failure) {
        errors << failure->text() << '\n';
        return 3;
    }
    return 0;
}

} // namespace

int runSetup(const SetupRequest& request, std::ostream& output, std::ostream& errors) {
    std::optional<std::string> regText;
    if (request.registry) {
        regText = readText(*request.registry);
        if (!regText) {
            errors << request.registry->string() << ":0: cannot read the registry file\n";
            return 2;
        }
        sim::RegistryTree scratch;
        if (const auto bad = sim::importRegText(scratch, *regText)) {
            errors << request.registry->string() << ":" << bad->line << ": " << bad->message
                   << '\n';
            return 2;
        }
    }
    try {
        sim::SimPhone phone(request.device);
        if (regText) {
            sim::importRegText(phone.registryTree, *regText);
        }
        const auto folder = std::u16string(folderOf(sim::defaultModulePath));
        phone.installLibrary(sim::defaultModulePath);
        TraceSummary summary;
        phone.trace.setSink(&summary);
        const int32_t first = firstRunSetup(folder, phone.files(), phone.registry());
        summary.printWrites(output);
        output << (first == 1 ? "first start: default documents written"
                              : "not a first start: settings kept")
               << " in " << (request.device / "Program Files" / "Kavri").string() << '\n';
        phone.saveRegistry();
    } catch (const sim::DeviceError& error) {
        errors << error.what() << '\n';
        return 2;
    }
    return 0;
}

int runScenario(const RunRequest& request, std::ostream& output, std::ostream& errors) {
    Scenario scenario;
    if (const auto error = loadScenario(request.scenario.string(), scenario)) {
        errors << error->text() << '\n';
        return 2;
    }
    const fs::path tracePath = request.trace.value_or(request.out / "trace.jsonl");
    try {
        if (request.device) {
            return runOnDevice(scenario, *request.device, request.out, tracePath, output, errors);
        }
        const sim::ScratchFolder scratch("kavri-device-");
        return runOnDevice(scenario, scratch.path(), request.out, tracePath, output, errors);
    } catch (const sim::DeviceError& error) {
        errors << error.what() << '\n';
        return 2;
    }
}

int runDemo(const fs::path& out, std::ostream& output, std::ostream& errors) {
    const fs::path device = out / "device";
    std::error_code ignored;
    fs::remove_all(device, ignored);
    Scenario scenario;
    if (const auto error = parseScenario(demoScenario(), "demo", scenario)) {
        errors << error->text() << '\n';
        return 2;
    }
    output << "KavriToday demo: a fresh phone in " << device.string() << '\n';
    return runOnDevice(scenario, device, out, out / "trace.jsonl", output, errors);
}

} // namespace kavri::app
