#include "expect.h"

#include "host_files.h"
#include "scenario_touch.h"
#include "sim_engine.h"
#include "text_codec.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace kavri::app {

namespace fs = std::filesystem;

namespace {

// The largest difference among the three low bytes; the top byte is ignored. 0xFF102030 against
// 0x00102838 gives 8, from 0x20 to 0x28 and from 0x30 to 0x38. The bytes are made signed before
// subtracting, as an unsigned difference would wrap around.
int channelDifference(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                         static_cast<int>((b >> shift) & 0xFF)));
    }
    return worst;
}

// The buffer fits exactly: a hash sign, six digits and the closing null. The mask drops the top
// byte, which would add digits: 0xFF00C0FF becomes "#00c0ff".
std::string hexColour(uint32_t pixel) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", pixel & 0xFFFFFF);
    return text;
}

// Printable, on one line, and not too long to read.
std::string shown(std::string text) {
    std::string out = "\"";
    for (const char c : text) {
        out += c == '\n'   ? std::string("\\n")
               : c == '\r' ? std::string("\\r")
               : c == '\t' ? std::string("\\t")
                           : std::string(1, c);
    }
    // The length counts bytes after escaping and includes the opening quote, so up to 199 bytes of
    // text remain before the dots.
    if (out.size() > 200) {
        out = out.substr(0, 200) + "...";
    }
    return out + "\"";
}

// The value of a state field; "clock.hour" names a part of a record.
std::optional<nlohmann::json> stateField(const nlohmann::json& state, const std::string& name) {
    // Walks down one name part per round. For "clock.hour" the first round takes "clock" and moves
    // to position 6; the second finds no further dot, takes "hour" and moves to 11, past the
    // length of 10, which ends the loop.
    const nlohmann::json* value = &state;
    size_t from = 0;
    while (from <= name.size()) {
        const size_t dot = std::min(name.find('.', from), name.size());
        const auto part = name.substr(from, dot - from);
        // The const operator[] of the JSON library must not be asked for a missing key, so this
        // test has to come first. It also ends the walk when a name goes on below a plain value,
        // or has an empty part the record does not hold.
        if (!value->is_object() || !value->contains(part)) {
            return std::nullopt;
        }
        value = &(*value)[part];
        from = dot + 1;
    }
    return *value;
}

