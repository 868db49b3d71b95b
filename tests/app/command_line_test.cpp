// kavri-sim as a program: every command and option given a missing, a wrong-typed, a huge and a
// hostile argument ends with exit 2 and a message, never an abort; and every write that fails
// ends the run non-zero, naming the file and why.
#include "support/temp_folder.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this. It hands the test's own environment to the
// child.
extern char** environ;

namespace kavri {
namespace {

namespace fs = std::filesystem;
using test::readHostFile;
using test::TempFolder;
using test::writeHostFile;

// How one run ended and everything it printed. An exit code of -1 means that the program could not
// be started or waited for.
struct Outcome {
    int exitCode;
    std::string output;
    std::string errors;
};

// Runs kavri-sim in the folder with these arguments, without a shell between.
Outcome runKavriSim(const fs::path& folder, const std::vector<std::string>& arguments) {
    // The spawn call wants an array of mutable pointers ended by a null. The pointers lead into
    // the caller's strings, which stay alive until the child has finished. With no shell involved,
    // empty and very long arguments arrive exactly as given.
    std::vector<char*> argv{const_cast<char*>(KAVRI_SIM_PATH)};
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const auto outPath = folder / "stdout.txt";
    const auto errPath = folder / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to files and not pipes, so a child that prints a lot can't block on a full pipe
    // while the test waits for it. Both files are truncated, since a test may run the program
    // several times in one folder.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The child works inside the folder, which is why the tests can pass short relative names and
    // expect the same names in messages.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, KAVRI_SIM_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // waitpid is reached only if the spawn succeeded. It also makes sure that the child is done
    // before its output is read.
    if (spawned != 0 || waitpid(child, &status, 0) != child) {
        return {-1, "", "cannot start kavri-sim"};
    }
    // Death by signal is mapped as shells do it: SIGABRT, number 6, gives 134, which can't be
    // mistaken for one of the program's own small exit codes.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), readHostFile(outPath),
            readHostFile(errPath)};
}

// Arguments that must be refused, and a piece of the message expected on standard error.
struct BadCall {
    std::vector<std::string> arguments;
    std::string said;
};

// A work folder holding a file, a folder, good and bad inputs, and a device folder whose registry
// file is a folder.
class CommandLine : public ::testing::Test {
  protected:
    // Runs anew for each test, so no test sees files left by another. The names made here are the
    // ones the argument tables below refer to.
    CommandLine() {
        writeHostFile(work() / "file", "x");
        fs::create_directories(work() / "folder");
        fs::create_directories(work() / "bent" / "registry.reg");
        fs::create_directories(work() / "other" / "device");
        // A device folder with a file in it but no registry file: the demo must not take it for a
        // phone of its own and replace it.
        writeHostFile(work() / "other" / "device" / "keep.txt", "not a phone");
        writeHostFile(work() / "ok.scn", "start\nshot \"a.png\"\n");
        // The byte FF never occurs in UTF-8, so the scenario is refused at its first line.
        writeHostFile(work() / "junk.scn", "\xFF\xFE\x00\x01");
        writeHostFile(work() / "junk.reg", "\x89PNG\r\n");
        // file is a plain file, so the screenshot's folder can't be made.
        writeHostFile(work() / "under.scn", "start\nshot \"file/a.png\"\n");
        writeHostFile(work() / "clash.scn", "start\nshot \"a\"\nshot \"a/b.png\"\n");
        writeHostFile(work() / "dot.scn", "registry \".\"\n");
        writeHostFile(work() / "dots.scn", "registry \"..\"\n");
        // One name of 300 characters, more than the 255 bytes that common Linux file systems
        // allow.
        writeHostFile(work() / "module.scn", "module \"\\" + std::string(300, 'm') + "\"\n");
        // A link's target is taken relative to the folder the link is in, so this one and the one
        // below both end at work/file. A write through either would change its content, which is
        // compared at the end of the bad-call test.
        fs::create_symlink("file", work() / "linked.jsonl");
        fs::create_directories(work() / "linked");
        fs::create_symlink("../file", work() / "linked" / "trace.jsonl");
    }

    fs::path work() const { return folder_.path(); }

