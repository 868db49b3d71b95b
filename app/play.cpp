#include "play.h"

#include "host_files.h"
#include "play_session.h"
#include "render/text_renderer.h"
#include "scratch_folder.h"
#include "support_errors.h"
#include "text_codec.h"

#include <SDL.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>

namespace kavri::app {

namespace fs = std::filesystem;

namespace {

constexpr int64_t holdMicroseconds = 1'000'000;

class SystemDriver : public PlayDriver {
  public:
    int64_t realMicroseconds() override { return static_cast<int64_t>(SDL_GetTicks64()) * 1000; }
    void betweenFrames() override { SDL_Delay(15); }
};

struct SdlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;

    ~SdlWindow() {
        if (texture != nullptr) {
            SDL_DestroyTexture(texture);
        }
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
    }
};

// The phone's screen with the status line below it.
sim::Picture composeFrame(PlaySession& session, const sim::SimPhone& phone,
                          const sim::TextRenderer* text) {
    sim::Picture frame = session.host().screenshot();
    const int32_t scale = phone.scale();
    const int32_t barHeight = 14 * scale;
    sim::Framebuffer bar(frame.width, barHeight, 0x202020);
    const Rect all{0, 0, frame.width, barHeight};
    if (text != nullptr) {
        text->drawText(
            bar, sim::fromUtf8(session.status()), Rect{4 * scale, 0, frame.width, barHeight},
            sim::TextVCenter | sim::TextSingleLine, sim::FontSpec{11 * scale, 400}, 0xFFFFFF, all);
    }
    for (const uint32_t pixel : bar.pixels()) {
        frame.pixels.push_back(0xFF000000u | pixel);
    }
    frame.height += barHeight;
    return frame;
}

bool showFrame(SdlWindow& sdl, const sim::Picture& frame, int zoom, std::ostream& errors) {
    if (sdl.window == nullptr) {
        sdl.window =
            SDL_CreateWindow("kavri-sim play", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             frame.width * zoom, frame.height * zoom, 0);
        sdl.renderer = sdl.window == nullptr ? nullptr : SDL_CreateRenderer(sdl.window, -1, 0);
        if (sdl.renderer == nullptr) {
            errors << "kavri-sim play: cannot open a window: " << SDL_GetError() << '\n';
            return false;
        }
    }
    if (sdl.width != frame.width || sdl.height != frame.height) {
        if (sdl.texture != nullptr) {
            SDL_DestroyTexture(sdl.texture);
        }
        sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
        sdl.width = frame.width;
        sdl.height = frame.height;
        SDL_SetWindowSize(sdl.window, frame.width * zoom, frame.height * zoom);
    }
    SDL_UpdateTexture(sdl.texture, nullptr, frame.pixels.data(),
                      frame.width * static_cast<int>(sizeof(uint32_t)));
    SDL_RenderClear(sdl.renderer);
    const SDL_Rect target{0, 0, frame.width * zoom, frame.height * zoom};
    SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, &target);
    SDL_RenderPresent(sdl.renderer);
    return true;
}

const char* navigationKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_LEFT:
        return "left";
    case SDLK_RIGHT:
        return "right";
    case SDLK_UP:
        return "up";
    case SDLK_DOWN:
        return "down";
    default:
        return nullptr;
    }
}

void handleKey(PlaySession& session, SDL_Keycode key) {
    const bool dialog = session.host().optionsOpen();
    const char* direction = navigationKey(key);
    if (dialog && (key == SDLK_UP || key == SDLK_DOWN)) {
        session.flushTime();
        session.command(std::string("options ") + direction);
    } else if (direction != nullptr) {
        session.flushTime();
        session.command(std::string("key ") + direction);
    } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        session.flushTime();
        session.command(dialog ? "options ok" : "action");
    } else if (dialog && key >= SDLK_0 && key <= SDLK_9) {
        session.typeKey(static_cast<char>(key));
    } else if (dialog && key == SDLK_BACKSPACE) {
        session.eraseKey();
    } else if (key == SDLK_o && !dialog) {
        session.flushTime();
        session.command("options open");
    } else if (key == SDLK_SPACE) {
        session.togglePause();
    } else if (key >= SDLK_1 && key <= SDLK_3) {
        session.setSpeed(PlaySession::speeds[key - SDLK_1]);
    } else if (key == SDLK_m) {
        session.jumpToNextMinute();
    } else if (key == SDLK_d) {
        session.jumpToNextDay();
    }
}

struct Stylus {
    bool down = false;
    bool held = false;
    int64_t since = 0;
    Point point;
};

