/*
 * Turns a trace into a report folder of PNG pictures, contact sheets and one HTML page. runReport
 * reads the whole trace into a ReportRun, finds the files it names, collects their paths as taken
 * names and then writes pictures, sheets and page through one Writer. Page parts are kept in the
 * order of the run's shots, failures and scenario files, because the page pairs them by index.
 * Names for the output come from OutputNames::claim, which must know the run's files before the
 * first write. A failed write does not stop the rest; it decides the exit code at the end.
 */
#include "report.h"

#include "host_files.h"
#include "host_output.h"
#include "report_page.h"
#include "report_pictures.h"
#include "report_run.h"

#include <fstream>
#include <ostream>
#include <set>

namespace kavri::app {

namespace fs = std::filesystem;

namespace {

// A full sheet is three rows of three, from this number and sheetColumns together.
constexpr size_t shotsPerSheet = 9;
constexpr int sheetColumns = 3;
// A scenario file larger than this is named, not listed.
constexpr uintmax_t kMaxListedScenarioBytes = uintmax_t{1} << 20;

// A file the trace names: as given (from the current folder), else beside the trace.
fs::path findNamed(const std::string& named, const fs::path& traceFolder) {
    const fs::path given(named);
    // For "out/a.png" and a trace in "runs", this tries out/a.png, runs/out/a.png and runs/a.png,
    // in that order. The last finds pictures that lie directly beside the trace.
    for (const auto& candidate : {given, traceFolder / given, traceFolder / given.filename()}) {
        std::error_code error;
        // symlink_status looks at the link itself, so a link whose target is gone still counts as
        // found.
        if (!candidate.empty() && fs::exists(fs::symlink_status(candidate, error))) {
            return candidate;
        }
    }
    // Nothing was found, so the name as given goes on and shows up in the note when reading it
    // fails.
    return given;
}

fs::path absoluteName(const fs::path& path) {
    std::error_code error;
    const auto absolute = fs::absolute(path, error);
    // Resolves links in the part of the path that exists and tidies the rest, so a file not yet
    // written can be compared with the run's files however either was spelled.
    return fs::weakly_canonical(absolute, error);
}

// The report's own files, named so that none is one of the run's files.
class OutputNames {
  public:
    OutputNames(fs::path folder, std::set<fs::path> runFiles)
        : folder_(std::move(folder)), taken_(std::move(runFiles)) {}

    // NAME.EXT, or NAME-2.EXT, ... when the run has a file of that name there.
    std::string claim(const std::string& name) {
        const fs::path wanted(name);
        for (int number = 1;; ++number) {
            const std::string candidate = number == 1 ? name
                                                      : wanted.stem().string() + "-" +
                                                            std::to_string(number) +
                                                            wanted.extension().string();
            // The insert both tests and reserves the name, so two claims of "contact-1.png" give
            // that name and then "contact-1-2.png". Only the set is asked, not the disk: a file
            // left by an earlier report is overwritten unless the run names it.
            if (taken_.insert(absoluteName(folder_ / candidate)).second) {
                return candidate;
            }
        }
    }

  private:
    fs::path folder_;
    std::set<fs::path> taken_;
};

struct Writer {
    fs::path folder;
    std::optional<std::string> failure; // the first write that failed, said

