// What a scenario asks of a phone, one call per command: the simulated phone is one engine, the
// real library in a Today host under Wine another. The runner turns each checked command into
// one of these calls; an engine records the host's own events (entry, shots, dialogs) in the
// trace it shares with the runner, and the item's effects come from the tracing platform.
#pragma once

#include "platform/records.h"
#include "scenario.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kavri::scenario {

// Why a command could not be carried out; nullopt when it was.
using Failure = std::optional<std::string>;

struct ScreenSetting {
    int32_t width = 240;
    int32_t height = 320;
    int32_t dpiX = 96;
    int32_t dpiY = 96;
};

struct ColourSetting {
    Colour text = rgb(0x00, 0x00, 0x00);
    Colour highlight = rgb(0x31, 0x6A, 0xC5);
    Colour highlightedText = rgb(0xFF, 0xFF, 0xFF);
};

struct WindowSize {
    int32_t width = 0;
    int32_t height = 0;
};

// Where an expectation finds its references and leaves what it found.
struct ExpectPlaces {
    std::filesystem::path scenarioFolder; // references are named from here
    std::filesystem::path outFolder;      // NAME_err.png and NAME_diff.png go here
    bool updateReferences = false;
    std::function<std::u16string(const std::string&)> devicePath;
    std::string pictureStem; // NAME of NAME_err.png and NAME_diff.png
};

// What a tap or hold by name aims at: a mode's icon, the settings icon or the date.
struct TapTarget {
    enum Kind { Mode, Settings, Date } kind = Mode;
    int32_t mode = 0;
};

class ScenarioEngine {
  public:
    virtual ~ScenarioEngine() = default;

    // Screen and locale take effect at the next start or options page.
    virtual void setScreen(const ScreenSetting& screen) = 0;
    virtual void setLocale(const std::string& name) = 0;
    virtual void setClock(const LocalTime& time) = 0;
    // Asked only before the first start.
    virtual void setModulePath(std::u16string_view devicePath) = 0;
    // What only a simulated phone has: the operator, its signal and the telephony lines.
    virtual Failure setOperator(const std::optional<std::u16string>& name, uint32_t level) = 0;
    virtual Failure setLines(const std::vector<std::u16string>& names) = 0;
    // Device paths from "\".
    virtual Failure writeFile(std::u16string_view devicePath, std::span<const uint8_t> bytes) = 0;
    virtual Failure deleteFile(std::u16string_view devicePath) = 0;
    // A .reg file on the host; a fault comes back as "FILE:LINE: what is wrong".
    virtual Failure importRegistry(const std::filesystem::path& regFile) = 0;
    virtual Failure addWindow(std::u16string_view title) = 0;
    virtual Failure setCompanion(bool present) = 0;
    virtual void setColours(const ColourSetting& colours) = 0;

    // A failure when the library cannot be installed or loaded.
    virtual Failure start(bool enabled) = 0;
    virtual void stop() = 0;
    virtual bool libraryLoaded() const = 0;
    // The item window's client size; nullopt while there is no item window.
    virtual std::optional<WindowSize> itemWindowSize() const = 0;
    virtual void wait(int64_t milliseconds) = 0;
    // Records every field of the item's state as a "state" event.
    virtual Failure inspect() = 0;
    // Writes a PNG of the screen (or of the item window) and records a "shot" event.
    virtual Failure shot(bool itemOnly, const std::filesystem::path& file) = 0;

    // Points in item-window coordinates, checked by the runner to lie inside it.
    virtual void tap(Point point, bool hold) = 0;
    // The centre of what the item shows for the target now, in item-window coordinates, or why
    // it is not shown. Only an engine that watches the item's paints finds one.
    virtual std::variant<Point, std::string> locate(const TapTarget&) const {
        return std::string("a tap by name needs kavri-sim: this host does not watch the item's "
                           "paints");
    }
    virtual void select() = 0;
    virtual void deselect() = 0;
    virtual void key(uintptr_t virtualKey) = 0;
    virtual void action(std::optional<Point> point) = 0;
    virtual void refresh() = 0;
    virtual void clearCache() = 0;
    virtual void query() = 0;

    virtual Failure openOptions() = 0;
    virtual bool optionsOpen() const = 0;
    // A failure when no control shows the label (looked up as a key of the language document).
    virtual Failure clickOption(std::u16string_view labelKey) = 0;
    virtual Failure typeOption(std::u16string_view text) = 0;
    virtual Failure optionsArrow(bool up) = 0;
    virtual void optionsOk() = 0;

    // An `expect` line: "expected ..., got ..." when it is not met; the run goes on.
    virtual std::optional<std::string> expect(const ScenarioCommand& command,
                                              const ExpectPlaces& places) = 0;

    // Runs the message loop until nothing is pending, paints included; after every command.
    virtual void settle() = 0;
};

} // namespace kavri::scenario
