/*
 * Condenses a trace into the rows, shots and failures of a ReportRun, one event at a time.
 * RunBuilder carries the state between events: the last command gives later rows their place and
 * failures their text, and the taps and invalidated rectangles gather until a shot takes them.
 * Rows go through add, which merges repeats and folds what exceeds the limits into tallies. finish
 * must follow the last event, since open tallies become rows only there or at the next command.
 */
#include "report_run.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace kavri::app {

namespace {

// The Today screen's Start bar above the item, unscaled: the item's top in a shot of the screen
// when the trace does not say where the item sat.
constexpr int32_t startBarHeight = 26;
// Counted in bytes, not characters; the three dots added by cut come on top.
constexpr size_t kMaxShownText = 200;

// The kinds that add may fold away when a command causes many of them. Other kinds, such as checks
// and shots, are held back only by the limit on all rows.
bool isRoutine(const std::string& kind) {
    return kind == "paint" || kind == "set-timer" || kind == "kill-timer" || kind == "height" ||
           kind == "file-write";
}

// Cut between two UTF-8 characters.
std::string cut(std::string text) {
    if (text.size() <= kMaxShownText) {
        return text;
    }
    size_t end = kMaxShownText;
    // Bytes of the form 10xxxxxx continue a character. If byte 200 is the second half of a
    // two-byte character, the end steps back to 199 and the whole character is dropped.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end) + "...";
}

int32_t numberWord(const std::vector<std::string>& words, size_t index, const TraceEvent& event) {
    int32_t value = 0;
    const auto& word = words.at(index);
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be a number that fits 32 bits: "12px", an empty word and an overflowing
    // one are all refused. Callers check the number of words first.
    if (error != std::errc() || end != word.data() + word.size()) {
        throw event.wrong("words", "not numbers: \"" + cut(word) + "\"");
    }
    return value;
}

std::string commandText(const std::string& name, const std::vector<std::string>& words) {
    std::string text = name;
    for (const auto& word : words) {
        // Empty words and words with a space, tab or quote are put in quotes so that their limits
        // can be seen. Quotes inside are not escaped, so the result is for reading, not for
        // splitting again.
        const bool plain = !word.empty() && word.find_first_of(" \t\"") == std::string::npos;
        text += " " + (plain ? word : "\"" + word + "\"");
    }
    return cut(text);
}

// "expected X, got Y" as its two sides; a text of another form is all the actual side.
void splitSaid(const std::string& said, ReportFailure& failure) {
    constexpr std::string_view expected = "expected ";
    constexpr std::string_view got = ", got ";
    const size_t middle = said.find(got);
    // The prefix holds no comma, so once it matches, the middle lies at or after its end and the
    // length below cannot go negative.
    if (!said.starts_with(expected) || middle == std::string::npos) {
        failure.actual = said;
        return;
    }
    failure.expected = said.substr(expected.size(), middle - expected.size());
    failure.actual = said.substr(middle + got.size());
    // A shot's check ends with the pictures it wrote: "; see SHOWN[ and DIFFERENCE]".
    const size_t see = failure.actual.rfind("; see ");
    if (see == std::string::npos) {
        return;
    }
    std::string pictures = failure.actual.substr(see + 6);
    failure.actual.resize(see);
    const size_t both = pictures.rfind(" and ");
    // The ending is required as well, so a single picture whose own name contains " and " is not
    // split.
    if (both != std::string::npos && pictures.ends_with("_diff.png")) {
        failure.difference = pictures.substr(both + 5);
        pictures.resize(both);
    }
    failure.shown = pictures;
}

class RunBuilder {
  public:
    explicit RunBuilder(ReportRun& run) : run_(run) {}

    void take(const TraceEvent& event);
    void finish();