    bool png(const std::string& name, const sim::Picture& picture) {
        const auto bytes = sim::encodePng(picture);
        // An empty encoding means the picture could not be encoded; nothing is written then, and
        // the fault is recorded like a failed write.
        const auto fault = bytes.empty() ? std::optional<std::string>("the picture is inconsistent")
                                         : sim::writeHostFile(folder / name, bytes);
        return record(name, fault);
    }
    bool text(const std::string& name, std::string_view text) {
        return record(name, sim::writeHostFile(folder / name, text));
    }
    bool record(const std::string& name, const std::optional<std::string>& fault) {
        // Later faults do not replace the first one, but each still returns false so that the
        // caller does not link to its picture.
        if (fault && !failure) {
            failure = (folder / name).string() + ": cannot write the report: " + *fault;
        }
        return !fault;
    }
};

// A picture the run names, read only when it is a plain picture file.
std::optional<sim::Picture> readPicture(const fs::path& path, std::string& note) {
    std::string bytes;
    // The note is filled only on the paths that return no picture; the page shows it in the
    // picture's place.
    if (const auto fault = readPlainFile(path, sim::kMaxPictureFileBytes, bytes)) {
        note = path.string() + " " + *fault;
        return std::nullopt;
    }
    const std::span data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    auto picture = sim::decodePicture(data);
    if (!picture) {
        note = path.string() + " is not a picture";
    }
    return picture;
}

// The largest zoom, at most the one asked for, that keeps the marked shot within a picture's
// largest side.
int zoomFor(const sim::Picture& shot, int zoom) {
    // The 1 in the list keeps the division below from dividing by zero for a picture without size.
    const int64_t side = std::max<int64_t>({shot.width, shot.height, 1});
    // The clamp needs a zoom of at least 1. A side of 320 with zoom 2 gives 2 when the limit is at
    // least 640, and 1 when it is less.
    return static_cast<int>(std::clamp<int64_t>(sim::kMaxPictureSide / side, 1, zoom));
}

// The paths behind a run's names. Each vector has the length and order of its counterpart in
// ReportRun, so one index serves both.
struct Sources {
    fs::path traceFolder;
    std::vector<fs::path> scenarios; // as found
    std::vector<fs::path> shots;
    std::vector<std::array<fs::path, 3>> failures; // reference, shown, difference
};

Sources findSources(const ReportRun& run, const fs::path& traceFolder) {
    Sources sources{traceFolder, {}, {}, {}};
    for (const auto& scenario : run.scenarios) {
        sources.scenarios.push_back(findNamed(scenario, traceFolder));
    }
    for (const auto& shot : run.shots) {
        sources.shots.push_back(findNamed(shot.file, traceFolder));
    }
    for (const auto& failure : run.failures) {
        std::array<fs::path, 3> pictures;
        if (!failure.reference.empty() && failure.place.line > 0 &&
            failure.place.file < sources.scenarios.size()) {
            // The reference is looked up beside its scenario file, while the shown and difference
            // pictures are looked up like the other files the trace names.
            pictures[0] = sources.scenarios[failure.place.file].parent_path() / failure.reference;
            pictures[1] = findNamed(failure.shown, traceFolder);
            pictures[2] = findNamed(failure.difference, traceFolder);
        }
        // Pushed even when the three paths are empty, to keep the index in step with run.failures.
        sources.failures.push_back(pictures);
    }
    return sources;
}

// The paths no report file may take, in the form that claim compares. Empty paths, from failures
// without pictures, are left out.
std::set<fs::path> runFiles(const Sources& sources, const fs::path& trace) {
    std::set<fs::path> files{absoluteName(trace)};
    for (const auto& group : {sources.scenarios, sources.shots}) {
        for (const auto& file : group) {
            files.insert(absoluteName(file));
        }
    }
    for (const auto& pictures : sources.failures) {
        for (const auto& file : pictures) {
            if (!file.empty()) {
                files.insert(absoluteName(file));
            }
        }
    }
    return files;
}

// Contact sheets of the marked shots, written as each fills.
class Sheets {
  public:
    Sheets(Writer& writer, OutputNames& names, std::ostream& output)
        : writer_(writer), names_(names), output_(output) {}

    // Takes the picture over and holds at most nine at a time. Twenty shots give sheets of 9, 9
    // and 2, the last one only through the caller's closing flush.
    void add(sim::Picture picture) {
        pending_.push_back(std::move(picture));
        if (pending_.size() == shotsPerSheet) {
            flush();
        }
    }
    void flush() {
        if (pending_.empty()) {
            return;
        }
        const auto name = names_.claim("contact-" + std::to_string(++written_) + ".png");
        if (writer_.png(name, contactSheet(pending_, sheetColumns))) {
            output_ << "contact sheet " << (writer_.folder / name).string() << '\n';
        }
        // Cleared even after a failed write, so the next sheet starts empty.
        pending_.clear();
    }

