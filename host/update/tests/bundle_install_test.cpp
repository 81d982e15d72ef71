/*
 * Checks that a refused release leaves the disk as it was. Each test makes a fake install of
 * 0.1.7, takes a snapshot, tries to install an archive as 0.1.8 and compares a new snapshot with
 * the first. The hostile archives run as one parameterised test that also looks for the expected
 * reason in the error text, while damaged or incomplete ones run in a loop that checks only the
 * exception's type.
 */
#include "update/bundle_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <functional>

#include "support/fake_install.h"
#include "support/tar_builder.h"
#include "support/temp_folder.h"
#include "update/error.h"

namespace update {
namespace {

namespace fs = std::filesystem;
using testing_support::add_release;
using testing_support::make_fake_install;
using testing_support::snapshot;
using testing_support::TarBuilder;
using testing_support::TempFolder;

// Has to name the version passed to install_bundle_release; otherwise the cases would be refused
// for lying outside its folder and not for their own fault.
const std::string new_folder = "brakmoor-voice/versions/0.1.8/";

// One bad archive. `what` also becomes the test's name, and `add` appends the bad part to a
// builder that already holds a release.
struct Hostile {
    const char* what;
    const char* reason;  // part of the refusal's text, so it is refused for the right reason
    std::function<void(TarBuilder&, const fs::path& outside)> add;
    // Left at the defaults except in the cases that are about a limit.
    TarLimits limits{};
};

// Each archive is a whole, valid release with one bad part at its end, so the refusal comes
// after most of the release was unpacked.
const Hostile hostile_archives[] = {
    {"a name climbing out with ..", "a name with \"..\"",
     [](TarBuilder& t, const fs::path&) { t.file(new_folder + "../../../escaped", "x"); }},
    {"a name starting with ..", "a name with \"..\"",
     [](TarBuilder& t, const fs::path&) { t.file("../escaped", "x"); }},
    {"an absolute name", "an absolute name",
     [](TarBuilder& t, const fs::path& outside) { t.file((outside / "escaped").string(), "x"); }},
    {"a link climbing out of the version", "a link pointing outside",
     [](TarBuilder& t, const fs::path&) { t.symlink(new_folder + "lib/out", "../../0.1.7"); }},
    {"an absolute link", "a link pointing outside",
     [](TarBuilder& t, const fs::path& outside) { t.symlink(new_folder + "lib/out", outside); }},
    {"a link climbing out through another link", "a link pointing outside",
     [](TarBuilder& t, const fs::path&) {
         // Read as text, the second link stays inside: from depth 1, `up` makes 2 and the two `..`
         // lead back to 0. But `up` is really the version's folder, so the link ends two folders
         // above it. Only a check of the unpacked links can see that.
         t.symlink(new_folder + "lib/up", "..").symlink(new_folder + "lib/out", "up/../..");
     }},
    {"a file written through a link", "something else is in its place",
     [](TarBuilder& t, const fs::path&) {
         // place_tar_entry accepts both entries: the link stays inside the version and the file's
         // name is ordinary. The refusal has to come when the file is written and its folder turns
         // out to be a link.
         t.symlink(new_folder + "lib2", "lib").file(new_folder + "lib2/planted", "x");
     }},
    {"a link in place of the version folder", "a link in place of the version",
     [](TarBuilder& t, const fs::path&) { t.symlink("brakmoor-voice/versions/0.1.8", "../.."); }},
    {"a hard link", "a hard link",
     [](TarBuilder& t, const fs::path&) {
         // The target lies inside the same version; hard links are refused for their type,
         // wherever they point.
         t.hard_link(new_folder + "bin/again", new_folder + "bin/brakmoor-voice");
     }},
    {"a device", "a device, fifo or socket",
     [](TarBuilder& t, const fs::path&) { t.char_device(new_folder + "tty"); }},
    {"a fifo", "a device, fifo or socket",
     [](TarBuilder& t, const fs::path&) { t.fifo(new_folder + "pipe"); }},
    {"a setuid program", "setuid or setgid",
     [](TarBuilder& t, const fs::path&) { t.file(new_folder + "bin/helper", "x", 04755); }},
    {"a setgid folder", "setuid or setgid",
     [](TarBuilder& t, const fs::path&) { t.folder(new_folder + "g/", 02755); }},
    {"another top folder", "outside the folder brakmoor-voice",
     [](TarBuilder& t, const fs::path&) { t.file("other/escaped", "x"); }},
    {"a file beside the launcher", "outside versions/0.1.8",
     [](TarBuilder& t, const fs::path&) { t.file("brakmoor-voice/autostart.sh", "x"); }},
    {"the running version's folder", "outside versions/0.1.8",
     [](TarBuilder& t, const fs::path&) {
         // The path is well formed, but its third part is 0.1.7 and not the version being
         // installed.
         t.file("brakmoor-voice/versions/0.1.7/bin/brakmoor-voice", "replaced", 0755);
     }},
    {"a file given twice", "File exists",
     [](TarBuilder& t, const fs::path&) { t.file(new_folder + "share/notes.txt", "again"); }},
    {"more bytes than allowed (a decompression bomb)", "unpacks to more than 4194304 bytes",
     [](TarBuilder& t, const fs::path&) { t.zeros(new_folder + "bomb", 8ull << 20); },
     TarLimits{1000, 4ull << 20}},
    {"more entries than allowed", "more than 30 entries",
     [](TarBuilder& t, const fs::path&) {
         // These 40 files alone exceed the limit of 30. The byte limit is 1 GiB, so that it is the
         // entry count that refuses.
         for (int i = 0; i < 40; ++i) t.file(new_folder + "share/" + std::to_string(i), "x");
     },
     TarLimits{30, 1ull << 30}},
};

class HostileArchive : public testing::TestWithParam<Hostile> {};

TEST_P(HostileArchive, IsRefusedAndLeavesEverythingAsItWas) {
    TempFolder folder;
    const auto bundle = make_fake_install(folder.path() / "install", "0.1.7");
    // Lies beside the install but within the temp folder, so the snapshot also shows anything that
    // escapes into it.
    const fs::path outside = folder.path() / "outside";
    fs::create_directory(outside);
    TarBuilder tar;
    add_release(tar, "0.1.8");
    GetParam().add(tar, outside);
    const auto archive = tar.finish();
    const auto before = snapshot(folder.path());

    try {
        install_bundle_release(bundle, "0.1.8", archive, GetParam().limits);
        // Does not leave the test, so the snapshots are still compared after an unexpected
        // success.
        ADD_FAILURE() << "installed";
    } catch (const UpdateError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(snapshot(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Tarballs, HostileArchive, testing::ValuesIn(hostile_archives),
                         [](const auto& param_info) {
                             // GoogleTest needs plain, unique names, so only letters and digits
                             // are kept: `a hard link` becomes `ahardlink`. Two descriptions must
                             // not differ in spaces or punctuation alone.
                             std::string name;
                             for (const char c : std::string(param_info.param.what))
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

TEST(BundleInstall, RefusesDamagedOrIncompleteReleasesWithoutTrace) {
    TempFolder folder;
    const auto bundle = make_fake_install(folder.path(), "0.1.7");
    // Has the version's folder and a file in it, but no program.
    TarBuilder no_program;
    no_program.folder(new_folder).file(new_folder + "share/notes.txt", "x");
    TarBuilder whole;
    // Half of a good archive, as after a download that broke off.
    auto cut = add_release(whole, "0.1.8").finish();
    cut.resize(cut.size() / 2);
    // A complete release, but of 0.1.9 while 0.1.8 is asked for.
    TarBuilder other_version;
    const std::vector<std::vector<std::uint8_t>> archives = {
        no_program.finish(), cut, add_release(other_version, "0.1.9").finish(),
        std::vector<std::uint8_t>{'M', 'Z', 0, 0}};
    const auto before = snapshot(folder.path());
    // The archives are tried on the same install, so comparing after each one shows which of them
    // left a trace.
    for (const auto& archive : archives) {
        EXPECT_THROW(install_bundle_release(bundle, "0.1.8", archive, {}), UpdateError);
        EXPECT_EQ(snapshot(folder.path()), before);
    }
}

}  // namespace
}  // namespace update
