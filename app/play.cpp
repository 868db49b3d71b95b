#include "play.h"

#include "host_files.h"
#include "play_session.h"
#include "play_trace.h"
#include "play_window.h"
#include "scratch_folder.h"
#include "sim_checks.h"
#include "support_errors.h"

#include <SDL.h>
#include <ostream>
#include <tuple>

namespace kavri::app {

namespace fs = std::filesystem;

namespace {

class SystemDriver : public PlayDriver {
  public:
    // SDL counts milliseconds, so the result moves in steps of 1000. The 64-bit count does not
    // wrap after 49 days as the 32-bit one does.
    int64_t realMicroseconds() override { return static_cast<int64_t>(SDL_GetTicks64()) * 1000; }
    // A wait of at least 15 ms keeps the loop below about 67 frames a second and leaves the
    // processor idle in between.
    void betweenFrames() override { SDL_Delay(15); }
};

// A file written as the session goes; its folder is made first.
std::optional<std::string> openStream(sim::HostStream& stream, const fs::path& path,
                                      const char* what) {
    std::error_code error;
    // A bare name such as session.txt has no parent, and asking to create an empty path would be
    // an error.
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), error);
    }
    // When the folder could not be made the stream is not opened, so the message gives the
    // folder's error.
    const auto failure = error ? std::optional(error.message()) : stream.open(path);
    if (failure) {
        return path.string() + ": cannot write the " + what + ": " + *failure;
    }
    return std::nullopt;
}

// SDL's video for as long as the window runs.
struct Video {
    Video() : started(SDL_Init(SDL_INIT_VIDEO) == 0) {}
    // SDL allows SDL_Quit after a failed SDL_Init, so no test of started is needed.
    ~Video() { SDL_Quit(); }
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;
    bool started;
};

// Without a display SDL falls back to drawing nowhere; only a chosen driver may.
std::optional<std::string> whyNoVideo(const Video& video) {
    // This test comes first because SDL_GetCurrentVideoDriver returns null without video, and a
    // std::string must not be built from null.
    if (!video.started) {
        return std::string("kavri-sim play: cannot open a window: ") + SDL_GetError();
    }
    const std::string driverName = SDL_GetCurrentVideoDriver();
    if ((driverName == "offscreen" || driverName == "dummy") &&
        SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        return std::string("kavri-sim play: no display to show the window on (set DISPLAY, or "
                           "SDL_VIDEODRIVER=dummy to run without one)");
    }
    return std::nullopt;
}

// The files of a session, written line by line as it goes.
struct SessionFiles {
    sim::HostStream trace;
    sim::HostStream record;

    // Stops at the first failure: when the trace cannot be opened, the recording is not touched.
    std::optional<std::string> open(const PlayRequest& request) {
        auto failure = request.trace ? openStream(trace, *request.trace, "trace") : std::nullopt;
        if (!failure && request.record) {
            failure = openStream(record, *request.record, "recording");
        }
        return failure;
    }
    // Why the trace could not be written, when it could not.
    std::optional<std::string> traceFault(const PlayRequest& request) const {
        // The trace stream is used only when request.trace is set, so a failure here means that
        // the path below exists.
        if (!trace.failure()) {
            return std::nullopt;
        }
        return request.trace->string() + ": cannot write the trace: " + *trace.failure();
    }
};

// The ends of a session, the first fault first: a file that cannot be written, then a
// command that could not be carried out, then a missed expectation.
int sessionEnd(const PlayRequest& request, SessionFiles& files, const PlaySession& session,
               bool faulted, std::ostream& output, std::ostream& errors) {
    for (const auto& [stream, file, what] :
         {std::tuple{&files.trace, request.trace, "trace"},
          std::tuple{&files.record, request.record, "recording"}}) {
        if (stream->isOpen()) {
            // A failure that stood before the close is not printed again here; the caller's
            // faulted argument has to account for it. One that first appears while closing is
            // printed and counted.
            const bool failedBefore = stream->failure().has_value();
            if (const auto failure = stream->close(); failure && !failedBefore) {
                errors << file->string() << ": cannot write the " << what << ": " << *failure
                       << '\n';
                faulted = true;
            }
        }
    }
    // Said after a fault as well, because the lines recorded up to then are kept.
    if (request.record && !files.record.failure()) {
        output << "session recorded in " << request.record->string() << '\n';
    }
    // A fault outranks a missed expectation: a session with both ends with 3, not 4.
    if (faulted || session.commandFailed()) {
        return 3;
    }
    return session.missedExpectations() > 0 ? 4 : 0;
}

