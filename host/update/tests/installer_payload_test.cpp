/*
 * Follows downloaded bytes until they are an installer file on disk. detect_payload_format tells
 * ZIP, EXE and MSI apart by the first bytes; prepare_installer then writes a bare installer into
 * the given root, or unpacks an archive below it and picks the installer inside. The archives are
 * built with libzip in a temporary folder and read back as strings. Refusals go through
 * prepare_error, which also checks that the root was left empty.
 */
#include "update/installer_payload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdint>

#include "support/minisign_cli.h"
#include "support/temp_folder.h"
#include "update/error.h"

namespace update {
namespace {

using testing_support::read_text;
using testing_support::TempFolder;

// The Unix link type as ZIP tools store it in the external attributes.
constexpr zip_uint32_t unix_link_mode = 0120777;

// Windows has no mode bits: there the user's temporary folder's access list keeps files private.
void expect_mode([[maybe_unused]] const std::filesystem::path& path,
                 [[maybe_unused]] unsigned mode) {
#ifndef _WIN32
    struct stat info {};
    // A failed ASSERT leaves only this helper, not the test that called it, and it needs the
    // helper to return void.
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, mode);
#endif
}

// Only a view: the string must outlive the span. A temporary such as make_zip(...) lasts to the
// end of the full call expression, so it may be passed on directly but the span must not be kept.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct ZipEntrySpec {
    std::string name;
    std::string content;
    // When set, `content` is the path the link points to, not file data.
    bool link = false;
};

// Builds an archive with libzip, as a release tool would.
std::string make_zip(const std::vector<ZipEntrySpec>& entries) {
    TempFolder folder;
    const auto path = (folder.path() / "a.zip").string();
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& e : entries) {
        // The final 0 leaves the buffer with the caller: libzip neither copies nor frees it.
        // `entries` must therefore stay unchanged until zip_close has read the data.
        zip_source_t* source = zip_source_buffer(zip, e.content.data(), e.content.size(), 0);
        const auto index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(index, 0) << e.name;
        // The Unix mode belongs in the upper 16 bits of the attributes, and ZIP_OPSYS_UNIX tells
        // readers to take them that way.
        if (e.link)
            zip_file_set_external_attributes(zip, index, 0, ZIP_OPSYS_UNIX, unix_link_mode << 16);
    }
    // The archive is written only here, so the file cannot be read before this call.
    EXPECT_EQ(zip_close(zip), 0);
    return read_text(path);
}

std::string prepare_error(const std::string& bytes, const ZipLimits& limits = {}) {
    TempFolder root;
    try {
        prepare_installer(bytes_of(bytes), root.path(), limits);
    } catch (const UpdateError& e) {
        // Checked while `root` still exists, since its destructor would hide leftovers. Each
        // refusal must have cleaned up after itself.
        EXPECT_TRUE(root.empty()) << "left files behind for: " << e.what();
        return e.what();
    }
    return "accepted";
}

TEST(InstallerPayload, FormatIsToldByTheFirstBytes) {
    // The length is eight signature bytes plus the four of `rest`.
    const std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest", 12);
    EXPECT_EQ(detect_payload_format(bytes_of("PK\x03\x04...")), PayloadFormat::zip);
    EXPECT_EQ(detect_payload_format(bytes_of("PK\x05\x06...")), PayloadFormat::zip);
    EXPECT_EQ(detect_payload_format(bytes_of("PK\x07\x08...")), PayloadFormat::zip);
    EXPECT_EQ(detect_payload_format(bytes_of("MZ\x90")), PayloadFormat::exe);
    EXPECT_EQ(detect_payload_format(bytes_of(compound)), PayloadFormat::msi);
    // A signature has to be complete: one letter of `MZ` or the first half of the MSI signature is
    // not enough, and `PK` alone does not make a ZIP without one of the three accepted endings.
    for (const std::string bad : {"", "M", "PK\x01\x02", "\177ELF", "\xD0\xCF\x11\xE0"})
        EXPECT_EQ(prepare_error(bad), "invalid updater binary format");
}

TEST(InstallerPayload, BareInstallersBecomePrivateFilesWithTheirExtension) {
    const std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1package", 15);
    for (const auto& [bytes, kind, ext] :
         {std::tuple{std::string("MZsetup"), InstallerKind::nsis_exe, ".exe"},
          std::tuple{compound, InstallerKind::msi, ".msi"}}) {
        TempFolder root;
        const auto prepared = prepare_installer(bytes_of(bytes), root.path(), {});
        EXPECT_EQ(prepared.kind, kind);
        // A bare installer lies directly in the root, whereas an unpacked archive gets a folder of
        // its own there.
        EXPECT_EQ(prepared.path.parent_path(), root.path());
        EXPECT_EQ(prepared.path.extension(), ext);
        EXPECT_EQ(read_text(prepared.path), bytes);
        expect_mode(prepared.path, 0600u);
    }
}

