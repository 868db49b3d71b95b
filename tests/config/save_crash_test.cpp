// Saves cut short at every step, by a kill of the saving process or by a call that fails as a
// power loss would: started again, every document reads as it was or as it was to be, and the
// next save goes through.
#include "commands.h"
#include "config/config_document.h"
#include "config/default_documents.h"
#include "device_files.h"
#include "device_registry.h"
#include "sim_phone.h"
#include "support/temp_folder.h"
#include "text_codec.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kavri {
namespace {

namespace fs = std::filesystem;
using test::readHostFile;
using test::TempFolder;
using test::writeHostFile;

enum class Step { Remove, CreateNew, Write, Flush, Close, Replace, FlushFolder };
// Midway: half the bytes are written, then the cut.
enum class Moment { Before, Midway, After };
// Kill: the process dies there. Fail: that call fails, and so does every later remove, as on a
// device that has lost its power, so whatever the save left stays.
enum class Cut { Kill, Fail };

struct CutPoint {
    int save; // counted from 1 in the order the saves begin
    Step step;
    Moment moment;
    Cut cut;
};

std::string describe(const CutPoint& point) {
    static const char* const steps[] = {"remove", "create",  "write",       "flush",
                                        "close",  "replace", "flush-folder"};
    static const char* const moments[] = {"before", "midway", "after"};
    return std::string(point.cut == Cut::Kill ? "kill " : "fail ") +
           moments[static_cast<int>(point.moment)] + " " + steps[static_cast<int>(point.step)] +
           " of save " + std::to_string(point.save);
}

// Every cut point of the saves named.
std::vector<CutPoint> everyCutPoint(std::initializer_list<int> saves, Cut cut) {
    std::vector<CutPoint> points;
    for (const int save : saves) {
        for (int step = 0; step <= static_cast<int>(Step::FlushFolder); ++step) {
            for (const Moment moment : {Moment::Before, Moment::Midway, Moment::After}) {
                const bool halves = static_cast<Step>(step) == Step::Write;
                if ((moment == Moment::Midway) == halves || moment != Moment::Midway) {
                    points.push_back({save, static_cast<Step>(step), moment, cut});
                }
            }
        }
    }
    return points;
}

// The failure of a step: false, or no file.
template <typename Result> Result failed() {
    if constexpr (std::is_same_v<Result, bool>) {
        return false;
    } else {
        return FileHandle::None;
    }
}

// The simulated phone's files, cut at one point of one save.
class CutFiles : public sim::DeviceFiles {
  public:
    CutFiles(const fs::path& root, CutPoint point) : DeviceFiles(root), point_(point) {}

    bool remove(std::u16string_view path) override {
        begin(path);
        return step(Step::Remove, [&] { return DeviceFiles::remove(path); });
    }
    FileHandle createNew(std::u16string_view path) override {
        begin(path);
        return step(Step::CreateNew, [&] { return DeviceFiles::createNew(path); });
    }
    bool write(FileHandle file, std::span<const uint8_t> bytes) override {
        if (reached(Step::Write, Moment::Midway)) {
            DeviceFiles::write(file, bytes.first(bytes.size() / 2));
            cut();
        }
        return step(Step::Write, [&] { return DeviceFiles::write(file, bytes); });
    }
    bool flush(FileHandle file) override {
        return step(Step::Flush, [&] { return DeviceFiles::flush(file); });
    }
    bool close(FileHandle file) override {
        return step(Step::Close, [&] { return DeviceFiles::close(file); });
    }
    bool replace(std::u16string_view from, std::u16string_view to) override {
        return step(Step::Replace, [&] { return DeviceFiles::replace(from, to); });
    }
    bool flushFolder(std::u16string_view folder) override {
        return step(Step::FlushFolder, [&] { return DeviceFiles::flushFolder(folder); });
    }

  private:
    // A save begins with the first call on its temporary file.
    void begin(std::u16string_view temporary) {
        if (temporary != temporary_) {
            temporary_ = temporary;
            ++save_;
        }
    }
    bool reached(Step step, Moment moment) const {
        return save_ == point_.save && step == point_.step && moment == point_.moment;
    }
    // Kills the process, or leaves the device without power: no later call does anything.
    void cut() {
        if (point_.cut == Cut::Kill) {
            ::kill(::getpid(), SIGKILL);
        }
        powerLost_ = true;
    }
    template <typename Call> auto step(Step step, Call call) -> decltype(call()) {
        using Result = decltype(call());
        if (reached(step, Moment::Before)) {
            cut();
        }
        if (powerLost_) {
            return failed<Result>();
        }
        const Result result = call();
        if (reached(step, Moment::After)) {
            cut();
            return failed<Result>();
        }
        return result;
    }

