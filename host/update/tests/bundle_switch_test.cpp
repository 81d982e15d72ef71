/*
 * Runs a release update on a fake install in a temporary folder, from unpacking 0.1.8 beside the
 * running 0.1.7 to the clean-up at the next start. install_bundle_release adds the version folder,
 * moves the `current` link and leaves a `previous` link and a `pending-start` marker;
 * confirm_bundle_start, called as the old or the new version, then decides from that state what
 * may go. Where nothing may change, the tests compare snapshots of a whole tree. Where the
 * launcher would act between the two calls, a test makes its changes by hand.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "support/fake_install.h"
#include "support/minisign_cli.h"
#include "support/tar_builder.h"
#include "support/temp_folder.h"
#include "update/bundle_install.h"
#include "update/error.h"

namespace update {
namespace {

namespace fs = std::filesystem;
using testing_support::add_release;
using testing_support::make_fake_install;
using testing_support::read_text;
using testing_support::snapshot;
using testing_support::TarBuilder;
using testing_support::TempFolder;
using testing_support::write_text;

std::vector<std::uint8_t> release(const std::string& version) {
    TarBuilder tar;
    return add_release(tar, version).finish();
}

// lstat looks at the entry itself, so a link would show its own mode and not its target's. `info`
// starts zeroed: a missing file gives 0, which fails the comparison in the test.
unsigned mode_of(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    // 07777 keeps the set-user-ID, set-group-ID and sticky bits beside the nine permission bits,
    // so a file unpacked as 04755 does not pass for 0755.
    return info.st_mode & 07777;
}

// Members are built in the order they are declared: `folder` must exist before make_fake_install
// fills it, and `new_version` and `root` read `old_version`. gtest makes a new fixture for each
// test, so no test sees another's install.
class BundleSwitch : public testing::Test {
  protected:
    TempFolder folder;
    BundleInstall old_version = make_fake_install(folder.path(), "0.1.7", "launcher text");
    BundleInstall new_version{old_version.root, "0.1.8"};
    fs::path root = old_version.root;

    // Gives the text stored in the link, not the resolved path, so the tests also hold the links
    // to being relative to the root. Throws when the name is missing or is no link.
    std::string link(const std::string& name) const { return fs::read_symlink(root / name); }
};

TEST_F(BundleSwitch, InstallsBesideTheRunningVersionAndSwitchesWithTheTrialMarked) {
    const auto running_before = snapshot(root / "versions/0.1.7");
    install_bundle_release(old_version, "0.1.8", release("0.1.8"), {});

    EXPECT_EQ(link("current"), "versions/0.1.8");
    EXPECT_EQ(link("previous"), "versions/0.1.7");
    EXPECT_EQ(read_text(root / "pending-start"), "0.1.8\n");
    EXPECT_EQ(snapshot(root / "versions/0.1.7"), running_before);
    // The launcher and `current` of the tarball are the player's install's, not the update's.
    EXPECT_EQ(read_text(root / "brakmoor-voice"), "launcher text");
    const fs::path installed = root / "versions/0.1.8";
    EXPECT_EQ(read_text(installed / "bin/brakmoor-voice"), "#!/bin/sh\necho 0.1.8\n");
    EXPECT_EQ(mode_of(installed / "bin/brakmoor-voice"), 0755u);
    EXPECT_EQ(mode_of(installed / "share/notes.txt"), 0644u);
    EXPECT_EQ(read_text(installed / "lib/libvoice.so.1"), "library 0.1.8");
    EXPECT_EQ(read_text(installed / "bin/share/notes.txt"), "notes of 0.1.8");
    for (const auto& entry : fs::directory_iterator(root / "versions"))
        EXPECT_TRUE(entry.path().filename() == "0.1.7" || entry.path().filename() == "0.1.8")
            << entry.path();
    // fs::exists follows links, but a leftover `current.new` would point to versions/0.1.8, which
    // exists by now, so it would still be seen.
    EXPECT_FALSE(fs::exists(root / "current.new"));
}

TEST_F(BundleSwitch, TheNewVersionConfirmsItsStartAndRemovesWhatNoLongerRuns) {
    install_bundle_release(old_version, "0.1.8", release("0.1.8"), {});
    // With 0.1.7 there are now three folders that must go after the trial: two older versions and
    // one unfinished unpacking. The file has no version name and must stay.
    fs::create_directory(root / "versions/0.1.6");
    fs::create_directory(root / "versions/0.1.9.partial-abc123");
    write_text(root / "versions/notes-of-the-player.txt", "mine");

    // The old version's page may load again before its restart: it leaves the trial alone.
    const auto during_trial = snapshot(root);
    // The marker names 0.1.8 while the caller runs 0.1.7, so even 0.1.6 and the partial folder
    // stay until the trial is over.
    confirm_bundle_start(old_version);
    EXPECT_EQ(snapshot(root), during_trial);

    confirm_bundle_start(new_version);
    EXPECT_FALSE(fs::exists(root / "pending-start"));
    // symlink_status does not follow the link. With 0.1.7 deleted, a leftover `previous` would
    // dangle, and fs::exists would report it as gone.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(root / "previous")));
    EXPECT_EQ(link("current"), "versions/0.1.8");
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(root / "versions"))
        left.insert(entry.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"0.1.8", "notes-of-the-player.txt"}));
}

TEST_F(BundleSwitch, AfterARollbackTheOldVersionClearsTheFailedOneAndCanInstallItAgain) {
    install_bundle_release(old_version, "0.1.8", release("0.1.8"), {});
    // What the launcher does when 0.1.8 fails to start.
    fs::remove(root / "current");
    fs::create_directory_symlink("versions/0.1.7", root / "current");
    fs::remove(root / "pending-start");
    fs::remove(root / "previous");
    // Makes the failed version differ from the release, so that a reused file would show in the
    // comparison below.
    write_text(root / "versions/0.1.8/bin/brakmoor-voice", "broken");

    // With the marker gone and `current` back on 0.1.7, no trial is open, so the old version may
    // delete the 0.1.8 folder.
    confirm_bundle_start(old_version);
    EXPECT_FALSE(fs::exists(root / "versions/0.1.8"));

    // A folder left by the failed try (here made again by hand) is replaced, not reused.
    fs::create_directories(root / "versions/0.1.8/bin");
    write_text(root / "versions/0.1.8/bin/brakmoor-voice", "broken");
    install_bundle_release(old_version, "0.1.8", release("0.1.8"), {});
    EXPECT_EQ(read_text(root / "versions/0.1.8/bin/brakmoor-voice"), "#!/bin/sh\necho 0.1.8\n");
    EXPECT_EQ(link("current"), "versions/0.1.8");
}

TEST_F(BundleSwitch, AVersionAlreadySwitchedToIsNotInstalledAgain) {
    install_bundle_release(old_version, "0.1.8", release("0.1.8"), {});
    const auto switched = snapshot(root);
    // `old_version` still says 0.1.7 runs, as it does until the restart, so only the state on disk
    // can tell that 0.1.8 is already in place.
    install_bundle_release(old_version, "0.1.8", release("0.1.8"), {});
    EXPECT_EQ(snapshot(root), switched);
}

TEST_F(BundleSwitch, LeftoversOfAnInstallThatWasCutOffDoNotStopTheNextOne) {
    // This link dangles: fs::exists would not see it, yet making a new link at the same name would
    // fail.
    fs::create_directory_symlink("versions/0.1.5", root / "current.new");
    write_text(root / "pending-start.new", "0.1.");
    install_bundle_release(old_version, "0.1.8", release("0.1.8"), {});
    EXPECT_EQ(link("current"), "versions/0.1.8");
    EXPECT_EQ(read_text(root / "pending-start"), "0.1.8\n");
}

TEST_F(BundleSwitch, AFailureBeforeTheSwitchLeavesTheInstallAsItWas) {
    // Something in the way of the marker: the switch cannot be made.
    fs::create_directories(root / "pending-start.new/in-the-way");
    // Covers the whole temporary folder and not only the root, so leftovers beside the install
    // would show too. The blocking folder is already part of it.
    const auto before = snapshot(folder.path());
    EXPECT_THROW(install_bundle_release(old_version, "0.1.8", release("0.1.8"), {}), UpdateError);
    EXPECT_EQ(snapshot(folder.path()), before);
    EXPECT_EQ(link("current"), "versions/0.1.7");
}

TEST_F(BundleSwitch, AStaleMarkerIsDroppedByTheVersionThatRuns) {
    // `current` points to 0.1.7 and there is no 0.1.9 folder, so this marker belongs to no open
    // trial, unlike one that names the version `current` points to.
    write_text(root / "pending-start", "0.1.9\n");
    confirm_bundle_start(old_version);
    EXPECT_FALSE(fs::exists(root / "pending-start"));
}

TEST_F(BundleSwitch, RefusesToInstallTheRunningVersionOrANameThatIsNoVersion) {
    const auto before = snapshot(folder.path());
    // Joined to `versions/`, the names that are no version could lead elsewhere: `..` is the root
    // itself, `../0.1.8` a folder beside `versions`, and the empty name `versions` itself.
    for (const std::string version : {"0.1.7", "..", "../0.1.8", "v0.1.8", ""})
        EXPECT_THROW(install_bundle_release(old_version, version, release("0.1.8"), {}),
                     UpdateError)
            << version;
    EXPECT_EQ(snapshot(folder.path()), before);
}

TEST(BundleLayout, KnowsAReleaseInstallByItsFolders) {
    TempFolder folder;
    const auto bundle = make_fake_install(folder.path(), "0.1.7");
    const fs::path program = bundle.root / "versions/0.1.7/bin/brakmoor-voice";
    const auto found = bundle_install_of(program);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->root, bundle.root);
    EXPECT_EQ(found->running_version, "0.1.7");

    EXPECT_FALSE(bundle_install_of(bundle.root / "versions/0.1.7/bin/other-name"));
    EXPECT_FALSE(bundle_install_of(folder.path() / "build/host/brakmoor-voice"));
    fs::create_directories(bundle.root / "versions/v0.1.9/bin");
    EXPECT_FALSE(bundle_install_of(bundle.root / "versions/v0.1.9/bin/brakmoor-voice"));
    // The same path was accepted above, so the missing launcher alone makes the difference.
    fs::remove(bundle.root / "brakmoor-voice");
    EXPECT_FALSE(bundle_install_of(program));  // no launcher: not an install of ours
    // A development build does not run out of such an install.
    EXPECT_FALSE(running_bundle_install());
}

}  // namespace
}  // namespace update