// Runs the window until it is closed.
bool loop(PlaySession& session, sim::SimPhone& phone, int zoom, PlayDriver& driver,
          std::ostream& errors) {
    const auto text = sim::TextRenderer::create();
    SdlWindow sdl;
    Stylus stylus;
    int64_t last = driver.realMicroseconds();
    for (;;) {
        // Hand edits of the device's documents are taken in before anything of this frame.
        phone.deviceFiles.noticeHostChanges();
        // Time passes before the input of this frame, so a recorded wait comes before it.
        const int64_t now = driver.realMicroseconds();
        session.elapse(now - last);
        last = now;
        if (stylus.down && !stylus.held && now - stylus.since >= holdMicroseconds) {
            stylus.held = true;
            session.press(stylus.point, true);
        }
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (event.type == SDL_QUIT ||
                (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_q)) {
                session.flushTime();
                return true;
            }
            if (event.type == SDL_KEYDOWN) {
                handleKey(session, event.key.keysym.sym);
            } else if (event.type == SDL_MOUSEBUTTONDOWN &&
                       event.button.button == SDL_BUTTON_LEFT) {
                stylus =
                    Stylus{true, false, now, Point{event.button.x / zoom, event.button.y / zoom}};
            } else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT &&
                       stylus.down) {
                if (!stylus.held) {
                    session.press(stylus.point, false);
                }
                stylus.down = false;
            }
        }
        if (!showFrame(sdl, composeFrame(session, phone, text.get()), zoom, errors)) {
            return false;
        }
        driver.betweenFrames();
    }
}

std::optional<std::string> readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int playOnDevice(const PlayRequest& request, const fs::path& device, const std::string& opening,
                 std::ostream& output, std::ostream& errors, PlayDriver& driver) {
    std::ofstream traceFile;
    trace::StreamSink traceSink(traceFile);
    sim::SimPhone phone(device);
    if (request.trace) {
        traceFile.open(*request.trace, std::ios::trunc);
        if (!traceFile) {
            errors << request.trace->string() << ": cannot write the trace\n";
            return 2;
        }
        phone.trace.setSink(&traceSink);
    }
    fs::create_directories(request.out);
    const auto scenarioName = request.scenario ? request.scenario->string() : std::string("play");
    PlaySession session(phone, request.out,
                        request.record ? request.record->string() : scenarioName);
    if (const auto failure = session.open(opening, scenarioName)) {
        errors << failure->text() << '\n';
        return 3;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        errors << "kavri-sim play: cannot open a window: " << SDL_GetError() << '\n';
        return 5;
    }
    // Without a display SDL falls back to drawing nowhere; only a chosen driver may.
    const std::string driverName = SDL_GetCurrentVideoDriver();
    if ((driverName == "offscreen" || driverName == "dummy") &&
        SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        SDL_Quit();
        errors << "kavri-sim play: no display to show the window on (set DISPLAY, or "
                  "SDL_VIDEODRIVER=dummy to run without one)\n";
        return 5;
    }
    const bool shown = loop(session, phone, request.zoom, driver, errors);
    SDL_Quit();
    session.host().stop();
    phone.saveRegistry();
    for (const auto& failure : session.failures()) {
        errors << failure << '\n';
    }
    if (request.record) {
        std::ofstream record(*request.record, std::ios::binary | std::ios::trunc);
        record << session.recording();
        if (!record) {
            errors << request.record->string() << ": cannot write the recording\n";
            return 2;
        }
        output << "session recorded in " << request.record->string() << '\n';
    }
    return shown ? 0 : 5;
}

} // namespace

int runPlay(const PlayRequest& request, std::ostream& output, std::ostream& errors,
            PlayDriver* driver) {
    SystemDriver systemDriver;
    PlayDriver& chosen = driver != nullptr ? *driver : systemDriver;
    std::string opening;
    if (request.scenario) {
        const auto text = readText(*request.scenario);
        if (!text) {
            errors << request.scenario->string() << ":0: cannot read the scenario file\n";
            return 2;
        }
        opening = *text;
        Scenario checked;
        if (const auto error = parseScenario(opening, request.scenario->string(), checked)) {
            errors << error->text() << '\n';
            return 2;
        }
    }
    // Every host path is checked before the window opens, so no session is lost at its end.
    std::optional<std::string> fault = checkFolderArgument(request.out, "--out");
    for (const auto& [file, option] :
         {std::pair{request.record, "--record"}, std::pair{request.trace, "--trace"}}) {
        fault = fault || !file ? fault : checkFileArgument(*file, option);
    }
    if (!fault && request.device) {
        fault = checkFolderArgument(*request.device, "--device");
        fault = fault ? fault : checkDeviceFolder(*request.device);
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