// The order of the locals matters, since they are destroyed in reverse: the phone goes before the
// sink it points to, and the sink before the files and notices it was given.
int playOnDevice(const PlayRequest& request, const fs::path& device, const std::string& opening,
                 std::ostream& output, std::ostream& errors, PlayDriver& driver) {
    SessionFiles files;
    Notices notices(output, errors);
    PlayTrace traceSink(notices, request.trace ? &files.trace : nullptr);
    sim::SimPhone phone(device);
    // Opened after the phone is built, so a device folder that makes SimPhone throw leaves no new
    // trace or recording behind. Such an error passes to runPlay, as the try block starts further
    // down.
    if (const auto failure = files.open(request)) {
        errors << *failure << '\n';
        return 3;
    }
    phone.trace.setSink(&traceSink);
    fs::create_directories(request.out);
    const auto scenarioName = request.scenario ? request.scenario->string() : std::string("play");
    // When recording, the session goes by the recording's name, because its line numbers count
    // lines of that file. placeInOpening turns them back for the opening scenario.
    PlaySession session(phone, request.out,
                        request.record ? request.record->string() : scenarioName, notices,
                        request.record ? &files.record : nullptr);
    const auto fault = [&] {
        const auto trace = files.traceFault(request);
        return trace ? trace : session.recordingFault();
    };
    try {
        if (const auto failure = session.open(opening, scenarioName)) {
            errors << *failure << '\n';
            sessionEnd(request, files, session, true, output, errors);
            return 3;
        }
        // Stays Fault when the window is never run, so a file that failed during the opening
        // scenario gives exit code 3.
        WindowEnd end = WindowEnd::Fault;
        if (const auto why = fault()) {
            errors << *why << '\n';
        } else {
            // Lives for this block only, so SDL is shut down before the phone is stopped and
            // saved.
            const Video video;
            if (const auto noVideo = whyNoVideo(video)) {
                errors << *noVideo << '\n';
                // Called to close the files; its result is dropped because a missing display has
                // its own code, 5.
                sessionEnd(request, files, session, false, output, errors);
                return 5;
            }
            end = runWindow(session, phone, notices, request.zoom, driver, fault, errors);
        }
        // Stopping comes before the save, so that registry changes made while stopping are written
        // too.
        session.host().stop();
        const auto unsaved = saveDeviceRegistry(phone);
        if (unsaved) {
            errors << *unsaved << '\n';
        }
        const int code =
            sessionEnd(request, files, session, end == WindowEnd::Fault || unsaved, output, errors);
        // The files are closed first in either case; then a window that could not be opened
        // outranks whatever code they gave.
        return end == WindowEnd::NoWindow ? 5 : code;
    } catch (const sim::DeviceError& error) {
        // The device refuses what appeared in it: the session ends, keeping what it recorded.
        errors << error.what() << '\n';
        sessionEnd(request, files, session, true, output, errors);
        return 2;
    }
}

} // namespace

int runPlay(const PlayRequest& request, std::ostream& output, std::ostream& errors,
            PlayDriver* driver) {
    SystemDriver systemDriver;
    PlayDriver& chosen = driver != nullptr ? *driver : systemDriver;
    std::string opening;
    if (request.scenario) {
        scenario::Scenario checked;
        if (const auto error =
                scenario::loadScenario(request.scenario->string(), simChecks(), checked)) {
            errors << error->text() << '\n';
            return 2;
        }
        if (const auto reason = scenario::readWholeFile(*request.scenario, opening)) {
            errors << request.scenario->string() << ": the scenario file " << *reason << '\n';
            return 2;
        }
    }
    // Every host path is checked before the window opens, so no session is lost at its end.
    std::optional<std::string> fault = checkFolderArgument(request.out, "--out");
    for (const auto& [file, option] :
         {std::pair{request.record, "--record"}, std::pair{request.trace, "--trace"}}) {
        fault = fault || !file ? fault : checkFileArgument(*file, option);
    }
    fault = fault ? fault : checkWritableFolder(request.out, "--out");
    if (!fault && request.device) {
        fault = checkFolderArgument(*request.device, "--device");
        fault = fault ? fault : checkDeviceFolder(*request.device);
        for (const auto& [file, option] :
             {std::pair{request.record, "--record"}, std::pair{request.trace, "--trace"}}) {
            fault = fault || !file ? fault : checkOutsideDevice(*file, *request.device, option);
        }
    }
    if (fault) {
        errors << *fault << '\n';
        return 2;
    }
    try {
        if (request.device) {
            return playOnDevice(request, *request.device, opening, output, errors, chosen);
        }
        const sim::ScratchFolder scratch("kavri-device-");
        return playOnDevice(request, scratch.path(), opening, output, errors, chosen);
    } catch (const sim::DeviceError& error) {
        errors << error.what() << '\n';
        return 2;
    }
}

} // namespace kavri::app