    CutPoint point_;
    std::u16string temporary_;
    int save_ = 0;
    bool powerLost_ = false;
};

// Runs `work` in a child process and says how it ended: the signal that killed it, or 0.
int signalThatEnded(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : (WEXITSTATUS(status) == 0 ? 0 : -1);
}

// Runs `work` cut as `point` says: in a child that is killed there, or here with the failure.
void runCut(const CutPoint& point, const std::function<void()>& work) {
    if (point.cut == Cut::Kill) {
        ASSERT_EQ(signalThatEnded(work), SIGKILL) << describe(point) << " was never reached";
    } else {
        work();
    }
}

const std::u16string moduleFolder = u"\\Kavri";

std::vector<std::u16string> itemDocuments() {
    std::vector<std::u16string> documents = {moduleFolder + std::u16string(paths::logDocument),
                                             moduleFolder + std::u16string(paths::phoneDocument)};
    for (int32_t mode = 1; mode <= 5; ++mode) {
        documents.push_back(modeDocumentPath(moduleFolder, mode));
    }
    return documents;
}

// The item's first start on a device folder, through `files`.
int32_t firstStart(FileService& files) {
    sim::RegistryTree tree;
    importRegText(tree, sim::defaultRegistryText());
    sim::DeviceRegistry registry(tree);
    return firstRunSetup(moduleFolder, files, registry);
}

// Each document's bytes, or nullopt for none.
std::map<std::u16string, std::optional<std::vector<uint8_t>>> documentsOn(sim::DeviceFiles& files) {
    std::map<std::u16string, std::optional<std::vector<uint8_t>>> found;
    for (const auto& document : itemDocuments()) {
        found[document] = files.readFile(document);
    }
    return found;
}

// The next save of a document goes through, and leaves no temporary file behind.
void expectTheNextSaveGoesThrough(sim::DeviceFiles& files, const std::u16string& document,
                                  const std::string& context) {
    ConfigDocument changed(files);
    changed.load(document);
    if (changed.text().empty()) {
        changed.replaceText(u"<Brimwick>\n\t<SwitchMode : -1>\n<\\Brimwick>");
    }
    changed.setValue(u"KavriTodayMarginRight", u"33");
    changed.save();
    ConfigDocument reread(files);
    ASSERT_EQ(reread.load(document), 1) << context;
    FixedText<8> value;
    reread.getValue(u"KavriTodayMarginRight", value, 0);
    EXPECT_EQ(std::u16string(value.view()), u"33") << context;
    const auto host = files.hostPath(document);
    ASSERT_TRUE(host.has_value());
    const auto temporary = "~" + host->filename().string() + ".tmp";
    EXPECT_FALSE(fs::exists(host->parent_path() / temporary)) << context;
}

class SaveCuts : public ::testing::TestWithParam<Cut> {};

INSTANTIATE_TEST_SUITE_P(Cuts, SaveCuts, ::testing::Values(Cut::Kill, Cut::Fail),
                         [](const auto& cut) {
                             return cut.param == Cut::Kill ? "kill" : "power_loss";
                         });

// The first start writes the log, the phone document and five mode documents, in this order:
// the saves of each kind, and of the first and the last mode, cut at each of their steps.
TEST_P(SaveCuts, AFirstStartCutAnywhereLeavesEachDocumentMissingOrWhole) {
    TempFolder reference;
    fs::create_directories(reference.path() / "Kavri");
    sim::DeviceFiles referenceFiles(reference.path());
    ASSERT_EQ(firstStart(referenceFiles), 1);
    const auto written = documentsOn(referenceFiles);
    for (const auto& point : everyCutPoint({1, 2, 3, 7}, GetParam())) {
        const std::string context = describe(point);
        TempFolder folder;
        fs::create_directories(folder.path() / "Kavri");
        runCut(point, [&] {
            CutFiles files(folder.path(), point);
            firstStart(files);
        });
        sim::DeviceFiles files(folder.path());
        for (const auto& [document, bytes] : documentsOn(files)) {
            EXPECT_TRUE(!bytes || bytes == written.at(document))
                << context << ": " << sim::toUtf8(document) << " is torn";
        }
        firstStart(files);
        const auto again = documentsOn(files);
        const auto phone = moduleFolder + std::u16string(paths::phoneDocument);
        EXPECT_EQ(again.at(phone), written.at(phone)) << context;
        for (const auto& [document, bytes] : again) {
            EXPECT_TRUE(!bytes || bytes == written.at(document)) << context;
            if (bytes) {
                expectTheNextSaveGoesThrough(files, document, context);
            }
        }
    }
}

// An options change rewrites a document that exists: cut anywhere, it reads old or new.
TEST_P(SaveCuts, AChangedDocumentCutAnywhereReadsOldOrNew) {
    const std::string old = "<Brimwick>\r\n\t<DefaultMode : 3>\r\n\t<SwitchMode : -1>\r\n"
                            "<\\Brimwick>";
    const auto phone = moduleFolder + std::u16string(paths::phoneDocument);
    const auto change = [&phone](FileService& files) {
        ConfigDocument document(files);
        document.load(phone);
        document.setValue(u"KavriTodayIcon", u"0");
        document.save();
    };
    TempFolder reference;
    writeHostFile(reference.path() / "Kavri" / "KavriModes" / "KavriPhone.txt", old);
    {
        sim::DeviceFiles files(reference.path());
        change(files);
    }
    const std::string changed = readHostFile(reference.path() / "Kavri/KavriModes/KavriPhone.txt");
    ASSERT_NE(changed, old);
    for (const auto& point : everyCutPoint({1}, GetParam())) {
        const std::string context = describe(point);
        TempFolder folder;
        const auto host = folder.path() / "Kavri" / "KavriModes" / "KavriPhone.txt";
        writeHostFile(host, old);
        runCut(point, [&] {
            CutFiles files(folder.path(), point);
            change(files);
        });
        const std::string now = readHostFile(host);
        EXPECT_TRUE(now == old || now == changed) << context << " left:\n" << now;
        sim::DeviceFiles files(folder.path());
        expectTheNextSaveGoesThrough(files, phone, context);
    }
}

// A real kill in the middle of a write: the process may write only `limit` bytes into any file,
// and dies of the signal that a larger write raises.
int killedPastBytes(uintmax_t limit, const std::function<void()>& work) {
    return signalThatEnded([&] {
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        work();
    });
}

// The phone's registry.reg, replaced whole on every save, and the device's own write of a
// document: killed part-way, the file reads old or new, and the next write goes through.
TEST(SaveCuts, TheSimulatorsOwnWritesKilledMidwayLeaveOldOrNew) {
    const auto probe = [](sim::SimPhone& phone, uint32_t value) {
        phone.registryTree.setValue(sim::RegistryRoot::CurrentUser,
                                    u"\\ControlPanel\\Notifications\\Beep", u"Probe",
                                    sim::dwordValue(value));
    };
    const struct {
        const char* name;
        std::function<void(const fs::path&, uint32_t)> write;
        std::string file;
    } writers[] = {
        {"registry",
         [&probe](const fs::path& root, uint32_t value) {
             sim::SimPhone phone(root);
             probe(phone, value);
             phone.saveRegistry();
         },
         "registry.reg"},
        {"device write",
         [](const fs::path& root, uint32_t value) {
             sim::DeviceFiles files(root);
             const std::string text(3000, static_cast<char>('a' + value));
             if (!files.writeFile(
                     u"\\Kavri\\Doc.txt",
                     std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()))) {
                 throw std::runtime_error("not written");
             }
         },
         "Kavri/Doc.txt"},
    };
    for (const auto& writer : writers) {
        TempFolder reference;
        fs::create_directories(reference.path() / "Kavri");
        writer.write(reference.path(), 1);
        const std::string old = readHostFile(reference.path() / writer.file);
        writer.write(reference.path(), 2);
        const std::string next = readHostFile(reference.path() / writer.file);
        ASSERT_NE(old, next) << writer.name;
        for (const uintmax_t limit :
             {uintmax_t{0}, uintmax_t{1}, uintmax_t{next.size() / 2}, uintmax_t{next.size() - 1}}) {
            const std::string context =
                std::string(writer.name) + " killed after " + std::to_string(limit) + " bytes";
            TempFolder folder;
            fs::create_directories(folder.path() / "Kavri");
            writer.write(folder.path(), 1);
            EXPECT_EQ(killedPastBytes(limit, [&] { writer.write(folder.path(), 2); }), SIGXFSZ)
                << context;
            EXPECT_EQ(readHostFile(folder.path() / writer.file), old) << context;
            EXPECT_NO_THROW(writer.write(folder.path(), 2)) << context;
            EXPECT_EQ(readHostFile(folder.path() / writer.file), next) << context;
            for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
                EXPECT_FALSE(entry.path().filename().string().starts_with(".~")) << context;
            }
        }
    }
}

