/*
 * Saves a config document while one chosen step of the save fails, then checks what is left on
 * disk and what the trace reports. FailingFiles stands in for the device files and refuses one
 * step, passing the other calls on to its base. The second test wraps it in FilesOnly and a
 * tracing platform, so the document's calls run through the trace first. Both tests write the host
 * file, call noticeHostChanges, and only then load, change and save.
 */
#include "config/config_document.h"
#include "device_files.h"
#include "support/sim_session.h"
#include "support/temp_folder.h"
#include "trace/tracing_platform.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace kavri {
namespace {

using test::readHostFile;
using test::TempFolder;
using test::writeHostFile;

// Failure messages print these as numbers counted from 0, so "step 3" means Close; a change of
// order changes what they say.
enum class Step { CreateNew, Write, Flush, Close, Replace, FlushFolder };

// The simulated phone's files, failing at one chosen step of a save.
class FailingFiles : public sim::DeviceFiles {
  public:
    FailingFiles(const std::filesystem::path& root, Step failing)
        : DeviceFiles(root), failing_(failing) {}

    FileHandle createNew(std::u16string_view path) override {
        // The base is not called, so a refused creation leaves nothing on disk.
        return failing_ == Step::CreateNew ? FileHandle::None : DeviceFiles::createNew(path);
    }
    bool write(FileHandle file, std::span<const uint8_t> bytes) override {
        if (failing_ == Step::Write) {
            // A write that fails half-way leaves a cut-off temporary file behind it.
            DeviceFiles::write(file, bytes.first(bytes.size() / 2));
            // The result of the half write is dropped: the caller hears of a failure even when
            // those bytes reached the file.
            return false;
        }
        return DeviceFiles::write(file, bytes);
    }
    bool flush(FileHandle file) override {
        return failing_ != Step::Flush && DeviceFiles::flush(file);
    }
    bool close(FileHandle file) override {
        // The real close runs even when Close is the failing step. Otherwise the handle would stay
        // open, and some hosts refuse to remove an open file.
        const bool closed = DeviceFiles::close(file);
        return failing_ != Step::Close && closed;
    }
    bool replace(std::u16string_view from, std::u16string_view to) override {
        // When Replace fails the base never runs, so the target keeps its old text.
        return failing_ != Step::Replace && DeviceFiles::replace(from, to);
    }
    bool flushFolder(std::u16string_view folder) override {
        // This step comes after the replacement, so its failure is reported when the new file is
        // already in place.
        return failing_ != Step::FlushFolder && DeviceFiles::flushFolder(folder);
    }

  private:
    Step failing_;
};

// Sorted because directory_iterator gives entries in no set order. Throws if the folder does not
// exist.
std::vector<std::string> folderListing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SaveFaults, AFailedStepLeavesTheOldFileAndNoTemporaryFile) {
    const struct {
        Step step;
        // True where the new text is expected in the file although the save failed.
        bool replaced;
    } cases[] = {{Step::CreateNew, false}, {Step::Write, false},   {Step::Flush, false},
                 {Step::Close, false},     {Step::Replace, false}, {Step::FlushFolder, true}};
    const std::string old = "<Mode>\r\n\t<Mode Name : Mute>\r\n<\\Mode>";
    for (const auto& c : cases) {
        TempFolder folder;
        FailingFiles files(folder.path(), c.step);
        const auto host = folder.path() / "KavriModes" / "KavriMode1.txt";
        writeHostFile(host, old);
        // The file was written straight to the host folder and not through this object, so this
        // comes before the load.
        files.noticeHostChanges();

        ConfigDocument document(files);
        ASSERT_EQ(document.load(u"\\KavriModes\\KavriMode1.txt"), 1);
        document.setValue(u"Mode Name", u"A much longer name than before");
        document.save();

        const std::string now = readHostFile(host);
        if (c.replaced) {
            // Looks for part of the name only, so this case does not fix the layout of the saved
            // text.
            EXPECT_NE(now.find("A much longer name"), std::string::npos);
        } else {
            EXPECT_EQ(now, old) << "step " << static_cast<int>(c.step);
        }
        // Compares the whole folder, so a leftover temporary file fails the test as an extra name.
        EXPECT_EQ(folderListing(host.parent_path()), std::vector<std::string>{"KavriMode1.txt"})
            << "step " << static_cast<int>(c.step);
        int matches = 0;
        // Asks through the device layer as well: the saved file must still be found there, once.
        files.findFiles(u"\\KavriModes\\KavriMode*.txt", [&matches](auto) { ++matches; });
        EXPECT_EQ(matches, 1);
    }
}