  private:
    Writer& writer_;
    OutputNames& names_;
    std::ostream& output_;
    std::vector<sim::Picture> pending_;
    size_t written_ = 0;
};

// Puts a PNG of the source into the report folder, so that the page refers only to files there.
// Without an image the note says why, except after a failed write, which the Writer keeps.
PagePicture copied(const fs::path& source, const std::string& name, Writer& writer,
                   OutputNames& names) {
    if (source.empty()) {
        return {{}, "not named by the check"};
    }
    PagePicture page;
    if (const auto picture = readPicture(source, page.note)) {
        const auto image = names.claim(name);
        if (writer.png(image, *picture)) {
            page.image = image;
        }
    }
    return page;
}

void writePictures(const ReportRun& run, const Sources& sources, int zoom, Writer& writer,
                   OutputNames& names, PageParts& parts, std::ostream& output) {
    Sheets sheets(writer, names, output);
    for (size_t i = 0; i < run.shots.size(); ++i) {
        PagePicture page;
        if (const auto picture = readPicture(sources.shots[i], page.note)) {
            auto marked = markedShot(*picture, zoomFor(*picture, zoom), run.shots[i].itemOrigin,
                                     run.shots[i].marks);
            // Numbers below 10 get a leading zero, so the files run shot-01.png, shot-02.png up to
            // shot-10.png and sort in order.
            const auto number = std::to_string(i + 1);
            const auto image =
                names.claim("shot-" + std::string(i < 9 ? "0" : "") + number + ".png");
            if (writer.png(image, marked)) {
                page.image = image;
            }
            // The picture is moved away here, so its own PNG has to be written first.
            sheets.add(std::move(marked));
        }
        // An unreadable shot still gets its entry, with the note, but takes no place on a contact
        // sheet.
        parts.shots.push_back(std::move(page));
    }
    sheets.flush();
    for (size_t i = 0; i < run.failures.size(); ++i) {
        const auto& pictures = sources.failures[i];
        const auto prefix = "failure-" + std::to_string(i + 1);
        // A failure that is not a shot check gets an empty entry. The braces evaluate the three
        // copies from left to right, so names are claimed in that order.
        parts.failurePictures.push_back(
            run.failures[i].reference.empty()
                ? FailurePictures{}
                : FailurePictures{copied(pictures[0], prefix + "-reference.png", writer, names),
                                  copied(pictures[1], prefix + "-shown.png", writer, names),
                                  copied(pictures[2], prefix + "-difference.png", writer, names)});
    }
}

void listScenarios(const Sources& sources, PageParts& parts) {
    for (const auto& file : sources.scenarios) {
        ScenarioListing listing;
        std::string text;
        if (const auto fault = readPlainFile(file, kMaxListedScenarioBytes, text)) {
            listing.note = file.string() + " " + *fault + "; its lines are not listed";
        } else {
            listing.text = std::move(text);
        }
        parts.scenarios.push_back(std::move(listing));
    }
}

} // namespace

int runReport(const ReportRequest& request, std::ostream& output, std::ostream& errors) {
    const fs::path out = request.out.value_or(request.trace.parent_path() / "report");
    if (const auto fault = checkFolderArgument(out, "--out")) {
        errors << *fault << '\n';
        return 2;
    }
    std::error_code error;
    // Opening a folder as a stream can succeed on some systems and fail only at the first read,
    // hence the test. A missing trace passes it and is reported by the open below.
    if (fs::is_directory(request.trace, error)) {
        errors << request.trace.string() << ":0: is a folder, not a trace\n";
        return 2;
    }
    std::ifstream in(request.trace, std::ios::binary);
    if (!in) {
        errors << request.trace.string() << ":0: cannot read the trace: " << lastFailure() << '\n';
        return 2;
    }
    ReportRun run;
    // The whole trace is read before the folder is made, so a trace that cannot be used leaves no
    // new folder behind.
    if (const auto fault = readRun(in, run)) {
        errors << request.trace.string() << ":" << fault->line << ": " << fault->message << '\n';
        return 2;
    }
    in.close();
    fs::create_directories(out, error);
    if (error) {
        errors << out.string() << ": cannot make the report folder: " << error.message() << '\n';
        return 3;
    }
    const auto sources = findSources(run, request.trace.parent_path());
    OutputNames names(out, runFiles(sources, request.trace));
    Writer writer{out, std::nullopt};
    PageParts parts{request.trace.string(), request.zoom, {}, {}, {}};
    writePictures(run, sources, request.zoom, writer, names, parts, output);
    listScenarios(sources, parts);
    // Claimed like the pictures: if the run itself has an index.html there, the page becomes
    // index-2.html. It is written after them because it holds their final names.
    const auto page = names.claim("index.html");
    if (writer.text(page, reportPage(run, parts))) {
        output << "report written to " << (out / page).string() << '\n';
    }
    // Pictures and page were all tried by now; one failed write among them is enough for 3, even
    // when the page itself was written.
    if (writer.failure) {
        errors << *writer.failure << '\n';
        return 3;
    }
    return 0;
}

} // namespace kavri::app
