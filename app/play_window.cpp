/*
 * Runs the play window as one loop that turns SDL events into calls on the session and draws the
 * phone's screen with a status line below it. Each pass takes the time once, hands the elapsed
 * part to the session, checks for a hold, drains the events, and only then composes and shows a
 * frame. The window is opened by the first frame shown, because its size comes from that frame.
 * Zoom is a whole number kept in one place, used both to draw the picture and to turn mouse
 * positions back into screen coordinates.
 */
#include "play_window.h"

#include "play_keys.h"
#include "render/text_renderer.h"
#include "text_codec.h"

#include <SDL.h>
#include <algorithm>
#include <ostream>

namespace kavri::app {

namespace {

// Real time the button must stay down before the press counts as a hold.
constexpr int64_t holdMicroseconds = 1'000'000;
// These three sizes are for scale 1; the drawing code multiplies them by the phone's scale.
constexpr int32_t rowHeight = 14;
constexpr int32_t fontHeight = 11;
constexpr int32_t keyColumn = 54;
constexpr uint32_t barColour = 0x202020;

// Owns the SDL handles, all null until the first frame is shown. The frame size is in unzoomed
// pixels. The texture belongs to the renderer and the renderer to the window, so they are
// destroyed in that order.
struct SdlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    PixelSize frame;
    int zoom = 1;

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

struct Painter {
    const sim::TextRenderer* text;
    int32_t scale;

    void line(sim::Framebuffer& target, const std::string& words, int32_t left, int32_t top,
              uint32_t format = sim::TextLeft) const {
        // Without a text renderer the bars are still drawn, only without words.
        if (text == nullptr || words.empty()) {
            return;
        }
        const Rect all{0, 0, target.width(), target.height()};
        text->drawText(target, sim::fromUtf8(words),
                       Rect{left, top, target.width() - 4 * scale, top + rowHeight * scale},
                       format | sim::TextVCenter | sim::TextSingleLine,
                       sim::FontSpec{fontHeight * scale, 400}, 0xFFFFFF, all);
    }
};

// Rows of a framebuffer as wide as the picture, put over it from row `top` on.
void putRows(sim::Picture& frame, int32_t top, const sim::Framebuffer& rows) {
    // Rows and columns beyond the picture are cut off, so a panel taller than the frame cannot
    // write past its pixels. The top byte is set to make each copied pixel opaque.
    const auto pixels = rows.pixels();
    for (int32_t y = 0; y < rows.height() && top + y < frame.height; ++y) {
        for (int32_t x = 0; x < rows.width() && x < frame.width; ++x) {
            frame.pixels[static_cast<size_t>((top + y) * frame.width + x)] =
                0xFF000000u | pixels[static_cast<size_t>(y * rows.width() + x)];
        }
    }
}

sim::Framebuffer keysPanel(const Painter& paint, int32_t width) {
    const auto keys = playKeys();
    const int32_t row = rowHeight * paint.scale;
    // One row more than there are keys leaves half a row free above and below: ten keys at scale 1
    // give 154 pixels, with text from 7 to 147.
    sim::Framebuffer panel(width, row * static_cast<int32_t>(keys.size() + 1), barColour);
    for (size_t i = 0; i < keys.size(); ++i) {
        const int32_t top = row / 2 + static_cast<int32_t>(i) * row;
        paint.line(panel, keys[i].keys, 4 * paint.scale, top);
        paint.line(panel, keys[i].does, keyColumn * paint.scale, top);
    }
    return panel;
}

// The phone's screen with the status line below it: the time and speed, then the latest notice.
sim::Picture composeFrame(PlaySession& session, const Notices& notices, const Painter& paint,
                          bool showKeys) {
    sim::Picture frame = session.host().screenshot();
    const int32_t row = rowHeight * paint.scale;
    sim::Framebuffer bar(frame.width, statusLineHeight(paint.scale), barColour);
    paint.line(bar, session.status(), 4 * paint.scale, 0);
    paint.line(bar, "? keys", 0, 0, sim::TextRight);
    paint.line(bar, notices.current(), 4 * paint.scale, row);
    // Pixels are stored row by row, so growing the vector adds room at the bottom. The height must
    // grow before the bar is copied, since the copy stops at the frame's height: 320 rows at scale
    // 1 become 348, and the bar starts at row 320.
    frame.pixels.resize(frame.pixels.size() + bar.pixels().size());
    frame.height += bar.height();
    putRows(frame, frame.height - bar.height(), bar);
    if (showKeys) {
        putRows(frame, 0, keysPanel(paint, frame.width));
    }
    return frame;
}

void fitWindow(SdlWindow& sdl, int zoom) {
    sdl.zoom = zoom;
    SDL_SetWindowSize(sdl.window, sdl.frame.width * zoom, sdl.frame.height * zoom);
}

// The room the display leaves a window, less its frame when the system says how wide that is.
PixelSize displayRoom(SDL_Window* window) {
    SDL_Rect usable{0, 0, 0, 0};
    // Before a window exists, or when its display is unknown, the first display is measured.
    const int display = window != nullptr ? std::max(SDL_GetWindowDisplayIndex(window), 0) : 0;
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) {
        // No room at all makes fitZoom fall back to 1.
        return {0, 0};
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    if (window != nullptr && SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) {
        top = left = bottom = right = 0;
    }
    return {usable.w - left - right, usable.h - top - bottom};
}

bool openWindow(SdlWindow& sdl, PixelSize frame, std::optional<int> zoom, std::ostream& errors) {
    sdl.frame = frame;
    // A first guess, made without the width of the window's frame, which is known only once the
    // window exists.
    sdl.zoom = zoom.value_or(fitZoom(frame, displayRoom(nullptr)));
    sdl.window =
        SDL_CreateWindow("kavri-sim play", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         frame.width * sdl.zoom, frame.height * sdl.zoom, SDL_WINDOW_RESIZABLE);
    sdl.renderer = sdl.window == nullptr ? nullptr : SDL_CreateRenderer(sdl.window, -1, 0);
    if (sdl.renderer == nullptr) {
        errors << "kavri-sim play: cannot open a window: " << SDL_GetError() << '\n';
        return false;
    }
    // The status line always shows: the window is never smaller than the frame.
    SDL_SetWindowMinimumSize(sdl.window, frame.width, frame.height);
    // A zoom asked for by the caller is kept as it is; only a guessed one is corrected now that
    // the borders can be measured.
    if (!zoom) {
        if (const int fitting = fitZoom(frame, displayRoom(sdl.window)); fitting != sdl.zoom) {
            fitWindow(sdl, fitting);
        }
    }
    return true;
}

bool showFrame(SdlWindow& sdl, const sim::Picture& frame, std::optional<int> zoom,
               std::ostream& errors) {
    const PixelSize size{frame.width, frame.height};
    if (sdl.window == nullptr && !openWindow(sdl, size, zoom, errors)) {
        return false;
    }
    // The texture has a fixed size, so it is made anew when the picture changes size. On the first
    // frame openWindow has already stored the size, and only the texture is missing.
    if (sdl.texture == nullptr || sdl.frame.width != size.width ||
        sdl.frame.height != size.height) {
        if (sdl.texture != nullptr) {
            SDL_DestroyTexture(sdl.texture);
        }
        sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, size.width, size.height);
        if (sdl.frame.width != size.width || sdl.frame.height != size.height) {
            sdl.frame = size;
            SDL_SetWindowMinimumSize(sdl.window, size.width, size.height);
            fitWindow(sdl, sdl.zoom);
        }
    }
    SDL_UpdateTexture(sdl.texture, nullptr, frame.pixels.data(),
                      frame.width * static_cast<int>(sizeof(uint32_t)));
    // The window can be larger than the zoomed picture, so the rest of it is cleared to black.
    SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl.renderer);
    const SDL_Rect target{0, 0, frame.width * sdl.zoom, frame.height * sdl.zoom};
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

// Keys that act in the options dialog; false for the others.
bool dialogKey(PlaySession& session, SDL_Keycode key) {
    if (key == SDLK_UP || key == SDLK_DOWN) {
        // The time owed goes to the phone first, so the command happens at the moment the key was
        // pressed.
        session.flushTime();
        session.command(std::string("options ") + navigationKey(key));
    } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        session.flushTime();
        session.command("options ok");
    } else if (key >= SDLK_0 && key <= SDLK_9) {
        // SDL's key codes for the digits are their ASCII characters. While the dialog is open they
        // are typed into it and do not reach the speed keys.
        session.typeKey(static_cast<char>(key));
    } else if (key == SDLK_BACKSPACE) {
        session.eraseKey();
    } else {
        return false;
    }
    return true;
}

