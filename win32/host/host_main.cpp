// kavri-today-host.exe: the Today screen for the real KavriToday.dll, running the scenario files
// of kavri-sim with the same parser and writing the same trace and screenshots.
//
//   kavri-today-host.exe SCENARIO [--device DIR] [--out DIR] [--trace FILE]
//
// The device folder stands for the phone's root "\" (default: a fresh folder in the temporary
// folder); the library and KavriTools.exe are copied into it from beside the host. Exit codes as
// kavri-sim's: 0 done, 2 a bad scenario, 3 a command that could not be carried out.
#include "device_environment.h"
#include "host_checks.h"
#include "scenario.h"
#include "scenario_host.h"
#include "scenario_runner.h"
#include "services/trace_file.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <shellapi.h>
#include <string>
#include <vector>

namespace kavri::host {

namespace {

constexpr wchar_t desktopKey[] = L"Control Panel\\Desktop";
constexpr int defaultDensity = 96;
// Set for the second run, which must see the density asked for.
constexpr wchar_t densityMark[] = L"KAVRI_HOST_DENSITY_SET";

struct Request {
    std::wstring scenario;
    std::wstring device;
    std::wstring out = L".";
    std::optional<std::wstring> trace;
};

std::optional<Request> requestOf(const std::vector<std::wstring>& words) {
    Request request;
    for (size_t i = 0; i < words.size(); ++i) {
        const bool valued = i + 1 < words.size();
        if (words[i] == L"--device" && valued) {
            request.device = words[++i];
        } else if (words[i] == L"--out" && valued) {
            request.out = words[++i];
        } else if (words[i] == L"--trace" && valued) {
            request.trace = words[++i];
        } else if (request.scenario.empty() && !words[i].starts_with(L"--")) {
            request.scenario = words[i];
        } else {
            return std::nullopt;
        }
    }
    return request.scenario.empty() ? std::nullopt : std::optional(request);
}

// In the host's own 8-bit code page, as narrow file names and the console take text.
std::string inHostCodePage(const std::wstring& text) {
    return std::filesystem::path(text).string();
}

std::string systemMessage(DWORD error) {
    wchar_t text[256] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text, 256, nullptr);
    std::wstring message(text, length);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) {
        message.pop_back();
    }
    return message.empty() ? "system error " + std::to_string(error) : inHostCodePage(message);
}

std::wstring folderOfProgram() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring full(path, length);
    return full.substr(0, full.find_last_of(L'\\') + 1);
}

std::wstring freshDevice() {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::filesystem::path device =
        std::filesystem::path(folder) / ("kavri-device-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::remove_all(device);
    std::filesystem::create_directories(device);
    return device.wstring();
}

// The first fault of a scenario the real host cannot run: a command only the simulator has, or
// a second density, since Wine takes one LogPixels for the whole process.
std::optional<scenario::ScenarioError> hostFault(const scenario::Scenario& scenario, int& density) {
    std::set<std::string> densities;
    for (const auto& command : scenario.commands) {
        if (auto reason = simulatorOnly(command)) {
            return scenario::ScenarioError{scenario.file, command.line, *reason};
        }
        if (command.name == "screen") {
            densities.insert(command.words[2]);
            if (densities.size() > 1) {
                return scenario::ScenarioError{scenario.file, command.line,
                                               "a second density needs kavri-sim: Wine takes one "
                                               "LogPixels for the whole run"};
            }
        }
    }
    density = densities.empty() ? defaultDensity : std::stoi(*densities.begin());
    return std::nullopt;
}

int screenDensity() {
    const HDC screen = GetDC(nullptr);
    const int density = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return density;
}

// Wine reads LogPixels when a program starts: the host sets it and runs itself once more, then
// puts the setting back as it was.
int runAtDensity(int density) {
    DWORD previous = 0;
    DWORD size = sizeof previous;
    const bool hadValue =
        RegGetValueW(HKEY_CURRENT_USER, desktopKey, L"LogPixels", RRF_RT_REG_DWORD, nullptr,
                     &previous, &size) == ERROR_SUCCESS;
    const auto wanted = static_cast<DWORD>(density);
    RegSetKeyValueW(HKEY_CURRENT_USER, desktopKey, L"LogPixels", REG_DWORD, &wanted, sizeof wanted);
    std::wstring commandLine = GetCommandLineW();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    DWORD code = 1;
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &child) != 0) {
        WaitForSingleObject(child.hProcess, INFINITE);
        GetExitCodeProcess(child.hProcess, &code);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }
    if (hadValue) {
        RegSetKeyValueW(HKEY_CURRENT_USER, desktopKey, L"LogPixels", REG_DWORD, &previous,
                        sizeof previous);
    } else {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, desktopKey, L"LogPixels");
    }
    return static_cast<int>(code);
}

