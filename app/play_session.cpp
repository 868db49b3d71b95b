#include "play_session.h"

#include "sim_checks.h"
#include "text_codec.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ostream>

namespace kavri::app {

namespace fs = std::filesystem;

namespace {

// Milliseconds are left out: 7:08:09.250 on 5 March 2009 gives "clock 2009-03-05 07:08:09".
std::string clockLine(const LocalTime& time) {
    char text[64];
    std::snprintf(text, sizeof text, "clock %04d-%02d-%02d %02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return text;
}

bool setsClock(const scenario::Scenario& scenario) {
    return std::any_of(
        scenario.commands.begin(), scenario.commands.end(),
        [](const scenario::ScenarioCommand& command) { return command.name == "clock"; });
}

int64_t millisecondsIntoMinute(const LocalTime& time) {
    return time.second * 1000LL + time.milliseconds;
}

// A last line without a newline counts too: "a\nb" gives 2, "a\n" gives 1 and an empty text 0.
// This must agree with record, which adds the missing newline.
size_t lineCount(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) +
           (text.empty() || text.ends_with('\n') ? 0 : 1);
}

// A word the parser reads as it stands, without quotes.
bool isBareWord(std::string_view word) {
    // A leading # would start a comment, so such a word needs quotes, as does an empty one.
    return !word.empty() && word.front() != '#' &&
           std::all_of(word.begin(), word.end(), [](char c) {
               // char may be signed; without the cast, bytes from 0x80 up could be negative and
               // compare wrongly.
               const auto byte = static_cast<unsigned char>(c);
               return byte > 0x20 && byte < 0x7F && c != '"' && c != '\\';
           });
}

// The index of the host file among a command's words, when it names one.
std::optional<size_t> hostFileWord(const scenario::ScenarioCommand& command) {
    if (command.name == "registry" && !command.words.empty()) {
        return 0;
    }
    if (command.name == "expect" && command.words.size() >= 2 && command.words[0] == "shot") {
        const size_t at = command.words[1] == "item" ? 2 : 1;
        return at < command.words.size() ? std::optional(at) : std::nullopt;
    }
    return std::nullopt;
}

// Gives an absolute folder with links resolved, so that two spellings of one folder compare equal.
// An empty path, the parent of a bare file name, means the current folder.
fs::path realFolder(const fs::path& folder) {
    std::error_code error;
    const fs::path absolute = fs::absolute(folder.empty() ? "." : folder, error);
    // The weak form accepts a folder that does not exist yet, as a recording's may not. On an
    // error the path is only tidied as text.
    fs::path real = fs::weakly_canonical(absolute, error);
    real = error ? absolute.lexically_normal() : real.lexically_normal();
    // "/a/b/" has no file name, and its parent is "/a/b"; this drops the closing slash that would
    // make equal folders differ.
    return real.has_filename() ? real : real.parent_path();
}

// The first name below the root of an absolute path; empty for the root itself.
fs::path topFolder(const fs::path& path) {
    // The first element of an absolute path is the root, so the next is the top folder. An empty
    // path must not be passed, as this would step past its end.
    const auto part = std::next(path.begin());
    return part == path.end() ? fs::path() : *part;
}

} // namespace

// Writes a word in quotes so that it stays one word on one line: a quote or backslash gets a
// backslash, and a newline becomes \x0A. Bytes from 0x20 up, UTF-8 included, pass unchanged.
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

std::string renameHostFiles(const std::string& text, const std::string& file,
                            const fs::path& fromFolder, const fs::path& toFolder) {
    const fs::path from = realFolder(fromFolder);
    const fs::path to = realFolder(toFolder);
    scenario::Scenario scenario;
    if (from == to || scenario::parseScenario(text, file, simChecks(), scenario)) {
        return text;
    }
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    for (const auto& command : scenario.commands) {
        const auto index = hostFileWord(command);
        if (!index || fs::path(command.words[*index]).is_absolute()) {
            continue;
        }
        const fs::path target = (from / command.words[*index]).lexically_normal();
        // Folders that meet only at the root name the file whole.
        const bool apart = topFolder(target) != topFolder(to);
        const fs::path relative = apart ? fs::path() : target.lexically_relative(to);
        std::string line = command.name;
        for (size_t i = 0; i < command.words.size(); ++i) {
            const std::string word =
                i == *index ? (relative.empty() ? target : relative).string() : command.words[i];
            line += " " + (i != *index && isBareWord(word) ? word : quoteWord(word));
        }
        lines[command.line - 1] = line;
    }
    std::string renamed;
    for (const auto& line : lines) {
        renamed += line + '\n';
    }
    if (!text.ends_with('\n') && !renamed.empty()) {
        renamed.pop_back();
    }
    return renamed;
}

std::string placeInOpening(const std::string& missed, const std::string& recordName,
                           const std::string& scenarioFile, size_t first, size_t end) {
    const std::string prefix = recordName + ":";
    if (!missed.starts_with(prefix)) {
        return missed;
    }
    size_t line = 0;
    const char* digits = missed.data() + prefix.size();
    const auto [rest, error] = std::from_chars(digits, missed.data() + missed.size(), line);
    // A message without a number after the name, or with one outside the half-open range, is
    // returned unchanged.
    if (error != std::errc() || line < first || line >= end) {
        return missed;
    }
    return scenarioFile + ":" + std::to_string(line - first + 1) +
           missed.substr(static_cast<size_t>(rest - missed.data()));
}

// A notice from before the window had no clock to count from. The first call gives it its full
// showing time from now.
void Notices::setNow(int64_t realMicroseconds) {
    if (!now_) {
        shownUntil_ = realMicroseconds + shownMicroseconds;
    }
    now_ = realMicroseconds;
}

std::string Notices::current() const {
    return !now_ || *now_ < shownUntil_ ? latest_ : std::string();
}

// The stream gets the whole text, flushed at once; the window keeps the first line only.
void Notices::show(const std::string& text, std::ostream& stream) {
    stream << text << std::endl;
    latest_ = text.substr(0, text.find('\n'));
    shownUntil_ = now_.value_or(0) + shownMicroseconds;
}

// runner_ has to be given outFolder before outFolder_ takes it over by move. Members are
// initialised in the order the class declares them, so that order must not change.
PlaySession::PlaySession(sim::SimPhone& phone, fs::path outFolder, std::string recordName,
                         Notices& notices, sim::HostStream* recording)
    : phone_(phone), engine_(phone), runner_(engine_, phone.trace, outFolder),
      outFolder_(std::move(outFolder)), recordName_(std::move(recordName)), notices_(notices),
      recording_(recording) {}

std::optional<std::string> PlaySession::runLines(const std::string& text) {
    scenario::Scenario scenario;
    if (const auto error = scenario::parseScenario(text, recordName_, simChecks(), scenario)) {
        return error->text();
    }
    for (auto& command : scenario.commands) {
        command.line += lines_;
    }
    const auto failure = runner_.run(scenario);
    sayNewMisses();
    if (failure) {
        return failure->text();
    }
    record(text);
    return std::nullopt;
}

void PlaySession::record(const std::string& text) {
    if (recording_ != nullptr) {
        recording_->write(text.ends_with('\n') ? text : text + '\n');
    }
    // Counted without a recording too, since messages and opening_ use the number.
    lines_ += lineCount(text);
}

void PlaySession::sayNewMisses() {
    const auto& missed = runner_.failedExpectations();
    // missesSaid_ is kept between calls, so a miss is told once although the runner's list keeps
    // growing.
    for (; missesSaid_ < missed.size(); ++missesSaid_) {
        notices_.fault(placeInOpening(missed[missesSaid_], recordName_, opening_.file,
                                      opening_.first, opening_.end));
    }
}

std::optional<std::string> PlaySession::recordingFault() const {
    if (recording_ == nullptr || !recording_->failure()) {
        return std::nullopt;
    }
    return recordName_ + ": cannot write the recording: " + *recording_->failure();
}

std::optional<std::string> PlaySession::open(const std::string& scenarioText,
                                             const std::string& scenarioFile) {
    scenario::Scenario opening;
    if (const auto error =
            scenario::parseScenario(scenarioText, scenarioFile, simChecks(), opening)) {
        return error->text();
    }
    if (!setsClock(opening)) {
        runLines(clockLine(phone_.clock.localTime()));
    }
    if (!scenarioText.empty()) {
        // The lines run as lines of the recording, as in its replay, with the files they name
        // still found beside the scenario.
        const std::string text =
            renameHostFiles(scenarioText, scenarioFile, fs::path(scenarioFile).parent_path(),
                            fs::path(recordName_).parent_path());
        opening_ = OpeningLines{scenarioFile, lines_ + 1, lines_ + 1 + lineCount(text)};
        if (const auto failure = runLines(text)) {
            return placeInOpening(*failure, recordName_, scenarioFile, opening_.first,
                                  opening_.end);
        }
    }
    if (!host().started()) {
        command("start");
    }
    operators_ = {phone_.deviceTelephony.radio.operatorName
                      ? sim::toUtf8(*phone_.deviceTelephony.radio.operatorName)
                      : std::string("Kavri Mobile"),
                  std::string("Kavri Roaming Partner Network"), std::nullopt};
    operatorIndex_ = phone_.deviceTelephony.radio.operatorName ? 0 : 2;
    signalLevel_ = phone_.deviceTelephony.radio.operatorName
                       ? phone_.deviceTelephony.radio.signalLevel
                       : 40000;
    return std::nullopt;
}

// A failure is shown and remembered, which makes the session end with code 3, and is returned so
// that callers can leave out their message of success.
std::optional<std::string> PlaySession::command(const std::string& line) {
    auto failure = runLines(line);
    if (failure) {
        commandFailed_ = true;
        notices_.fault(*failure);
    }
    return failure;
}

// The owed time is run first, so the comment stands after the wait that came before it. The
// comment is recorded without being run.
void PlaySession::note(const std::string& text) {
    flushTime();
    record("# " + text);
    notices_.say(text);
}

// Adds real time at the present speed: 16 ms at x60 owes 960 ms. Waiting until a timer is due
// saves the recording from a wait line for each frame. Real time that passes during a pause is
// dropped.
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
        // The part below a millisecond stays owed: of 2345678 microseconds, 2345 ms are run and
        // 678 microseconds kept, so no time is lost to rounding.
        owedMicroseconds_ -= owed * 1000;
        command("wait " + std::to_string(owed));
    }
}

