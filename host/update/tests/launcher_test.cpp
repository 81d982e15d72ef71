// The launcher script of the Linux release install (scripts/linux/launcher.sh), run for real on
// an install whose versions are small shell programs that write down how they were started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/fake_install.h"
#include "support/minisign_cli.h"
#include "support/temp_folder.h"
#include "update/detached_start.h"
#include "update/error.h"

extern char** environ;

namespace update {
namespace {

namespace fs = std::filesystem;
using testing_support::make_fake_install;
using testing_support::read_text;
using testing_support::TempFolder;
using testing_support::write_program;
using testing_support::write_text;

const std::vector<std::string> arguments = {"--profile", "two words", "say \"hi\"", ""};

// A version that appends "<version>:" and its arguments (one per line) to `log`, and then runs
// `then` (shell text; its exit status is the program's).
std::string recording_program(const std::string& version, const fs::path& log,
                              const std::string& then = "exit 0") {
    return "#!/bin/sh\n{ echo '" + version +
           ":'; for a in \"$@\"; do echo \"[$a]\"; done; }"
           " >> '" +
           log.string() + "'\n" + then + "\n";
}

std::string expected_run(const std::string& version) {
    std::string text = version + ":\n";
    for (const auto& argument : arguments) text += "[" + argument + "]\n";
    return text;
}

class Launcher : public testing::Test {
  protected:
    TempFolder folder;
    fs::path log = folder.path() / "runs.log";
    BundleInstall bundle =
        make_fake_install(folder.path(), "0.1.7", read_text(BRAKMOOR_LAUNCHER_SCRIPT),
                          recording_program("0.1.7", log));
    fs::path root = bundle.root;

    // 0.1.8 installed and on trial, as the updater leaves it.
    void put_on_trial(const std::string& then) {
        write_program(root / "versions/0.1.8/bin/brakmoor-voice",
                      recording_program("0.1.8", log, then));
        fs::create_directory_symlink("versions/0.1.7", root / "previous");
        write_text(root / "pending-start", "0.1.8\n");
        fs::remove(root / "current");
        fs::create_directory_symlink("versions/0.1.8", root / "current");
    }