int run(const Request& request) {
    scenario::Scenario scenario;
    if (auto bad =
            scenario::loadScenario(inHostCodePage(request.scenario), hostChecks(), scenario)) {
        std::fprintf(stderr, "%s\n", bad->text().c_str());
        return 2;
    }
    int density = defaultDensity;
    if (auto bad = hostFault(scenario, density)) {
        std::fprintf(stderr, "%s\n", bad->text().c_str());
        return 2;
    }
    if (density != screenDensity()) {
        if (GetEnvironmentVariableW(densityMark, nullptr, 0) != 0) {
            std::fprintf(stderr, "Wine keeps %d dpi where LogPixels asks for %d\n", screenDensity(),
                         density);
            return 3;
        }
        SetEnvironmentVariableW(densityMark, L"1");
        return runAtDensity(density);
    }
    if (!enterOwnDesktop()) {
        std::fprintf(stderr, "cannot make the host's own desktop\n");
        return 3;
    }
    makeSystemFont(density);
    std::filesystem::create_directories(request.out);
    const std::wstring tracePath =
        request.trace.value_or((std::filesystem::path(request.out) / L"trace.jsonl").wstring());
    win32::TraceFileSink sink;
    if (!sink.open(tracePath, true)) {
        std::fprintf(stderr, "%s: cannot write the trace\n", inHostCodePage(tracePath).c_str());
        return 2;
    }
    // The library appends its lines to the same file, its times counted from the same tick.
    const win32::TraceRequest traced{tracePath, GetTickCount()};
    if (!win32::publishTraceRequest(traced)) {
        std::fprintf(stderr, "cannot name the trace to the library in the registry\n");
        return 3;
    }
    trace::Trace trace;
    trace.setClock(win32::traceClock(traced.origin));
    trace.setSink(&sink);
    ScenarioHost host(request.device.empty() ? freshDevice() : request.device, folderOfProgram(),
                      trace);
    if (!host.open()) {
        std::fprintf(stderr, "no host window\n");
        return 3;
    }
    scenario::ScenarioRunner runner(host, trace, std::filesystem::path(request.out));
    const auto failure = runner.run(scenario);
    host.stop();
    win32::withdrawTraceRequest();
    for (const auto& shot : host.shots()) {
        std::printf("screenshot %s\n", inHostCodePage(shot).c_str());
    }
    if (!sink.flush()) {
        std::fprintf(stderr, "%s: the trace was not written: %s\n",
                     inHostCodePage(tracePath).c_str(),
                     systemMessage(sink.writeError().value_or(ERROR_WRITE_FAULT)).c_str());
        return 3;
    }
    std::printf("trace written to %s\n", inHostCodePage(tracePath).c_str());
    if (failure) {
        std::fprintf(stderr, "%s\n", failure->text().c_str());
        return 3;
    }
    if (const auto& fault = host.contractFault()) {
        std::fprintf(stderr, "the item broke the Today screen's contract: %s\n", fault->c_str());
        return 3;
    }
    for (const std::wstring& library : environment().foreignLibraries) {
        std::fprintf(stderr, "the item loaded %s, which is none of the phone's libraries\n",
                     inHostCodePage(library).c_str());
    }
    if (!environment().foreignLibraries.empty()) {
        return 3;
    }
    return 0;
}

} // namespace

} // namespace kavri::host

int main() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    const std::vector<std::wstring> words(arguments + 1, arguments + count);
    LocalFree(arguments);
    const auto request = kavri::host::requestOf(words);
    if (!request) {
        std::printf("usage: kavri-today-host.exe SCENARIO [--device DIR] [--out DIR] "
                    "[--trace FILE]\n");
        return 2;
    }
    // The Today screen sizes its items in device pixels at the screen's own density.
    SetProcessDPIAware();
    return kavri::host::run(*request);
}