// At 12.345 seconds past the minute the wait is 47655 ms; exactly on the minute it is a full
// 60000. The flush comes first, or the clock read here would be behind.
void PlaySession::jumpToNextMinute() {
    flushTime();
    command("wait " + std::to_string(60000 - millisecondsIntoMinute(phone_.clock.localTime())));
}

void PlaySession::jumpToNextDay() {
    flushTime();
    const LocalTime time = phone_.clock.localTime();
    // At 23:59:30 this is 86370000, which leaves a wait of 30000 ms. At midnight itself the wait
    // is a whole day.
    const int64_t intoDay = (time.hour * 60LL + time.minute) * 60000 + millisecondsIntoMinute(time);
    command("wait " + std::to_string(24LL * 3600 * 1000 - intoDay));
}

void PlaySession::togglePause() {
    // The note runs the time owed so far before the state changes, so time from before a pause is
    // not lost.
    note(paused_ ? "virtual time runs again" : "virtual time paused");
    paused_ = !paused_;
}

void PlaySession::setSpeed(int64_t speed) {
    // Owed time was already multiplied by the old speed, and the note runs it before the new one
    // is set.
    note("virtual time at x" + std::to_string(speed));
    speed_ = speed;
}

// Visits the children of the first dialog among the top-level windows: true goes on to the next
// window, false ends the search. Without a dialog, visit is not called.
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

