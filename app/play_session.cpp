#include "play_session.h"

#include "text_codec.h"

#include <cstdio>

namespace kavri::app {

namespace {

std::string clockLine(const LocalTime& time) {
    char text[64];
    std::snprintf(text, sizeof text, "clock %04d-%02d-%02d %02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return text;
}

bool setsClock(const Scenario& scenario) {
    return std::any_of(scenario.commands.begin(), scenario.commands.end(),
                       [](const ScenarioCommand& command) { return command.name == "clock"; });
}

int64_t millisecondsIntoMinute(const LocalTime& time) {
    return time.second * 1000LL + time.milliseconds;
}

} // namespace

std::string quoteWord(std::string_view word) {
    std::string quoted = "\"";
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

PlaySession::PlaySession(sim::SimPhone& phone, std::filesystem::path outFolder,
                         std::string recordName)
    : phone_(phone), engine_(phone), runner_(engine_, phone.trace, std::move(outFolder)),
      recordName_(std::move(recordName)) {}

std::optional<std::string> PlaySession::runLines(const std::string& text) {
    Scenario scenario;
    if (const auto error = parseScenario(text, recordName_, scenario)) {
        return error->text();
    }
    for (auto& command : scenario.commands) {
        command.line += lines_;
    }
    if (const auto failure = runner_.run(scenario)) {
        return failure->text();
    }
    record(text);
    return std::nullopt;
}

void PlaySession::record(const std::string& text) {
    recording_ += text;
    if (!text.ends_with('\n')) {
        recording_ += '\n';
    }
    lines_ += static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) +
              (text.ends_with('\n') ? 0 : 1);
}

std::optional<ScenarioError> PlaySession::open(const std::string& scenarioText,
                                               const std::string& scenarioFile) {
    Scenario opening;
    if (const auto error = parseScenario(scenarioText, scenarioFile, opening)) {
        return error;
    }
    if (!setsClock(opening)) {
        runLines(clockLine(phone_.clock.localTime()));
    }
    // Lines keep their numbers in the recording, after the clock line.
    const size_t offset = lines_;
    if (!scenarioText.empty()) {
        for (auto& command : opening.commands) {
            command.line += offset;
        }
        // As in the replay, files the lines name are found beside the recording.
        opening.file = recordName_;
        if (const auto failure = runner_.run(opening)) {
            return ScenarioError{scenarioFile, failure->line - offset, failure->message};
        }
        record(scenarioText);
    }
    if (!host().started()) {
        command("start");
    }
    return std::nullopt;
}

std::optional<std::string> PlaySession::command(const std::string& line) {
    auto failure = runLines(line);
    if (failure) {
        failures_.push_back(*failure);
    }
    return failure;
}

void PlaySession::elapse(int64_t realMicroseconds) {
    if (paused_) {
        return;
    }
    owedMicroseconds_ += realMicroseconds * speed_;
    const int64_t owed = owedMicroseconds_ / 1000;
    const auto due = phone_.windowManager.nextTimerDue();
    // A minute of virtual time at most stays owed, so the phone's clock keeps up.
    if ((due && *due <= phone_.clock.now() + owed) || owed >= 60000) {
        flushTime();
    }
}

void PlaySession::flushTime() {
    const int64_t owed = owedMicroseconds_ / 1000;
    if (owed > 0) {
        owedMicroseconds_ -= owed * 1000;
        command("wait " + std::to_string(owed));
    }
}

void PlaySession::jumpToNextMinute() {
    flushTime();
    command("wait " + std::to_string(60000 - millisecondsIntoMinute(phone_.clock.localTime())));
}

void PlaySession::jumpToNextDay() {
    flushTime();
    const LocalTime time = phone_.clock.localTime();
    const int64_t intoDay = (time.hour * 60LL + time.minute) * 60000 + millisecondsIntoMinute(time);
    command("wait " + std::to_string(24LL * 3600 * 1000 - intoDay));
}

void PlaySession::forEachDialogControl(
    const std::function<void(WindowHandle, const sim::SimWindow&)>& visit) const {
    auto& windows = phone_.windowManager;
    windows.enumerateTopLevel([&](WindowHandle top) {
        const auto* dialog = windows.find(top);
        if (dialog == nullptr || !dialog->isDialog) {
            return true;
        }
        for (const auto child : windows.children(top)) {
            visit(child, *windows.find(child));
        }
        return false;
    });
}

std::optional<std::string> PlaySession::controlLabelAt(Point point) const {
    std::optional<std::string> label;
    forEachDialogControl([&](WindowHandle child, const sim::SimWindow& control) {
        const Rect rect = phone_.windowManager.screenRectOf(child);
        const bool inside = point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
                            point.y < rect.bottom;
        if (inside && !control.title.empty() && sim::foldCase(control.className) != u"edit") {
            label = sim::toUtf8(control.title);
        }
    });
    return label;
}

std::optional<std::string> PlaySession::editText() const {
    std::optional<std::string> text;
    forEachDialogControl([&](WindowHandle, const sim::SimWindow& control) {
        if (sim::foldCase(control.className) == u"edit") {
            text = sim::toUtf8(control.title);
        }
    });
    return text;
}

void PlaySession::press(Point point, bool hold) {
    flushTime();
    if (host().optionsOpen()) {
        if (const auto label = controlLabelAt(point)) {
            command("options click " + quoteWord(*label));
        }
        return;
    }
    if (host().itemWindow() == WindowHandle::None) {
        return;
    }
    const Rect item = host().itemScreenRect();
    if (point.x < item.left || point.x >= item.right || point.y < item.top ||
        point.y >= item.bottom) {
        return;
    }
    command(std::string(hold ? "hold " : "tap ") + std::to_string(point.x - item.left) + " " +
            std::to_string(point.y - item.top));
}

void PlaySession::typeKey(char character) {
    if (const auto text = editText()) {
        flushTime();
        command("options type " + quoteWord(*text + character));
    }
}

void PlaySession::eraseKey() {
    if (const auto text = editText(); text && !text->empty()) {
        flushTime();
        command("options type " + quoteWord(text->substr(0, text->size() - 1)));
    }
}

std::string PlaySession::status() const {
    sim::VirtualClock shown = phone_.clock;
    shown.advanceBy(owedMicroseconds_ / 1000);
    const LocalTime time = shown.localTime();
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d  %s", time.year, time.month,
                  time.day, time.hour, time.minute, time.second,
                  paused_ ? "paused" : ("x" + std::to_string(speed_)).c_str());
    return text;
}

} // namespace kavri::app