// A platform of files alone, for the tracing layer around them.
class FilesOnly : public Platform {
  public:
    // Keeps a reference only, so the file service must outlive this object.
    explicit FilesOnly(FileService& files) : files_(files) {}
    FileService& files() override { return files_; }
    // This and the services below throw, so a save that reaches for anything but files ends the
    // test with an error.
    WindowService& windows() override { throw std::logic_error("no windows"); }
    DrawingService& drawing() override { throw std::logic_error("no drawing"); }
    ImageService& images() override { throw std::logic_error("no images"); }
    RegistryService& registry() override { throw std::logic_error("no registry"); }
    ProcessService& processes() override { throw std::logic_error("no processes"); }
    LocaleService& locale() override { throw std::logic_error("no locale"); }
    TelephonyService& telephony() override { throw std::logic_error("no telephony"); }
    ShellService& shell() override { throw std::logic_error("no shell"); }

  private:
    FileService& files_;
};

// The trace tells of a save as the item sees it: the step that failed and its file, and a file
// written only when the replacement took place.
TEST(SaveFaults, EachFailedStepIsTracedWithItsFile) {
    // The temporary file lies in the target's own folder, with "~" before its name and ".tmp"
    // after it.
    const std::string temporary = R"(\KavriModes\~KavriMode1.txt.tmp)";
    const std::string target = R"(\KavriModes\KavriMode1.txt)";
    const struct {
        Step step;
        // The first five steps fail before the target changes, so no file-write is expected;
        // FlushFolder fails after it, so both events appear, the write first.
        std::vector<std::string> events;
    } cases[] = {
        {Step::CreateNew, {"file-failed create " + temporary}},
        {Step::Write, {"file-failed write " + temporary}},
        {Step::Flush, {"file-failed flush " + temporary}},
        {Step::Close, {"file-failed close " + temporary}},
        {Step::Replace, {"file-failed replace " + target}},
        {Step::FlushFolder, {"file-write " + target, R"(file-failed flush-folder \KavriModes)"}},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        FailingFiles files(folder.path(), c.step);
        writeHostFile(folder.path() / "KavriModes" / "KavriMode1.txt", "<Mode Name : Mute>");
        files.noticeHostChanges();
        FilesOnly inner(files);
        trace::MemorySink sink(100);
        trace::Trace trace;
        trace.setSink(&sink);
        trace::TracingPlatform traced(inner, trace);

        // Calls go from the document to the tracing layer and from there to the failing files.
        ConfigDocument document(traced.files());
        ASSERT_EQ(document.load(u"\\KavriModes\\KavriMode1.txt"), 1);
        document.setValue(u"Mode Name", u"Quiet");
        document.save();

        std::vector<std::string> events;
        for (const auto& line : test::parsedLines(sink)) {
            // An event without a step adds nothing here, giving "file-write" and the path; a
            // failure gives "file-failed close" and the path.
            const std::string step =
                line.contains("step") ? line["step"].get<std::string>() + " " : "";
            events.push_back(line["ev"].get<std::string>() + " " + step +
                             line["path"].get<std::string>());
        }
        // The lists must match whole, so an event traced for the load or for the removal of the
        // temporary file would fail this too.
        EXPECT_EQ(events, c.events) << "step " << static_cast<int>(c.step);
    }
}

} // namespace
} // namespace kavri