// Keys that act on the phone or on virtual time; false for the others.
bool phoneKey(PlaySession& session, SDL_Keycode key) {
    if (const char* direction = navigationKey(key)) {
        session.padKey(std::string("key ") + direction);
    } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        session.padKey("action");
    } else if (key == SDLK_o) {
        session.flushTime();
        session.command("options open");
    } else if (key == SDLK_n) {
        session.nextOperator();
    } else if (key == SDLK_PLUS || key == SDLK_EQUALS || key == SDLK_KP_PLUS) {
        session.stepSignal(1);
    } else if (key == SDLK_MINUS || key == SDLK_KP_MINUS) {
        session.stepSignal(-1);
    } else if (key == SDLK_s) {
        session.takeShot();
    } else if (key == SDLK_SPACE) {
        session.togglePause();
    } else if (key >= SDLK_1 && key <= SDLK_3) {
        // The range of keys matches the three speeds: key 1 gives index 0, speed 1, and key 3
        // gives index 2, speed 3600.
        session.setSpeed(PlaySession::speeds[key - SDLK_1]);
    } else if (key == SDLK_m) {
        session.jumpToNextMinute();
    } else if (key == SDLK_d) {
        session.jumpToNextDay();
    } else {
        return false;
    }
    return true;
}

// A press in progress, its point in screen coordinates and its start in real time. Once held is
// set, the release does nothing more, so one press is never both a hold and a tap.
struct Stylus {
    bool down = false;
    bool held = false;
    int64_t since = 0;
    Point point;
};