  private:
    void command(const TraceEvent& event);
    void expectation(const TraceEvent& event);
    void shot(const TraceEvent& event);
    void paint(const TraceEvent& event);
    void add(ReportRow row);
    void foldInto(ReportRow& tally, const ReportRow& row);
    void flushFolded();
    ScenarioPlace placeOf(const std::string& file, size_t line);

    ReportRun& run_;
    // Where the last command stood; the rows, shots and failures after it are placed there.
    ScenarioPlace place_;
    int64_t t_ = 0;
    std::string commandName_;
    std::vector<std::string> commandWords_;
    // Counts routine rows only, and starts again at each command; routineRows_ below counts them
    // over the whole run.
    size_t listedSinceCommand_ = 0;
    size_t routineRows_ = 0;
    ReportRow folded_;   // rows of the current line beyond those listed
    ReportRow unlisted_; // rows beyond kMaxReportRows
    std::map<std::string, size_t> foldedKinds_;
    std::map<std::string, size_t> unlistedKinds_;
    // What has happened since the last shot. Marks after the final shot go into no picture.
    ShotMarks marks_;
    int32_t scale_ = 1;      // from the last screen command's density
    int32_t itemHeight_ = 0; // from the last height the item reported
};

ScenarioPlace RunBuilder::placeOf(const std::string& file, size_t line) {
    auto& files = run_.scenarios;
    const auto found = std::find(files.begin(), files.end(), file);
    if (found != files.end()) {
        return {static_cast<size_t>(found - files.begin()), line};
    }
    if (files.size() == kMaxScenarioFiles) {
        return {};
    }
    files.push_back(file);
    return {files.size() - 1, line};
}

void RunBuilder::command(const TraceEvent& event) {
    // Comes before the place changes, so that the tally of the previous command's rows stands
    // above this command's row.
    flushFolded();
    const auto line = event.integer("line", 0);
    place_ = placeOf(event.text("file", ""), line > 0 ? static_cast<size_t>(line) : 0);
    commandName_ = event.text("name");
    commandWords_ = event.words("words");
    listedSinceCommand_ = 0;
    add({t_, t_, 1, "command", commandText(commandName_, commandWords_), {}, place_, {}});
    const auto& words = commandWords_;
    // The coordinates are turned into numbers only when the mark is kept; past kMaxShotMarks the
    // words are not checked.
    if ((commandName_ == "tap" || commandName_ == "hold" || commandName_ == "action") &&
        words.size() == 2 && marks_.taps.size() < kMaxShotMarks) {
        marks_.taps.push_back(Point{numberWord(words, 0, event), numberWord(words, 1, event)});
    }
    if (commandName_ == "screen" && words.size() >= 3) {
        scale_ = numberWord(words, 2, event) >= 192 ? 2 : 1;
    }
}

void RunBuilder::expectation(const TraceEvent& event) {
    const bool met = event.flag("met", false);
    event.integer("line");
    run_.met += met ? 1 : 0;
    // The place is that of the last command, not the line in this event.
    add({t_, t_, 1, met ? "met" : "missed", met ? "met" : "not met", {}, place_, {}});
    if (met) {
        return;
    }
    ReportFailure failure;
    failure.t = t_;
    failure.place = place_;
    failure.command = commandText(commandName_, commandWords_);
    splitSaid(event.text("said", ""), failure);
    const auto& words = commandWords_;
    if (commandName_ == "expect" && words.size() >= 2 && words[0] == "shot") {
        // "expect shot ref.png" gives word 1 and "expect shot item ref.png" gives word 2. The
        // words are used in full here, since the command's text may have been cut.
        failure.reference = words[words[1] == "item" && words.size() >= 3 ? 2 : 1];
    }
    if (run_.failures.size() < kMaxReportRows) {
        run_.failures.push_back(std::move(failure));
    }
}

void RunBuilder::shot(const TraceEvent& event) {
    ReportShot shot;
    shot.file = event.text("file");
    shot.t = t_;
    shot.place = place_;
    const auto width = event.integer("w");
    const auto height = event.integer("h");
    if (event.has("item")) {
        const Rect item = event.rect("item");
        const bool ofItem =
            width == int64_t{item.right} - item.left && height == int64_t{item.bottom} - item.top;
        shot.itemOrigin = ofItem ? Point{} : Point{item.left, item.top};
    } else {
        // Without a rectangle the height decides: if it equals the last reported one, the shot is
        // of the item, else the item is taken to sit below the bar, at 26 or at scale 2 at 52.
        shot.itemOrigin = height != itemHeight_ ? Point{0, startBarHeight * scale_} : Point{};
    }
    shot.marks = std::move(marks_);
    // A moved-from object has no promised content, so it is reset for the next shot to start
    // without marks.
    marks_ = {};
    // Counted before the push, so the first shot gets "shot-1", the id of its figure on the page.
    const auto number = std::to_string(run_.shots.size() + 1);
    add({t_,
         t_,
         1,
         "shot",
         cut(std::filesystem::path(shot.file).filename().string()),
         {},
         place_,
         "shot-" + number});
    run_.shots.push_back(std::move(shot));
}

void RunBuilder::paint(const TraceEvent& event) {
    const Rect clip = event.rect("clip");
    const auto& ops = event.list("ops");
    ReportRow row{t_, t_, 1, "paint", {}, {}, place_, {}};
    for (const auto& op : ops) {
        if (!op.is_object() || !op.contains("op") || !op["op"].is_string()) {
            throw event.wrong("ops", "not a list of operations, each with an \"op\" text");
        }
        // Past kMaxPaintTexts further texts are skipped, though they still count as drawing
        // operations in the row's text.
        if (op["op"] == "text" && row.texts.size() < kMaxPaintTexts) {
            const auto text = op.find("text");
            if (text == op.end() || !text->is_string()) {
                throw event.wrong("ops", "a list with a text operation without a \"text\"");
            }
            row.texts.push_back(cut(text->get<std::string>()));
        }
    }
    row.text = std::string(event.text("window", "") == "dialog" ? "options page, " : "") +
               "clip [" + std::to_string(clip.left) + "," + std::to_string(clip.top) + "," +
               std::to_string(clip.right) + "," + std::to_string(clip.bottom) + "], " +
               std::to_string(ops.size()) + " drawing operations";
    add(std::move(row));
}

// Time is taken first because the handlers stamp their rows with it. An event with a name not
// handled here is counted but adds no row.
void RunBuilder::take(const TraceEvent& event) {
    ++run_.events;
    t_ = event.time();
    const auto& ev = event.name();
    if (ev == "command") {
        command(event);
    } else if (ev == "expect") {
        expectation(event);
    } else if (ev == "shot") {
        shot(event);
    } else if (ev == "paint") {
        paint(event);
    } else if (ev == "height") {
        itemHeight_ = static_cast<int32_t>(std::clamp<int64_t>(event.integer("value"), 0, 1 << 20));
        add({t_, t_, 1, ev, std::to_string(itemHeight_) + " pixels", {}, place_, {}});
    } else if (ev == "invalidate") {
        // Leaves a mark for the next shot but no row. A rectangle already noted since the last
        // shot is not added again.
        if (event.has("rect")) {
            const Rect rect = event.rect("rect");
            auto& rects = marks_.invalidated;
            if (rects.size() < kMaxShotMarks &&
                std::find(rects.begin(), rects.end(), rect) == rects.end()) {
                rects.push_back(rect);
            }
        }
    } else if (ev == "launch") {
        add({t_,
             t_,
             1,
             ev,
             cut(event.text("program") + " \"" + event.text("cmdline") + "\"" +
                 (event.flag("started", true) ? "" : " (could not start)")),
             {},
             place_,
             {}});
    } else if (ev == "set-timer" || ev == "kill-timer") {
        const auto id = std::to_string(event.integer("id"));
        add({t_,
             t_,
             1,
             ev,
             ev == "kill-timer"
                 ? "timer " + id + " stopped"
                 : "timer " + id + " every " + std::to_string(event.integer("ms")) + " ms",
             {},
             place_,
             {}});
    } else if (ev == "file-write") {
        add({t_, t_, 1, ev, cut(event.text("path")), {}, place_, {}});
    } else if (ev == "dialog-open" || ev == "dialog-end" || ev == "companion" || ev == "entry") {
        add({t_, t_, 1, ev, cut(event.rest()), {}, place_, {}});
    }
}

void RunBuilder::foldInto(ReportRow& tally, const ReportRow& row) {
    // Starts the tally at the first row folded. A default row has an empty kind, so this holds
    // whatever count it begins with.
    if (tally.times == 0 || tally.kind.empty()) {
        tally = ReportRow{row.t, row.last, 0, "more", {}, {}, row.place, {}};
    }
    tally.times += row.times;
    tally.last = row.last;
}

// The order of the tests matters: a repeat of the last row is merged first, and so costs no room
// even when the list is full. Then comes the limit on all rows, then those on routine rows.
void RunBuilder::add(ReportRow row) {
    if (!run_.rows.empty()) {
        auto& last = run_.rows.back();
        if (last.kind == row.kind && last.text == row.text && last.texts == row.texts &&
            last.place.file == row.place.file && last.place.line == row.place.line &&
            last.anchor.empty() && row.anchor.empty() && row.kind != "command") {
            ++last.times;
            last.last = row.t;
            return;
        }
    }
    if (run_.rows.size() >= kMaxReportRows) {
        foldInto(unlisted_, row);
        ++unlistedKinds_[row.kind];
        return;
    }
    // Later rows of other kinds are still listed directly, so the tally appears after them
    // although its time may begin earlier.
    if (isRoutine(row.kind) &&
        (listedSinceCommand_ >= kRowsListedPerLine || routineRows_ >= kMaxRoutineRows)) {
        foldInto(folded_, row);
        ++foldedKinds_[row.kind];
        return;
    }
    listedSinceCommand_ += isRoutine(row.kind) ? 1 : 0;
    routineRows_ += isRoutine(row.kind) ? 1 : 0;
    run_.rows.push_back(std::move(row));
}

std::string kindsText(size_t times, const std::map<std::string, size_t>& kinds) {
    std::string text = std::to_string(times) + " more rows not listed:";
    for (const auto& [kind, count] : kinds) {
        text += " " + std::to_string(count) + " " + kind + ",";
    }
    // Takes off the last comma, which needs at least one kind; both callers check that. Three
    // paints and two set-timers give "5 more rows not listed: 3 paint, 2 set-timer".
    text.pop_back();
    return text;
}

void RunBuilder::flushFolded() {
    if (folded_.times > 0 && !foldedKinds_.empty()) {
        folded_.text = kindsText(folded_.times, foldedKinds_);
        // The count is in the text now; left in place, the page would add it again as "(N times)".
        folded_.times = 1;
        run_.rows.push_back(std::move(folded_));
    }
    folded_ = {};
    foldedKinds_.clear();
}

void RunBuilder::finish() {
    // The tally of the last command comes before that of the whole run, which ends the timeline.
    flushFolded();
    if (!unlistedKinds_.empty()) {
        unlisted_.text = kindsText(unlisted_.times, unlistedKinds_);
        unlisted_.times = 1;
        run_.rows.push_back(std::move(unlisted_));
    }
}

} // namespace

std::optional<TraceFault> readRun(std::istream& trace, ReportRun& run) {
    RunBuilder builder(run);
    const auto fault =
        readTrace(trace, [&builder](const TraceEvent& event) { builder.take(event); });
    // Also runs after a fault, so the run then holds the rows up to it; the caller decides by the
    // returned fault whether to use them.
    builder.finish();
    return fault;
}

} // namespace kavri::app