    // Runs the launcher with `arguments` and `extra_env`; its exit status.
    int launch(const std::vector<std::string>& extra_env = {}) const {
        std::vector<std::string> args = {(root / "brakmoor-voice").string()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env(extra_env);
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        std::vector<char*> envp;
        envp.reserve(env.size() + 1);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string current() const { return fs::read_symlink(root / "current"); }
};

TEST_F(Launcher, StartsTheCurrentVersionWithTheArgumentsAndItsExitStatus) {
    write_program(root / "versions/0.1.7/bin/brakmoor-voice",
                  recording_program("0.1.7", log, "exit 7"));
    EXPECT_EQ(launch(), 7);
    EXPECT_EQ(read_text(log), expected_run("0.1.7"));
}

TEST_F(Launcher, GoesBackOnceToThePreviousVersionWhenTheNewOneFailsToStart) {
    put_on_trial("exit 1");
    EXPECT_EQ(launch(), 0);
    EXPECT_EQ(read_text(log), expected_run("0.1.8") + expected_run("0.1.7"));
    EXPECT_EQ(current(), "versions/0.1.7");
    EXPECT_FALSE(fs::exists(root / "pending-start"));
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(root / "previous")));
    EXPECT_FALSE(fs::exists(root / "current.new"));
}

TEST_F(Launcher, NeverGoesBackTwice) {
    put_on_trial("exit 1");
    write_program(root / "versions/0.1.7/bin/brakmoor-voice",
                  recording_program("0.1.7", log, "exit 4"));
    EXPECT_EQ(launch(), 4);
    EXPECT_EQ(read_text(log), expected_run("0.1.8") + expected_run("0.1.7"));
}

TEST_F(Launcher, KeepsAVersionThatShowedItsPage) {
    // The program removes the marker once its page has loaded; a later failure is its own.
    put_on_trial("rm '" + (root / "pending-start").string() + "'; exit 3");
    EXPECT_EQ(launch(), 3);
    EXPECT_EQ(read_text(log), expected_run("0.1.8"));
    EXPECT_EQ(current(), "versions/0.1.8");
}

TEST_F(Launcher, KeepsTheTrialWhenTheNewVersionEndsCleanlyBeforeItsPage) {
    // A second start handed over to the running program, or a window closed at once.
    put_on_trial("exit 0");
    EXPECT_EQ(launch(), 0);
    EXPECT_EQ(read_text(log), expected_run("0.1.8"));
    EXPECT_EQ(current(), "versions/0.1.8");
    EXPECT_TRUE(fs::exists(root / "pending-start"));
}

TEST_F(Launcher, StaysWithAFailedVersionWhenThereIsNothingToGoBackTo) {
    put_on_trial("exit 1");
    fs::remove_all(root / "versions/0.1.7");
    EXPECT_EQ(launch(), 1);
    EXPECT_EQ(read_text(log), expected_run("0.1.8"));
    EXPECT_EQ(current(), "versions/0.1.8");
}

TEST_F(Launcher, IgnoresAndDropsAMarkerForAnotherVersion) {
    write_text(root / "pending-start", "0.1.9\n");
    write_program(root / "versions/0.1.7/bin/brakmoor-voice",
                  recording_program("0.1.7", log, "exit 1"));
    EXPECT_EQ(launch(), 1);
    EXPECT_EQ(read_text(log), expected_run("0.1.7"));
    EXPECT_FALSE(fs::exists(root / "pending-start"));
}

TEST_F(Launcher, WaitsForTheProcessThatRestartedIt) {
    // The old program: ends a moment after the launcher has started; reaped at once.
    const pid_t old = fork();
    if (old == 0) {
        usleep(400 * 1000);
        _exit(0);
    }
    std::thread reaper([old] { waitpid(old, nullptr, 0); });
    const std::string check =
        "kill -0 " + std::to_string(old) + " 2>/dev/null && echo old-alive >> '" + log.string() +
        "'; echo \"wait=${BRAKMOOR_WAIT_PID-unset}\" >> '" + log.string() + "'";
    write_program(root / "versions/0.1.7/bin/brakmoor-voice",
                  recording_program("0.1.7", log, check));
    const int status = launch({"BRAKMOOR_WAIT_PID=" + std::to_string(old)});
    reaper.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_text(log), expected_run("0.1.7") + "wait=unset\n");
}

TEST(DetachedStart, HandsOnArgumentsAndEnvironmentButNoOtherDescriptor) {
    TempFolder folder;
    const fs::path log = folder.path() / "started.log";
    const fs::path done = folder.path() / "done";
    // A descriptor without close-on-exec, as a library of this program may leave one (a listening
    // socket of the page's debugger kept the restarted program from opening its own).
    const int file = ::open((folder.path() / "held").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::dup2(file, 77), 77);
    const fs::path program = folder.path() / "program";
    write_program(program,
                  "#!/bin/sh\n{ for a in \"$@\"; do echo \"[$a]\"; done\n"
                  "  echo \"wait=$BRAKMOOR_WAIT_PID home=${HOME:+set}\"\n"
                  "  [ -e /proc/$$/fd/77 ] && echo inherited-77 || echo closed-77; } > '" +
                      log.string() + "'\nmv '" + log.string() + "' '" + done.string() + "'\n");
    update::start_detached(program, arguments, {"BRAKMOOR_WAIT_PID=42"});
    ::close(77);
    ::close(file);
    for (int i = 0; i < 600 && !fs::exists(done); ++i) usleep(50 * 1000);
    std::string expected;
    for (const auto& argument : arguments) expected += "[" + argument + "]\n";
    EXPECT_EQ(read_text(done), expected + "wait=42 home=set\nclosed-77\n");
}

TEST(DetachedStart, RefusesAProgramThatCannotRun) {
    TempFolder folder;
    EXPECT_THROW(update::start_detached(folder.path() / "missing", {}, {}), UpdateError);
}

}  // namespace
}  // namespace update