// What the frame of the loop needs besides the session.
struct WindowState {
    SdlWindow sdl;
    Stylus stylus;
    bool showKeys = false;
};

// The stylus and the window's own events; false when the window is to close.
bool handleEvent(PlaySession& session, WindowState& state, const SDL_Event& event, int64_t now) {
    if (event.type == SDL_QUIT) {
        // Time up to the closing still reaches the phone.
        session.flushTime();
        return false;
    }
    if (event.type == SDL_KEYDOWN) {
        const SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_q) {
            session.note("session ended");
            return false;
        }
        if (key == SDLK_QUESTION || key == SDLK_SLASH || key == SDLK_h) {
            state.showKeys = !state.showKeys;
            session.note(state.showKeys ? "keys shown" : "keys hidden");
        } else if (!(session.host().optionsOpen() && dialogKey(session, key))) {
            phoneKey(session, key);
        }
    } else if (event.type == SDL_WINDOWEVENT &&
               event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && state.sdl.window != nullptr) {
        // Never so large that the status line falls off the display.
        const int zoom =
            std::min(nearestZoom(state.sdl.frame, {event.window.data1, event.window.data2}),
                     fitZoom(state.sdl.frame, displayRoom(state.sdl.window)));
        // Snaps the window to a whole zoom. With a frame of 240 by 348, dragging to 500 by 700
        // gives zoom 2 and a window of 480 by 696. The resize brings another size event, which
        // then matches and ends the exchange.
        if (zoom * state.sdl.frame.width != event.window.data1 ||
            zoom * state.sdl.frame.height != event.window.data2) {
            fitWindow(state.sdl, zoom);
        }
        state.sdl.zoom = zoom;
    } else if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
        const int zoom = state.sdl.zoom;
        // The point is fixed where the button went down; later movement is ignored. At zoom 2,
        // window column 301 is screen column 150.
        state.stylus =
            Stylus{true, false, now, Point{event.button.x / zoom, event.button.y / zoom}};
    } else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT &&
               state.stylus.down) {
        if (!state.stylus.held) {
            session.press(state.stylus.point, false);
        }
        state.stylus.down = false;
    }
    return true;
}

} // namespace

// The largest whole zoom at which the frame fits the room both ways: 240 by 348 in 1000 by 700
// gives the smaller of 4 and 2. A room too small still gives 1.
int fitZoom(PixelSize frame, PixelSize room) {
    if (frame.width <= 0 || frame.height <= 0) {
        return 1;
    }
    return std::clamp(std::min(room.width / frame.width, room.height / frame.height), 1, maxZoom);
}

int nearestZoom(PixelSize frame, PixelSize size) {
    if (frame.width <= 0 || frame.height <= 0) {
        return 1;
    }
    // Adding half a frame before dividing rounds to the nearest zoom, halves upwards: for a width
    // of 240, 600 gives 3 and 599 gives 2.
    const int across = (2 * size.width + frame.width) / (2 * frame.width);
    const int down = (2 * size.height + frame.height) / (2 * frame.height);
    return std::clamp(std::min(across, down), 1, maxZoom);
}

int statusLineHeight(int scale) {
    // Two rows, one for the time and speed and one for the notice; 56 pixels at scale 2.
    return 2 * rowHeight * scale;
}

WindowEnd runWindow(PlaySession& session, sim::SimPhone& phone, Notices& notices,
                    std::optional<int> zoom, PlayDriver& driver,
                    const std::function<std::optional<std::string>()>& fault,
                    std::ostream& errors) {
    const auto text = sim::TextRenderer::create();
    WindowState state;
    int64_t last = driver.realMicroseconds();
    for (;;) {
        // Hand edits of the device's documents are taken in before anything of this frame.
        phone.deviceFiles.noticeHostChanges();
        // Time passes before the input of this frame, so a recorded wait comes before it.
        const int64_t now = driver.realMicroseconds();
        notices.setNow(now);
        session.elapse(now - last);
        last = now;
        Stylus& stylus = state.stylus;
        // The hold is reported while the button is still down, at the first frame a full second
        // after the press. It is checked before the events are read, so a release arriving in this
        // same frame no longer makes a tap.
        if (stylus.down && !stylus.held && now - stylus.since >= holdMicroseconds) {
            stylus.held = true;
            session.press(stylus.point, true);
        }
        SDL_Event event;
        bool open = true;
        // Reading stops at the event that closes the window; later ones are not carried out.
        while (open && SDL_PollEvent(&event) != 0) {
            open = handleEvent(session, state, event, now);
        }
        // Checked before the closing, so a fault in the last frame is reported as a fault and not
        // as a normal end.
        if (const auto why = fault()) {
            errors << *why << '\n';
            return WindowEnd::Fault;
        }
        if (!open) {
            return WindowEnd::Closed;
        }
        const Painter paint{text.get(), phone.scale()};
        if (!showFrame(state.sdl, composeFrame(session, notices, paint, state.showKeys), zoom,
                       errors)) {
            return WindowEnd::NoWindow;
        }
        driver.betweenFrames();
    }
}

} // namespace kavri::app