// Strings lose their JSON quotes, so that a scenario can write Loud and not "\"Loud\"". Other
// values are compared by their JSON text, such as 3 or true.
std::string wordOf(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// Why the reference cannot be read as a picture; nullopt when it can.
std::optional<std::string> unreadable(const fs::path& reference,
                                      std::optional<sim::Picture>& picture) {
    std::error_code error;
    // The type is asked and not the error code, because a missing file may set the code too. Links
    // are followed, so a link to a picture counts as a file.
    const auto type = fs::status(reference, error).type();
    if (type == fs::file_type::not_found) {
        return "no reference picture (--update-references writes it)";
    }
    if (type != fs::file_type::regular) {
        return "a reference that is not a file";
    }
    // Filled in just this last step: after a nullopt result the caller may use the picture, after
    // a reason it must not.
    picture = sim::readPictureFile(reference);
    if (!picture) {
        return "a reference that is not a picture (PNG, BMP, GIF or JPEG)";
    }
    return std::nullopt;
}

// A written reference counts as a met expectation; nothing is compared in this mode.
std::optional<std::string> writeReference(const fs::path& reference, const sim::Picture& picture,
                                          trace::Trace& trace) {
    std::error_code error;
    fs::create_directories(reference.parent_path(), error);
    // Cleared so that lastFailure does not report an error left by an earlier call.
    errno = 0;
    if (error || !sim::writePngFile(reference, picture)) {
        return "expected to write " + reference.string() + ", got " +
               (error ? error.message() : lastFailure());
    }
    trace.record("shot")
        .byHost()
        .text("file", reference.string())
        .number("w", picture.width)
        .number("h", picture.height)
        .flag("reference", true);
    return std::nullopt;
}

std::optional<std::string> shot(const scenario::ScenarioCommand& command, sim::SimPhone& phone,
                                sim::TodayHost& host, const scenario::ExpectPlaces& places) {
    const bool item = command.words[1] == "item";
    if (item && host.itemWindow() == WindowHandle::None) {
        return std::string("expected a shot of the item, got no started, enabled item");
    }
    const auto picture = item && !host.optionsOpen() ? host.itemScreenshot() : host.screenshot();
    const fs::path reference = places.scenarioFolder / scenario::referenceName(command);
    if (places.updateReferences) {
        return writeReference(reference, picture, phone.trace);
    }
    std::optional<sim::Picture> expected;
    std::optional<PictureDifference> difference;
    if (const auto why = unreadable(reference, expected)) {
        difference = PictureDifference{*why, {}};
    } else {
        difference = comparePictures(picture, *expected, scenario::shotTolerance(command));
    }
    if (!difference) {
        return std::nullopt;
    }
    std::error_code error;
    fs::create_directories(places.outFolder, error);
    const fs::path errorFile = places.outFolder / (places.pictureStem + "_err.png");
    sim::writePngFile(errorFile, picture);
    std::string said = "expected the " + std::string(item ? "item" : "screen") + " as " +
                       reference.string() + ", got " + difference->said + "; see " +
                       errorFile.string();
    if (!difference->diff.pixels.empty()) {
        const fs::path diffFile = places.outFolder / (places.pictureStem + "_diff.png");
        sim::writePngFile(diffFile, difference->diff);
        said += " and " + diffFile.string();
    }
    return said;
}

std::optional<std::string> file(const scenario::ScenarioCommand& command, sim::SimPhone& phone,
                                const scenario::ExpectPlaces& places) {
    const auto& path = command.words[1];
    const auto& wanted = command.words[2];
    const auto bytes = phone.deviceFiles.readFile(places.devicePath(path));
    if (!bytes) {
        return "expected " + shown(wanted) + " in " + path + ", got no such file";
    }
    const auto content = sim::toUtf8(sim::fromCodePage(*bytes));
    if (content.find(wanted) != std::string::npos) {
        return std::nullopt;
    }
    return "expected " + shown(wanted) + " in " + path + ", got " + shown(content);
}

std::optional<std::string> state(const scenario::ScenarioCommand& command, sim::TodayHost& host) {
    const auto& name = command.words[1];
    const auto& wanted = command.words[2];
    if (!host.started()) {
        return "expected " + name + " " + wanted + ", got no loaded library";
    }
    const auto value = stateField(stateJson(host.library()->state()), name);
    if (value && wordOf(*value) == wanted) {
        return std::nullopt;
    }
    return "expected " + name + " " + wanted + ", got " +
           (value ? wordOf(*value) : "no such field");
}

} // namespace

std::optional<PictureDifference> comparePictures(const sim::Picture& actual,
                                                 const sim::Picture& reference, int tolerance) {
    // With different sizes the same index means different places, so the pixels are not compared
    // and no difference picture is made.
    if (actual.width != reference.width || actual.height != reference.height) {
        return PictureDifference{"size " + std::to_string(actual.width) + "x" +
                                     std::to_string(actual.height) + ", reference " +
                                     std::to_string(reference.width) + "x" +
                                     std::to_string(reference.height),
                                 {}};
    }
    std::optional<size_t> first;
    sim::Picture diff{actual.width, actual.height, std::vector<uint32_t>(actual.pixels.size())};
    for (size_t i = 0; i < actual.pixels.size(); ++i) {
        // A difference equal to the tolerance still agrees: at 8, a channel off by 8 passes and
        // one off by 9 does not.
        const bool differs = channelDifference(actual.pixels[i], reference.pixels[i]) > tolerance;
        // Agreeing pixels faded to a light grey, differing ones red.
        const uint32_t grey = 0xC0 + ((actual.pixels[i] >> 8) & 0xFF) / 4;
        diff.pixels[i] = differs ? 0xFFFF0000u : 0xFF000000u | grey << 16 | grey << 8 | grey;
        if (differs && !first) {
            first = i;
        }
    }
    if (!first) {
        return std::nullopt;
    }
    const auto width = static_cast<size_t>(actual.width);
    // Pixels lie row by row: at a width of 240, index 485 is column 5 of row 2. The width is not
    // zero here, as a difference needs at least one pixel.
    return PictureDifference{"a first difference at (" + std::to_string(*first % width) + ", " +
                                 std::to_string(*first / width) +
                                 "): " + hexColour(actual.pixels[*first]) + ", reference " +
                                 hexColour(reference.pixels[*first]),
                             std::move(diff)};
}