// `kavri-sim setup` killed in the middle of any of its writes: run again, it completes.
TEST(SaveCuts, SetupKilledInAnyWriteCompletesWhenRunAgain) {
    const auto setUp = [](const fs::path& device) {
        std::ostringstream output;
        std::ostringstream errors;
        return app::runSetup(app::SetupRequest{device, std::nullopt}, output, errors);
    };
    TempFolder reference;
    ASSERT_EQ(setUp(reference.path() / "device"), 0);
    std::set<uintmax_t> limits{0};
    for (const auto& entry : fs::recursive_directory_iterator(reference.path() / "device")) {
        if (entry.is_regular_file() && entry.file_size() > 0) {
            limits.insert(entry.file_size() / 2);
            limits.insert(entry.file_size() - 1);
        }
    }
    for (const uintmax_t limit : limits) {
        const std::string context = "setup killed after " + std::to_string(limit) + " bytes";
        TempFolder folder;
        const auto device = folder.path() / "device";
        EXPECT_EQ(killedPastBytes(limit, [&] { setUp(device); }), SIGXFSZ) << context;
        EXPECT_EQ(setUp(device), 0) << context;
        for (const auto& entry : fs::recursive_directory_iterator(reference.path() / "device")) {
            const auto relative = fs::relative(entry.path(), reference.path() / "device");
            const auto cut = device / relative;
            if (entry.is_regular_file() && fs::exists(cut)) {
                EXPECT_EQ(readHostFile(cut), readHostFile(entry.path()))
                    << context << ": " << relative;
            }
        }
        EXPECT_NO_THROW(sim::SimPhone phone(device)) << context;
    }
}

} // namespace
} // namespace kavri
