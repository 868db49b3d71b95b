#include "report.h"

#include "report_pictures.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

namespace kavri::app {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr size_t shotsPerSheet = 9;
constexpr int sheetColumns = 3;

struct Shot {
    fs::path file; // as found, or as the trace names it when missing
    bool found = false;
    std::string image; // the marked picture's name in the report folder
    int64_t t = 0;
    Point itemOrigin; // where the item window sits in the shot
    ShotMarks marks;
};

struct Row {
    int64_t t = 0;
    std::string kind;
    std::string text;
    size_t line = 0;    // the scenario line that caused it; 0 before the first
    std::string anchor; // a shot's figure, when the row is a shot
};

struct Run {
    std::string scenario; // the scenario file the trace names
    std::vector<Row> rows;
    std::vector<Shot> shots;
};

std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

Rect rectOf(const json& value) {
    return Rect{value[0].get<int32_t>(), value[1].get<int32_t>(), value[2].get<int32_t>(),
                value[3].get<int32_t>()};
}

std::string commandText(const json& event) {
    std::string text = event.value("name", "");
    for (const auto& word : event.value("words", json::array())) {
        const auto shown = word.get<std::string>();
        const bool plain = !shown.empty() && shown.find_first_of(" \t\"") == std::string::npos;
        text += " " + (plain ? shown : "\"" + shown + "\"");
    }
    return text;
}

// A tap, a hold or an action at a point, in item coordinates.
std::optional<Point> pointOf(const json& command) {
    const auto name = command.value("name", "");
    const auto words = command.value("words", json::array());
    if ((name == "tap" || name == "hold" || name == "action") && words.size() == 2) {
        return Point{std::stoi(words[0].get<std::string>()),
                     std::stoi(words[1].get<std::string>())};
    }
    return std::nullopt;
}

fs::path findShot(const std::string& named, const fs::path& traceFolder) {
    const fs::path given(named);
    for (const auto& candidate : {given, traceFolder / given, traceFolder / given.filename()}) {
        if (fs::exists(candidate)) {
            return candidate;
        }
    }
    return given;
}

std::optional<std::string> describe(const json& event) {
    const auto ev = event["ev"].get<std::string>();
    if (ev == "launch") {
        return event.value("program", "") + " \"" + event.value("cmdline", "") + "\"" +
               (event.value("started", true) ? "" : " (could not start)");
    }
    if (ev == "set-timer") {
        return "timer " + event["id"].dump() + " every " + event["ms"].dump() + " ms";
    }
    if (ev == "kill-timer") {
        return "timer " + event["id"].dump() + " stopped";
    }
    if (ev == "paint") {
        return "clip " + event.value("clip", json::array()).dump() + ", " +
               std::to_string(event.value("ops", json::array()).size()) + " drawing operations";
    }
    if (ev == "dialog-open" || ev == "dialog-end" || ev == "companion" || ev == "height" ||
        ev == "entry") {
        json rest = event;
        rest.erase("t");
        rest.erase("ev");
        return rest.empty() ? std::string() : rest.dump();
    }
    return std::nullopt;
}

Run readRun(const std::vector<json>& events, const fs::path& traceFolder) {
    Run run;
    size_t line = 0;
    ShotMarks marks;
    for (const auto& event : events) {
        const auto ev = event["ev"].get<std::string>();
        const int64_t t = event.value("t", int64_t{0});
        if (ev == "command") {
            line = event.value("line", size_t{0});
            run.scenario = event.value("file", run.scenario);
            run.rows.push_back({t, "command", commandText(event), line, {}});
            if (const auto point = pointOf(event)) {
                marks.taps.push_back(*point);
            }
        } else if (ev == "invalidate" && event.contains("rect")) {
            marks.invalidated.push_back(rectOf(event["rect"]));
        } else if (ev == "expect") {
            const bool met = event.value("met", false);
            run.rows.push_back({t, met ? "met" : "missed", met ? "met" : "not met", line, {}});
        } else if (ev == "shot") {
            Shot shot;
            shot.file = findShot(event.value("file", ""), traceFolder);
            shot.found = fs::exists(shot.file);
            shot.t = t;
            if (event.contains("item")) {
                const Rect item = rectOf(event["item"]);
                const bool wholeScreen = event.value("w", 0) != item.right - item.left ||
                                         event.value("h", 0) != item.bottom - item.top;
                shot.itemOrigin = wholeScreen ? Point{item.left, item.top} : Point{};
            }
            shot.marks = std::move(marks);
            marks = {};
            const auto number = std::to_string(run.shots.size() + 1);
            shot.image = "shot-" + std::string(number.size() < 2 ? "0" : "") + number + ".png";
            run.rows.push_back({t, "shot", shot.file.filename().string(), line, "shot-" + number});
            run.shots.push_back(std::move(shot));
        } else if (const auto text = describe(event)) {
            run.rows.push_back({t, ev, *text, line, {}});
        }
    }
    return run;
}

std::string scenarioListing(const std::string& scenario) {
    std::ifstream in(scenario, std::ios::binary);
    if (!in) {
        return {};
    }
    std::ostringstream html;
    html << "<h2>Scenario <code>" << escaped(scenario) << "</code></h2>\n<ol class=\"scenario\">\n";
    std::string text;
    for (size_t number = 1; std::getline(in, text); ++number) {
        html << "<li id=\"line-" << number << "\"><code>" << escaped(text) << "</code></li>\n";
    }
    html << "</ol>\n";
    return html.str();
}

const char* pageStyle = R"(body{font:14px sans-serif;margin:16px;background:#fafafa;color:#222}
figure{display:inline-block;margin:8px;vertical-align:top;background:#fff;padding:6px;border:1px solid #ccc}
figure img{display:block;image-rendering:pixelated}
figcaption{font-size:12px;margin-top:4px}
table{border-collapse:collapse}td{padding:2px 8px;border-bottom:1px solid #e4e4e4;vertical-align:top}
tr.missed td{background:#fde2e2}tr.met td{background:#e2f5e2}tr.shot td{background:#e8eefc}
ol.scenario li:target,tr.current td{background:#fff3b0}.key span{display:inline-block;width:12px;height:12px;margin:0 4px 0 12px}
)";

const char* pageScript = R"(window.kavriErrors = [];
window.addEventListener('error', function (e) {
  window.kavriErrors.push(String(e.message));
  document.body.dataset.errors = window.kavriErrors.join('; ');
});
document.querySelectorAll('tr[data-line]').forEach(function (row) {
  row.addEventListener('click', function () {
    document.querySelectorAll('tr.current').forEach(function (r) { r.classList.remove('current'); });
    row.classList.add('current');
  });
});
document.body.dataset.ready = document.querySelectorAll('figure img').length.toString();
)";

std::string page(const Run& run, const fs::path& trace, int zoom) {
    std::ostringstream html;
    html << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>kavri-sim report: "
         << escaped(trace.filename().string()) << "</title>\n<style>" << pageStyle
         << "</style></head>\n<body>\n<h1>Run of <code>" << escaped(trace.string())
         << "</code></h1>\n<p class=\"key\">Shots at zoom " << zoom
         << ";<span style=\"background:#ff8c00\"></span>rectangles invalidated since the shot "
            "before<span style=\"background:#e0005a\"></span>taps, holds and action points</p>\n";
    html << "<h2>Shots</h2>\n<div class=\"shots\">\n";
    for (size_t i = 0; i < run.shots.size(); ++i) {
        const auto& shot = run.shots[i];
        html << "<figure id=\"shot-" << i + 1 << "\">";
        if (shot.found) {
            html << "<img src=\"" << shot.image << "\" alt=\"" << escaped(shot.file.string())
                 << "\">";
        } else {
            html << "<p>missing picture</p>";
        }
        html << "<figcaption>" << i + 1 << ". " << escaped(shot.file.filename().string()) << " at "
             << shot.t << " ms</figcaption></figure>\n";
    }
    html << "</div>\n<h2>Timeline</h2>\n<table>\n<tr><th>ms</th><th>line</th><th>what</th>"
            "<th></th></tr>\n";
    for (const auto& row : run.rows) {
        html << "<tr class=\"" << escaped(row.kind) << "\" data-line=\"" << row.line << "\"><td>"
             << row.t << "</td><td>";
        if (row.line > 0) {
            html << "<a href=\"#line-" << row.line << "\">" << row.line << "</a>";
        }
        html << "</td><td>" << escaped(row.kind) << "</td><td>";
        if (!row.anchor.empty()) {
            html << "<a href=\"#" << row.anchor << "\">" << escaped(row.text) << "</a>";
        } else {
            html << escaped(row.text);
        }
        html << "</td></tr>\n";
    }
    html << "</table>\n"
         << scenarioListing(run.scenario) << "<script>" << pageScript
         << "</script>\n</body></html>\n";
    return html.str();
}

std::optional<std::string> readEvents(const fs::path& trace, std::vector<json>& events) {
    std::ifstream in(trace, std::ios::binary);
    if (!in) {
        return trace.string() + ":0: cannot read the trace";
    }
    std::string text;
    for (size_t number = 1; std::getline(in, text); ++number) {
        if (text.empty()) {
            continue;
        }
        auto event = json::parse(text, nullptr, false);
        if (event.is_discarded() || !event.is_object() || !event.contains("ev") ||
            !event["ev"].is_string()) {
            return trace.string() + ":" + std::to_string(number) + ": not a trace event";
        }
        events.push_back(std::move(event));
    }
    return std::nullopt;
}

} // namespace

int runReport(const ReportRequest& request, std::ostream& output, std::ostream& errors) {
    std::vector<json> events;
    if (const auto bad = readEvents(request.trace, events)) {
        errors << *bad << '\n';
        return 2;
    }
    const fs::path out = request.out.value_or(request.trace.parent_path() / "report");
    std::error_code failed;
    fs::create_directories(out, failed);
    Run run;
    try {
        run = readRun(events, request.trace.parent_path());
    } catch (const json::exception& error) {
        errors << request.trace.string() << ": a trace event lacks a field: " << error.what()
               << '\n';
        return 2;
    }
    std::vector<sim::Picture> marked;
    for (auto& shot : run.shots) {
        const auto picture = shot.found ? sim::readPictureFile(shot.file) : std::nullopt;
        shot.found = picture.has_value();
        if (picture) {
            marked.push_back(markedShot(*picture, request.zoom, shot.itemOrigin, shot.marks));
            sim::writePngFile(out / shot.image, marked.back());
        }
    }
    std::ofstream html(out / "index.html", std::ios::trunc);
    html << page(run, request.trace, request.zoom);
    if (!html) {
        errors << (out / "index.html").string() << ": cannot write the report\n";
        return 2;
    }
    output << "report written to " << (out / "index.html").string() << '\n';
    for (size_t first = 0; first < marked.size(); first += shotsPerSheet) {
        const std::vector<sim::Picture> some(
            marked.begin() + static_cast<ptrdiff_t>(first),
            marked.begin() +
                static_cast<ptrdiff_t>(std::min(marked.size(), first + shotsPerSheet)));
        const auto sheet = out / ("contact-" + std::to_string(first / shotsPerSheet + 1) + ".png");
        sim::writePngFile(sheet, contactSheet(some, sheetColumns));
        output << "contact sheet " << sheet.string() << '\n';
    }
    return 0;
}

} // namespace kavri::app