bool looksBack(const scenario::ScenarioCommand& command) {
    if (command.name == "tap" || command.name == "hold") {
        return scenario::touch::targetOf(command).has_value();
    }
    if (command.name != "expect" || command.words.empty()) {
        return command.name == "expect";
    }
    const auto& what = command.words[0];
    return what != "shot" && what != "file" && what != "state";
}

bool needsWatching(const scenario::Scenario& scenario) {
    return std::any_of(scenario.commands.begin(), scenario.commands.end(),
                       [](const auto& command) { return looksBack(command); });
}

void Expectations::write(std::string_view event, std::string_view line) {
    // A dialog's paint names its window right after the time and the event.
    constexpr size_t head = 64;
    // Dialog paints are passed over, so shown_ keeps what the item window showed last.
    if (event == "paint" &&
        line.substr(0, head).find(R"("window":"dialog")") == std::string_view::npos) {
        shown_.paint(line);
    } else if (event == "launch") {
        // Makes room before adding, so the queue never grows beyond launchCapacity.
        if (launches_.size() == launchCapacity) {
            launches_.pop_front();
        }
        launches_.push_back(nlohmann::json::parse(line).value("cmdline", ""));
    } else if (event == "command") {
        // A start makes the item window anew, a stop takes it away.
        const auto name = nlohmann::json::parse(line).value("name", "");
        // Only the drawings are forgotten; launches stay, so an expectation after a stop can still
        // find an earlier one.
        if (name == "start" || name == "stop") {
            shown_.clear();
        }
    }
}

std::optional<std::string> Expectations::launch(const std::string& cmdline) {
    std::string seen;
    for (auto launched = launches_.begin(); launched != launches_.end(); ++launched) {
        if (*launched == cmdline) {
            // Removes the found launch and those before it. With A, B and C seen, expecting B
            // leaves C, and expecting A afterwards fails. When nothing matches, the queue stays as
            // it was.
            launches_.erase(launches_.begin(), launched + 1);
            return std::nullopt;
        }
        seen += (seen.empty() ? "" : ", ") + shown(*launched);
    }
    return "expected a launch of " + shown(cmdline) + ", got " +
           (seen.empty() ? std::string("no launch") : seen);
}

// Launches that an earlier expectation has claimed are gone, so this speaks of the time since
// then. It removes nothing itself, and asking again gives the same answer.
std::optional<std::string> Expectations::noLaunch() const {
    if (launches_.empty()) {
        return std::nullopt;
    }
    std::string seen;
    for (const auto& launched : launches_) {
        seen += (seen.empty() ? "" : ", ") + shown(launched);
    }
    return "expected no launch, got " + seen;
}

// `wanted` among the texts the item window shows now, or (`present` false) not among them.
std::optional<std::string> Expectations::text(const std::string& wanted, bool present) const {
    const auto& drawings = shown_.shown();
    // The whole text must be equal, a part of it is not enough. Drawings that are not text are
    // left out.
    const bool found = std::any_of(drawings.begin(), drawings.end(), [&](const auto& drawing) {
        return drawing.text && drawing.value == wanted;
    });
    if (found == present) {
        return std::nullopt;
    }
    return "expected " + std::string(present ? "the text " : "no text ") + shown(wanted) +
           " on the item, got " + shown_.textsSaid();
}

std::optional<std::string> Expectations::check(const scenario::ScenarioCommand& command,
                                               sim::SimPhone& phone, sim::TodayHost& host,
                                               const scenario::ExpectPlaces& places) {
    const auto& what = command.words[0];
    if (what == "shot") {
        return shot(command, phone, host, places);
    }
    if (what == "launch") {
        return launch(command.words[1]);
    }
    if (what == "file") {
        return file(command, phone, places);
    }
    if (what == "state") {
        return state(command, host);
    }
    if (what == "no") {
        return command.words[1] == "launch" ? noLaunch() : text(command.words[2], false);
    }
    return text(command.words[1], true);
}

} // namespace kavri::app