// A click on a labelled control, or on the upper or lower half of the up-down control.
std::optional<std::string> PlaySession::dialogCommandAt(Point point) const {
    std::optional<std::string> line;
    forEachDialogControl([&](WindowHandle child, const sim::SimWindow& control) {
        // Right and bottom edges lie outside, so a point on the border of two adjoining controls
        // belongs to one of them.
        const Rect rect = phone_.windowManager.screenRectOf(child);
        const bool inside = point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
                            point.y < rect.bottom;
        const auto kind = sim::foldCase(control.className);
        // The dialog has no click command for an edit field; its text is set through typeKey and
        // eraseKey.
        if (!inside || kind == u"edit") {
            return;
        }
        // With top 100 and bottom 120 the middle is 110: y 109 steps up, y 110 steps down.
        if (kind == u"msctls_updown32") {
            line = point.y < (rect.top + rect.bottom) / 2 ? "options up" : "options down";
        } else if (!control.title.empty()) {
            line = "options click " + quoteWord(sim::toUtf8(control.title));
        }
    });
    return line;
}

// Empty when no dialog is open or it has no edit field, which makes typeKey and eraseKey do
// nothing.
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
    // An open dialog takes the press, held or not, and nothing reaches the item behind it, even
    // when no control was hit.
    if (host().optionsOpen()) {
        if (const auto line = dialogCommandAt(point)) {
            command(*line);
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
    // The command counts from the item's own corner: with left 10 and top 70, a press at 15, 90
    // becomes "tap 5 20".
    command(std::string(hold ? "hold " : "tap ") + std::to_string(point.x - item.left) + " " +
            std::to_string(point.y - item.top));
}

void PlaySession::typeKey(char character) {
    if (const auto text = editText()) {
        flushTime();
        // The command replaces the whole text, so the old text is sent again with the new
        // character: 1 followed by 5 types "15".
        command("options type " + quoteWord(*text + character));
    }
}

void PlaySession::eraseKey() {
    // An empty text is left alone, as size() - 1 would wrap round to a huge length.
    if (const auto text = editText(); text && !text->empty()) {
        flushTime();
        command("options type " + quoteWord(text->substr(0, text->size() - 1)));
    }
}

void PlaySession::padKey(const std::string& line) {
    if (host().itemWindow() != WindowHandle::None) {
        flushTime();
        command(line);
    }
}

void PlaySession::setOperator(const std::optional<std::string>& name, int64_t level) {
    flushTime();
    // command returns nothing on success, so the message appears only then. Dividing by 655 turns
    // 0 to 65535 into 0 to 100: 40000 shows as 61%.
    if (!command(name ? "operator " + quoteWord(*name) + " " + std::to_string(level)
                      : std::string("operator none"))) {
        notices_.say(name ? "operator " + *name + ", signal " + std::to_string(level / 655) + "%"
                          : std::string("no operator"));
    }
}

void PlaySession::nextOperator() {
    operatorIndex_ = (operatorIndex_ + 1) % operators_.size();
    setOperator(operators_[operatorIndex_], signalLevel_);
}

void PlaySession::stepSignal(int steps) {
    if (!operators_[operatorIndex_]) {
        notices_.say("no operator: N chooses one");
        return;
    }
    // Clamped to the range of a signal level, so steps beyond either end keep the end value.
    signalLevel_ = std::clamp<int64_t>(signalLevel_ + steps * signalStep, 0, 65535);
    setOperator(operators_[operatorIndex_], signalLevel_);
}

void PlaySession::takeShot() {
    std::string name;
    std::error_code error;
    // Takes the first free number: with shot-1.png and shot-2.png there, shot-3.png.
    // symlink_status looks at the name itself, so a link that leads nowhere counts as taken.
    for (int number = 1; name.empty() || fs::exists(fs::symlink_status(outFolder_ / name, error));
         ++number) {
        name = "shot-" + std::to_string(number) + ".png";
    }
    flushTime();
    if (!command("shot " + quoteWord(name))) {
        notices_.say("screenshot " + (outFolder_ / name).string());
    }
}

std::string PlaySession::status() const {
    // The owed time is added to a copy of the clock, so the display keeps moving between waits
    // while the phone's own clock stays put.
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
