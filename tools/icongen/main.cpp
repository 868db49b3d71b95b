// icongen: renders the built-in pictures listed in a manifest into <id>.png files.
//
//   icongen MANIFEST OUTPUT_FOLDER
//
// Each manifest line reads "<id> <style> <scale> <source>...": the resource id, a style of
// picture.h, the pixels per source unit and the SVG sources beside the manifest, drawn in order
// on one grid; '#' starts a comment.
#include "picture.h"
#include "png_writer.h"
#include "svg_reader.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace icongen;

// The refusal message in parseEntry spells out both limits as text, so change it together with
// them.
constexpr int maxResourceId = 65535;
constexpr int maxScale = 4;

struct Entry {
    int id = 0;
    Style style;
    int scale = 0;
    std::vector<std::string> sources;
};

// Empty when the line holds only a comment or white space.
std::optional<Entry> parseEntry(const std::string& line) {
    // Without a '#', find returns npos and substr keeps the whole line.
    std::istringstream fields(line.substr(0, line.find('#')));
    Entry entry;
    std::string styleName;
    if (!(fields >> entry.id)) {
        // A blank line reaches the end of the stream while looking for the id, which tells it from
        // a line that starts with something else.
        if (fields.eof()) {
            return std::nullopt;
        }
        throw SourceError("expected a resource id");
    }
    if (!(fields >> styleName >> entry.scale)) {
        throw SourceError("expected a style and a scale after the id");
    }
    for (std::string source; fields >> source;) {
        entry.sources.push_back(source);
    }
    if (entry.sources.empty()) {
        throw SourceError("expected \"<id> <style> <scale> <source>...\"");
    }
    if (entry.id < 1 || entry.id > maxResourceId || entry.scale < 1 || entry.scale > maxScale) {
        throw SourceError("id must lie in 1 to 65535 and scale in 1 to 4");
    }
    const std::optional<Style> style = findStyle(styleName);
    if (!style) {
        throw SourceError("unknown style " + styleName);
    }
    entry.style = *style;
    return entry;
}

// Reads all the sources before drawing, so a bad one leaves no picture behind. Relies on
// parseEntry having refused an empty source list.
void renderEntry(const Entry& entry, const std::filesystem::path& sourceFolder,
                 const std::filesystem::path& outputFolder) {
    std::vector<Drawing> layers;
    for (const std::string& source : entry.sources) {
        // Relative source names start at the manifest's folder; an absolute one replaces that
        // folder, as path joining does.
        layers.push_back(readSvg(sourceFolder / source));
        // The canvas takes its size from the first layer, so a layer on another grid would be
        // drawn at the wrong proportion. The first source is compared with itself and passes.
        if (layers.back().units != layers.front().units) {
            throw SourceError(source + ": its grid differs from that of " + entry.sources.front());
        }
    }
    const Canvas canvas = renderPicture(layers, entry.style, entry.scale);
    // The file name comes from the id alone, so a later line with the same id writes to the same
    // file.
    const std::string problem =
        writePng(outputFolder / (std::to_string(entry.id) + ".png"), canvas);
    if (!problem.empty()) {
        throw SourceError("writing picture " + std::to_string(entry.id) + ": " + problem);
    }
}

int renderManifest(const std::filesystem::path& manifest,
                   const std::filesystem::path& outputFolder) {
    std::ifstream stream(manifest);
    if (!stream) {
        std::cerr << manifest.string() << ": cannot open the manifest\n";
        return 1;
    }
    std::error_code folderError;
    // A folder that already exists is no error here.
    std::filesystem::create_directories(outputFolder, folderError);
    if (folderError) {
        std::cerr << outputFolder.string() << ": " << folderError.message() << "\n";
        return 1;
    }
    int lineNumber = 0;
    int written = 0;
    for (std::string line; std::getline(stream, line);) {
        // Blank and comment lines count too, so that the number in an error matches the manifest
        // as an editor shows it.
        ++lineNumber;
        try {
            if (const std::optional<Entry> entry = parseEntry(line)) {
                renderEntry(*entry, manifest.parent_path(), outputFolder);
                ++written;
            }
        } catch (const SourceError& error) {
            // The first bad line ends the run with status 1; pictures written for earlier lines
            // stay in the folder.
            std::cerr << manifest.string() << ":" << lineNumber << ": " << error.what() << "\n";
            return 1;
        }
    }
    std::cout << "icongen: wrote " << written << " pictures to " << outputFolder.string() << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Status 2 marks wrong usage, apart from the 1 of a failed run.
    if (argc != 3) {
        std::cerr << "usage: icongen MANIFEST OUTPUT_FOLDER\n";
        return 2;
    }
    return renderManifest(argv[1], argv[2]);
}
