/*
 * Builds the report page as one string from a ReportRun and the PageParts made for it. reportPage
 * writes the sections in order into one stream and puts the script last, when the elements it
 * looks up exist. The sections are joined by ids: timeline rows link to figures by the row's
 * anchor and to scenario lines by lineAnchor, and the filter works through class names made from
 * the rows' kinds. Free text from the trace or the files goes through escaped, while kinds,
 * anchors and ids are written as they are.
 */
#include "report_page.h"

#include <set>
#include <sstream>

namespace kavri::app {

namespace {

// Makes text fit for element content and for attributes in double quotes. Single quotes pass
// unchanged, so an attribute that holds such text must not be delimited by them.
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

// The row classes missed, met, shot and more are kinds set by the run's reader, so renaming a kind
// there loses its colour here. The :target rule highlights the scenario line whose link was
// followed. A closing parenthesis directly before a double quote would end this raw string.
const char* pageStyle = R"(body{font:14px sans-serif;margin:16px;background:#fafafa;color:#222}
figure{display:inline-block;margin:8px;vertical-align:top;background:#fff;padding:6px;border:1px solid #ccc}
figure img{display:block;image-rendering:pixelated}
figcaption{font-size:12px;margin-top:4px}
table{border-collapse:collapse}td{padding:2px 8px;border-bottom:1px solid #e4e4e4;vertical-align:top}
tr.missed td{background:#fde2e2}tr.met td{background:#e2f5e2}tr.shot td{background:#e8eefc}tr.more td{color:#777}
.failure{border-left:4px solid #c00;background:#fff;padding:6px 12px;margin:8px 0}
.failure table td{width:50%}.texts{color:#555}.texts q{margin-right:6px}
ol.scenario li:target,tr.current td{background:#fff3b0}.key span{display:inline-block;width:12px;height:12px;margin:0 4px 0 12px}
#filter label{margin-right:12px}
)";

// The error handler is installed first so that it can note failures of the statements after it on
// the body. A click marks one row as current and unmarks the one before. A filter box switches the
// class "hide-KIND" on the table, which the rules written by timeline() act on. The last line runs
// only if nothing before it threw, and leaves the number of images on the body.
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
var timeline = document.getElementById('timeline');
document.querySelectorAll('#filter input').forEach(function (box) {
  box.addEventListener('change', function () {
    timeline.classList.toggle('hide-' + box.dataset.kind, !box.checked);
  });
});
document.body.dataset.ready = document.querySelectorAll('figure img').length.toString();
)";

// A link to the scenario line, or nothing before the first line.
std::string lineLink(const ScenarioPlace& place) {
    if (place.line == 0) {
        return {};
    }
    return "<a href=\"#" + lineAnchor(place) + "\">" + std::to_string(place.line) + "</a>";
}

std::string figure(const PagePicture& picture, const std::string& caption,
                   const std::string& id = {}) {
    // The id is not escaped, so callers pass only ids they build themselves; the image name, note
    // and caption are escaped here and must arrive plain.
    std::string html = "<figure" + (id.empty() ? std::string() : " id=\"" + id + "\"") + ">";
    // An empty image name selects the note, so a picture that could not be read leaves its reason
    // in the same spot.
    html += picture.image.empty()
                ? "<p>" + escaped(picture.note) + "</p>"
                : "<img src=\"" + escaped(picture.image) + "\" alt=\"" + escaped(caption) + "\">";
    return html + "<figcaption>" + escaped(caption) + "</figcaption></figure>\n";
}

void failures(std::ostringstream& html, const ReportRun& run, const PageParts& parts) {
    html << "<h2>Failures</h2>\n";
    if (run.failures.empty()) {
        html << "<p class=\"none\">Every check was met.</p>\n";
    }
    for (size_t i = 0; i < run.failures.size(); ++i) {
        const auto& failure = run.failures[i];
        html << "<div class=\"failure\" id=\"failure-" << i + 1 << "\"><p>"
             << lineLink(failure.place) << " <code>" << escaped(failure.command) << "</code> at "
             << failure.t << " ms</p>\n<table><tr><th>expected</th><th>got</th></tr><tr><td>"
             << escaped(failure.expected) << "</td><td>" << escaped(failure.actual)
             << "</td></tr></table>\n";
        // Only a shot check has a reference. The index test lets the page be built from parts with
        // fewer entries than the run has failures.
        if (i < parts.failurePictures.size() && !failure.reference.empty()) {
            const auto& pictures = parts.failurePictures[i];
            html << figure(pictures.reference, "reference " + failure.reference)
                 << figure(pictures.shown, "shown")
                 << figure(pictures.difference, "difference (differing pixels red)");
        }
        html << "</div>\n";
    }
}

void shots(std::ostringstream& html, const ReportRun& run, const PageParts& parts) {
    html << "<h2>Shots</h2>\n<div class=\"shots\">\n";
    for (size_t i = 0; i < run.shots.size(); ++i) {
        const auto& shot = run.shots[i];
        // A shot without an entry in the parts still gets its figure, so the timeline's link to it
        // has a target.
        const auto picture = i < parts.shots.size() ? parts.shots[i] : PagePicture{{}, "missing"};
        html << figure(picture,
                       std::to_string(i + 1) + ". " + shot.file + " at " + std::to_string(shot.t) +
                           " ms",
                       "shot-" + std::to_string(i + 1));
    }
    html << "</div>\n";
}

void timeline(std::ostringstream& html, const ReportRun& run) {
    // Gathered before any row is written, because the style rules and the filter stand above the
    // table. The set gives each kind one box, in alphabetical order.
    std::set<std::string> kinds;
    for (const auto& row : run.rows) {
        kinds.insert(row.kind);
    }
    html << "<h2>Timeline</h2>\n<style>";
    for (const auto& kind : kinds) {
        // The kind goes unescaped into a selector, a class and an attribute, so it must be a plain
        // class name without spaces. For "set-timer" the rule is "#timeline.hide-set-timer
        // tr.set-timer{display:none}".
        html << "#timeline.hide-" << kind << " tr." << kind << "{display:none}";
    }
    html << "</style>\n<p id=\"filter\">Show:";
    for (const auto& kind : kinds) {
        html << " <label><input type=\"checkbox\" checked data-kind=\"" << kind << "\"> " << kind
             << "</label>";
    }
    html << "</p>\n<table id=\"timeline\">\n<tr><th>ms</th><th>line</th><th>what</th><th></th>"
            "</tr>\n";
    for (const auto& row : run.rows) {
        html << "<tr class=\"" << row.kind << "\" data-line=\"" << row.place.line << "\"><td>"
             << row.t;
        // Differs once equal rows were merged into one or the row is a tally; then the cell gives
        // a span such as "120 to 480".
        if (row.last != row.t) {
            html << " to " << row.last;
        }
        html << "</td><td>" << lineLink(row.place) << "</td><td>" << row.kind << "</td><td>";
        // Shot rows carry an anchor, and their text becomes the link to the figure.
        if (!row.anchor.empty()) {
            html << "<a href=\"#" << row.anchor << "\">" << escaped(row.text) << "</a>";
        } else {
            html << escaped(row.text);
        }
        if (row.times > 1) {
            html << " (" << row.times << " times)";
        }
        if (!row.texts.empty()) {
            html << "<br><span class=\"texts\">";
            for (const auto& text : row.texts) {
                html << "<q>" << escaped(text) << "</q>";
            }
            html << "</span>";
        }
        html << "</td></tr>\n";
    }
    html << "</table>\n";
}

void listings(std::ostringstream& html, const ReportRun& run, const PageParts& parts) {
    for (size_t file = 0; file < run.scenarios.size(); ++file) {
        html << "<h2>Scenario <code>" << escaped(run.scenarios[file]) << "</code></h2>\n";
        const auto* listing = file < parts.scenarios.size() ? &parts.scenarios[file] : nullptr;
        // The heading stays and the note stands in for the lines when the file was not read.
        if (listing == nullptr || !listing->text) {
            html << "<p>" << escaped(listing ? listing->note : "not listed") << "</p>\n";
            continue;
        }
        html << "<ol class=\"scenario\">\n";
        std::istringstream lines(*listing->text);
        std::string text;
        // Numbered from 1 to match the places in the trace. Empty lines are listed too, since
        // leaving one out would shift every link after it.
        for (size_t number = 1; std::getline(lines, text); ++number) {
            // getline removes only the newline, so a file with CRLF endings still has the carriage
            // return here.
            if (!text.empty() && text.back() == '\r') {
                text.pop_back();
            }
            html << "<li id=\"" << lineAnchor({file, number}) << "\"><code>" << escaped(text)
                 << "</code></li>\n";
        }
        html << "</ol>\n";
    }
}

} // namespace

std::string lineAnchor(const ScenarioPlace& place) {
    const std::string file = place.file == 0 ? "" : "s" + std::to_string(place.file + 1) + "-";
    return file + "line-" + std::to_string(place.line);
}

std::string reportPage(const ReportRun& run, const PageParts& parts) {
    std::ostringstream html;
    html << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>kavri-sim report: "
         << escaped(parts.title) << "</title>\n<style>" << pageStyle
         << "</style></head>\n<body>\n<h1>Run of <code>" << escaped(parts.title)
         << "</code></h1>\n<p>" << run.events << " events, " << run.met << " checks met, "
         << run.failures.size() << " failed.</p>\n";
    failures(html, run, parts);
    // The two swatches repeat invalidatedColour and tapColour from the pictures' header; a change
    // to either must be made in both places.
    html << "<p class=\"key\">Shots at zoom " << parts.zoom
         << ";<span style=\"background:#ff8c00\"></span>rectangles invalidated since the shot "
            "before<span style=\"background:#e0005a\"></span>taps, holds and action points</p>\n";
    shots(html, run, parts);
    timeline(html, run);
    listings(html, run, parts);
    html << "<script>" << pageScript << "</script>\n</body></html>\n";
    return html.str();
}

} // namespace kavri::app