    // Checks a single refusal: exit 2, the expected words on standard error, and no sign of an
    // uncaught exception.
    void expectRefused(const BadCall& call) {
        std::string shown;
        for (const auto& argument : call.arguments) {
            // Cut to 60 characters, or the huge arguments would flood a failure report.
            shown += " '" + argument.substr(0, 60) + "'";
        }
        const Outcome outcome = runKavriSim(work(), call.arguments);
        EXPECT_EQ(outcome.exitCode, 2) << "kavri-sim" << shown << "\n" << outcome.errors;
        EXPECT_NE(outcome.errors.find(call.said), std::string::npos)
            << "kavri-sim" << shown << " said:\n"
            << outcome.errors << "not: " << call.said;
        // The C++ runtime commonly prints a line with this word when an exception goes uncaught.
        EXPECT_EQ(outcome.errors.find("terminate"), std::string::npos) << outcome.errors;
    }

  private:
    TempFolder folder_;
};

// On Linux 5000 characters exceed the limit for a whole path, 4096, as well as the limit for one
// name.
const std::string kHuge(5000, 'h');
// 300 characters fit into a path but not into a single name, which is limited to 255 bytes, so the
// other limit is tested by itself.
const std::string kLongName(300, 'l');

TEST_F(CommandLine, EveryBadCallExitsTwoWithAMessage) {
    // Grouped by command, and within a command by option. The calls share one work folder and must
    // not depend on each other. /dev/zero stands for input without an end, which has to be refused
    // by its file type before any reading. The path with dev/../dev shows that the trace's place
    // is judged after the path is resolved, not by how it is spelled. With --out linked no trace
    // is named, so the default trace.jsonl in that folder is what meets the link.
    const BadCall calls[] = {
        {{}, "A subcommand is required"},
        {{"fly"}, "unknown command 'fly'; the commands are setup, run, demo, play and report"},
        {{kHuge}, "unknown command"},
        {{"--bogus"}, "unknown command '--bogus'"},
        {{"setup"}, "--device is required"},
        {{"setup", "--device"}, "--device"},
        {{"setup", "--device", "file"}, "--device file: file is a file"},
        {{"setup", "--device", ""}, "--device needs a folder name"},
        {{"setup", "--device", "file/sub/device"}, "file is a file, so no folder can be made"},
        {{"setup", "--device", kHuge}, "File name too long"},
        {{"setup", "--device", kLongName}, "File name too long"},
        {{"setup", "--device", "bent"}, "bent/registry.reg: is not a plain file"},
        {{"setup", "--device", "dev", "--registry"}, "--registry"},
        {{"setup", "--device", "dev", "--registry", "folder"}, "folder: is a folder, not a file"},
        {{"setup", "--device", "dev", "--registry", "."}, ".: is a folder, not a file"},
        {{"setup", "--device", "dev", "--registry", "missing.reg"}, "missing.reg: does not exist"},
        {{"setup", "--device", "dev", "--registry", ""}, "--registry needs a .reg file name"},
        {{"setup", "--device", "dev", "--registry", "/dev/zero"}, "is not a plain file"},
        {{"setup", "--device", "dev", "--registry", "junk.reg"},
         "junk.reg:1: the text is not valid UTF-8"},
        {{"setup", "--device", "dev", "--registry", kLongName}, "File name too long"},
        {{"setup", "--device", "dev", "extra"}, "extra"},
        {{"run"}, "scenario is required"},
        {{"run", "folder"}, "folder: the scenario file is a folder, not a file"},
        {{"run", "missing.scn"}, "missing.scn: the scenario file does not exist"},
        {{"run", ""}, ": the scenario file does not exist"},
        {{"run", "/dev/zero"}, "is not a plain file"},
        {{"run", kHuge}, "File name too long"},
        {{"run", "junk.scn"}, "junk.scn:1: the line is not UTF-8 text"},
        {{"run", "under.scn"}, "under.scn:2: the screenshot ./file/a.png cannot be written"},
        {{"run", "clash.scn"}, "clash.scn:3: the screenshot ./a/b.png cannot be written"},
        {{"run", "dot.scn"}, "dot.scn:1: the registry file . is a folder"},
        {{"run", "dots.scn"}, "dots.scn:1: the registry file .. is a folder"},
        {{"run", "module.scn"}, "module.scn:1: a name in"},
        {{"run", "ok.scn", "--device"}, "--device"},
        {{"run", "ok.scn", "--device", "file"}, "--device file: file is a file"},
        {{"run", "ok.scn", "--device", ""}, "--device needs a folder name"},
        {{"run", "ok.scn", "--device", kLongName}, "File name too long"},
        {{"run", "ok.scn", "--device", "bent"}, "bent/registry.reg: is not a plain file"},
        {{"run", "ok.scn", "--out"}, "--out"},
        {{"run", "ok.scn", "--out", "file"}, "--out file: file is a file"},
        {{"run", "ok.scn", "--out", ""}, "--out needs a folder name"},
        {{"run", "ok.scn", "--out", "file/x"}, "--out file/x: file is a file"},
        {{"run", "ok.scn", "--out", kHuge}, "File name too long"},
        {{"run", "ok.scn", "--trace"}, "--trace"},
        {{"run", "ok.scn", "--trace", "folder"}, "--trace folder: is a folder, not a file"},
        {{"run", "ok.scn", "--trace", ""}, "--trace needs a file name"},
        {{"run", "ok.scn", "--trace", "file/t.jsonl"}, "file is a file"},
        {{"run", "ok.scn", "--trace", kLongName}, "File name too long"},
        {{"run", "ok.scn", "--device", "dev", "--trace", "dev/registry.reg"},
         "--trace dev/registry.reg: is inside the device folder"},
        {{"run", "ok.scn", "--device", "dev", "--trace", "./dev/../dev/t.jsonl"},
         "is inside the device folder"},
        {{"run", "ok.scn", "--trace", "linked.jsonl"},
         "--trace linked.jsonl: is a link; kavri-sim writes no file through a link"},
        {{"run", "ok.scn", "--out", "linked"}, "--trace linked/trace.jsonl: is a link"},
        {{"run", "ok.scn", "--bogus"}, "--bogus"},
        {{"run", "ok.scn", "again.scn"}, "again.scn"},
        {{"demo", "--out"}, "--out"},
        {{"demo", "--out", "file"}, "--out file: file is a file"},
        {{"demo", "--out", ""}, "--out needs a folder name"},
        {{"demo", "--out", kHuge}, "File name too long"},
        {{"demo", "--out", "other"}, "other/device: is not a simulated phone's folder"},
        {{"demo", "extra"}, "extra"},
    };
    for (const auto& call : calls) {
        expectRefused(call);
    }
    // Many of the calls name dev as their device. A refusal must come before anything is made, so
    // the folder may not exist even after all of them.
    EXPECT_FALSE(fs::exists(work() / "dev"));
    // Still the single character from the constructor: nothing was written over the file, directly
    // or through the two links.
    EXPECT_EQ(readHostFile(work() / "file"), "x");
    EXPECT_EQ(readHostFile(work() / "other" / "device" / "keep.txt"), "not a phone");
    EXPECT_TRUE(fs::is_directory(work() / "bent" / "registry.reg"));
}

// A folder no one may write in, root included; false when this host cannot make one.
bool makeReadOnly(const fs::path& folder, bool readOnly) {
    // For an ordinary user the permission bits are enough. The execute bit stays so that the
    // folder can still be entered, and only writing fails.
    if (geteuid() != 0) {
        fs::permissions(folder, readOnly ? fs::perms::owner_read | fs::perms::owner_exec
                                         : fs::perms::owner_all);
        return true;
    }
    // Root ignores permission bits, so the immutable attribute is used, which stops root as well.
    // Not every file system supports it; the command then fails and the caller is told so.
    const std::string command = std::string("chattr ") + (readOnly ? "+i" : "-i") + " '" +
                                folder.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

TEST_F(CommandLine, AReadOnlyFolderIsNamedAndNothingSaysWritten) {
    fs::create_directories(work() / "locked");
    // A host without a way to lock the folder skips the test, since both runs would then simply
    // succeed.
    if (!makeReadOnly(work() / "locked", true)) {
        GTEST_SKIP() << "no read-only folder can be made here";
    }
    // Both runs happen while the folder is locked. Their captured output goes to the work folder
    // above it, which stays writable.
    const Outcome outcome = runKavriSim(work(), {"setup", "--device", "locked"});
    const Outcome run = runKavriSim(work(), {"run", "ok.scn", "--out", "locked"});
    // Unlocked before the checks, so that the folder can be removed again whatever they find.
    makeReadOnly(work() / "locked", false);
    // run finds out that its output folder takes no files before it begins, and refuses with 2
    // like a bad argument. setup only meets the failure while writing, which is exit 3.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find("--out locked: no file can be written there: "), std::string::npos)
        << run.errors;
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_NE(outcome.errors.find("cannot write \\Program Files\\Kavri\\KavriLog.txt in locked: "),
              std::string::npos)
        << outcome.errors;
    // The registry file is tried as well after the log could not be written, and each failure gets
    // a message of its own.
    EXPECT_NE(outcome.errors.find("cannot write locked/registry.reg: "), std::string::npos)
        << outcome.errors;
    // Standard output must not claim success for a file that never came to be.
    EXPECT_EQ(outcome.output.find("written"), std::string::npos) << outcome.output;
}

// One way to make a write fail: prepare sets the trap in the work folder, arguments run into it,
// said must appear on standard error and neverSaid must be absent from standard output.
struct FailedWrite {
    std::string name;
    std::function<void(const fs::path& work)> prepare;
    std::vector<std::string> arguments;
    std::string said;
    std::string neverSaid; // on standard output
};

TEST_F(CommandLine, EveryFailedWriteEndsTheRunNonZeroNamingTheFileAndWhy) {
    // The cases run one after another in the same work folder, so each one sets its trap under a
    // name of its own: blocked, out and device. Writing to /dev/full fails with a full disk on any
    // Linux host, without filling a real one.
    const FailedWrite writes[] = {
        {"a file where setup needs a folder",
         [](const fs::path& at) { writeHostFile(at / "blocked" / "Program Files", "x"); },
         {"setup", "--device", "blocked"},
         "cannot write \\Program Files\\Kavri\\KavriLog.txt in blocked: blocked/Program Files is a "
         "file, so no folder can be made there",
         "written"},
        {"a full disk under the trace",
         [](const fs::path&) {},
         {"run", "ok.scn", "--trace", "/dev/full"},
         "/dev/full: cannot write the trace: No space left on device",
         "trace written"},
        {"a link planted at a screenshot's temporary name",
         [](const fs::path& at) {
             fs::create_directories(at / "out");
             // The expected reason is that the name exists. Had the program followed the link, the
             // write would have reached /dev/full and the reason would be a lack of space instead.
             fs::create_symlink("/dev/full", at / "out" / "~a.png.tmp");
         },
         {"run", "ok.scn", "--out", "out"},
         "ok.scn:2: cannot write the screenshot out/a.png: File exists",
         "screenshot out/a.png"},
        {"a file where a scenario's device file needs a folder",
         [](const fs::path& at) {
             // Sub is a plain file on the device, so the scenario's Sub\a.txt has no folder to go
             // into.
             writeHostFile(at / "device" / "Sub", "a file");
             writeHostFile(at / "write.scn", "write \"\\Sub\\a.txt\" \"x\"\n");
         },
         {"run", "write.scn", "--device", "device"},
         "write.scn:1: cannot write the device file \\Sub\\a.txt: ",
         "wrote \\Sub"},
    };
    for (const auto& write : writes) {
        write.prepare(work());
        const Outcome outcome = runKavriSim(work(), write.arguments);
        // Exit 3 sets a write that failed during the run apart from a call refused beforehand,
        // which ends with 2.
        EXPECT_EQ(outcome.exitCode, 3) << write.name << "\n" << outcome.errors;
        EXPECT_NE(outcome.errors.find(write.said), std::string::npos) << write.name << " said:\n"
                                                                      << outcome.errors;
        EXPECT_EQ(outcome.output.find(write.neverSaid), std::string::npos)
            << write.name << " printed:\n"
            << outcome.output;
    }
}

// An earlier demo's phone with a folder mounted inside is left as it is: replacing it would empty
// what is mounted there. The folder is bind-mounted from the same file system, as a user's
// shared folder would be.
TEST_F(CommandLine, TheDemoReplacesNoPhoneWithAMountPointInside) {
    const auto device = work() / "tour" / "device";
    // With a registry file in it, unlike other/device above, the folder looks like an earlier
    // demo's phone, so it is the mount point that has to cause the refusal.
    writeHostFile(device / "registry.reg", "REGEDIT4\n");
    fs::create_directories(device / "shared");
    writeHostFile(work() / "elsewhere" / "keep.txt", "mine");
    // Binds elsewhere onto shared, so both paths show the same files: deleting inside the phone
    // would delete keep.txt from elsewhere. Mounting needs privileges, and without them the test
    // is skipped.
    if (::mount((work() / "elsewhere").c_str(), (device / "shared").c_str(), nullptr, MS_BIND,
                nullptr) != 0) {
        GTEST_SKIP() << "no bind mount can be made here (needs root)";
    }
    // The mount is taken off right after the run and before any check, so removing the work folder
    // later can't reach through it. MNT_DETACH does this even if something still uses the mount.
    const Outcome outcome = runKavriSim(work(), {"demo", "--out", "tour"});
    ::umount2((device / "shared").c_str(), MNT_DETACH);
    EXPECT_EQ(outcome.exitCode, 2) << outcome.errors;
    EXPECT_NE(outcome.errors.find("tour/device: tour/device/shared is a mount point"),
              std::string::npos)
        << outcome.errors;
    // Both sides are checked: the mounted folder kept its file, and the phone itself was not
    // partly deleted before the refusal.
    EXPECT_EQ(readHostFile(work() / "elsewhere" / "keep.txt"), "mine");
    EXPECT_TRUE(fs::exists(device / "registry.reg"));
}

TEST_F(CommandLine, TraceNoneWritesNoTraceButRunsAndSumsUpAsEver) {
    const Outcome traced = runKavriSim(work(), {"run", "ok.scn", "--out", "out"});
    ASSERT_EQ(traced.exitCode, 0) << traced.errors;
    // remove returns true only if there was something to remove, so these lines also prove that
    // the first run wrote both files. With them gone, whatever is found later must come from the
    // second run.
    ASSERT_TRUE(fs::remove(work() / "out" / "trace.jsonl"));
    ASSERT_TRUE(fs::remove(work() / "out" / "a.png"));
    const Outcome bare = runKavriSim(work(), {"run", "ok.scn", "--out", "out", "--trace", "none"});
    ASSERT_EQ(bare.exitCode, 0) << bare.errors;
    EXPECT_FALSE(fs::exists(work() / "out" / "trace.jsonl"));
    // The word none is not taken as a file name either.
    EXPECT_FALSE(fs::exists(work() / "none"));
    EXPECT_TRUE(fs::exists(work() / "out" / "a.png"));
    // The summary is the same but for the line that names the trace file.
    const std::string written = "trace written to out/trace.jsonl\n";
    // The trace line is cut out of the first summary and the rest must match the second one
    // exactly, so a line lost or added elsewhere fails the test too.
    std::string summary = traced.output;
    const size_t named = summary.find(written);
    ASSERT_NE(named, std::string::npos) << summary;
    summary.erase(named, written.size());
    EXPECT_EQ(bare.output, summary);
    // A file of that name is still written when the path says so.
    EXPECT_EQ(runKavriSim(work(), {"run", "ok.scn", "--out", "out", "--trace", "./none"}).exitCode,
              0);
    // The size also proves that the path ./none was given a trace with content, not just an empty
    // file.
    EXPECT_GT(fs::file_size(work() / "none"), 0u);
}

// play's code comes from the module beside kavri-sim: without a display it says so and ends.
TEST_F(CommandLine, PlayOpensItsModuleAndSaysWhenNoWindowCanOpen) {
    ::unsetenv("SDL_VIDEODRIVER");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // The child inherits this process's environment, so the variables unset above are missing
    // there too, even when the tests run on a desktop.
    const Outcome outcome = runKavriSim(work(), {"play"});
    // This code is neither the 2 of a bad call nor the 3 of a failed write, so the run got past
    // its arguments to the point of opening the window.
    EXPECT_EQ(outcome.exitCode, 5) << outcome.errors;
    EXPECT_NE(outcome.errors.find("no display to show the window on"), std::string::npos)
        << outcome.errors;
}

} // namespace
} // namespace kavri