TEST(InstallerPayload, ZipHoldingAnMsiGivesTheWindowsInstallerLine) {
    TempFolder root;
    const auto prepared =
        prepare_installer(bytes_of(make_zip({{"README.txt", "read me"},
                                             {"dist/Brakmoor_0.1.8_x64.MSI", "msi"},
                                             {"later.exe", "MZ"}})),
                          root.path(), {});
    // The extension counts in upper case too. README.txt is passed over, and the MSI is taken
    // although an .exe follows it.
    EXPECT_EQ(prepared.kind, InstallerKind::msi);
    EXPECT_EQ(read_text(prepared.path), "msi");
    EXPECT_EQ(prepared.path.filename(), "Brakmoor_0.1.8_x64.MSI");
    // The archive's `dist` folder is kept when unpacking, so it takes two steps up from the file
    // to reach the private folder made for this archive.
    const auto folder = prepared.path.parent_path().parent_path();
    EXPECT_EQ(folder.parent_path(), root.path());
    expect_mode(folder, 0700u);

    const auto command = installer_command(prepared.kind, prepared.path.string(),
                                           InstallMode::passive, {}, "C:\\Windows");
    EXPECT_EQ(command.program, "C:\\Windows\\System32\\msiexec.exe");
    // The path is expected without quotes, which holds as long as the temporary folder's path
    // needs none, for example has no space.
    EXPECT_EQ(command.parameters(), "/i " + prepared.path.string() +
                                        " /passive /promptrestart AUTOLAUNCHAPP=True "
                                        "LAUNCHAPPARGS=\"\"");
}

TEST(InstallerPayload, UnsafeOrOversizedArchivesAreRefusedWithNothingLeft) {
    const std::string many_entries_error = "The update archive holds more than 3 entries";
    std::vector<ZipEntrySpec> four;
    four.reserve(4);
    for (int i = 0; i < 4; ++i) four.push_back({"f" + std::to_string(i) + ".exe", "MZ"});
    // Backslashes count as separators and `C:` as a drive on every system the test runs on, so an
    // archive is judged alike everywhere. In the link case the harmless first entry shows that a
    // later one still stops the whole archive.
    struct Case {
        std::vector<ZipEntrySpec> entries;
        std::string error;
    } cases[] = {
        {{{"../evil.exe", "MZ"}}, "The update archive holds an unsafe entry name: ../evil.exe"},
        {{{"a/../../evil.exe", "MZ"}},
         "The update archive holds an unsafe entry name: a/../../evil.exe"},
        {{{"a\\..\\..\\evil.exe", "MZ"}},
         "The update archive holds an unsafe entry name: a\\..\\..\\evil.exe"},
        {{{"/tmp/evil.exe", "MZ"}}, "The update archive holds an unsafe entry name: /tmp/evil.exe"},
        {{{"C:evil.exe", "MZ"}}, "The update archive holds an unsafe entry name: C:evil.exe"},
        {{{"ok.txt", "x"}, {"link.exe", "/etc/passwd", true}},
         "The update archive holds a link: link.exe"},
        {four, many_entries_error},
        {{{"big.bin", std::string(600, 'b')}, {"setup.exe", std::string(500, 'M')}},
         "The update archive unpacks to more than 1000 bytes"},
        {{{"readme.txt", "no installer here"}},
         "The update archive holds no installer (.exe or .msi)"},
    };
    // At most 3 entries and 1000 unpacked bytes. `four` breaks the first limit; 600 + 500 = 1100
    // breaks the second, though each file alone would fit. The other cases stay below both, so
    // their errors come from the names, the link or the lack of an installer.
    const ZipLimits limits{3, 1000};
    for (const auto& c : cases) EXPECT_EQ(prepare_error(make_zip(c.entries), limits), c.error);
    // The first four bytes pass for a ZIP, but no archive directory follows, so the failure comes
    // when the archive is opened and not from the format check.
    EXPECT_TRUE(prepare_error("PK\x03\x04 damaged").starts_with("The update archive is damaged: "));
}

}  // namespace
}  // namespace update
