/*
 * Turns the bytes of an update into an installer file on disk and says which kind it is. The
 * leading bytes alone decide the format: a bare installer goes into a private temporary file,
 * while a zip is unpacked into a private folder and searched for one. On success the file or
 * folder stays on disk, and removing it is left to the caller.
 */
#include "update/installer_payload.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "update/error.h"
#include "update/private_files.h"

namespace update {
namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
    // The size is compared first, so empty or short input gives false and is not read past its
    // end.
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::optional<InstallerKind> installer_kind_of(const std::filesystem::path& file) {
    // Letter case is ignored, so Setup.EXE counts as .exe. The lambda takes unsigned char because
    // tolower is undefined for negative values.
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".exe") return InstallerKind::nsis_exe;
    if (ext == ".msi") return InstallerKind::msi;
    return std::nullopt;
}

PreparedInstaller unpack_installer(std::span<const std::uint8_t> bytes,
                                   const std::filesystem::path& temp_root,
                                   const ZipLimits& limits) {
    // Removes itself if unpacking throws or no installer is found, so a failed attempt leaves no
    // folder behind.
    PrivateFolder folder(temp_root, "brakmoor-update-");
    for (const auto& file : unpack_zip(bytes, folder.path(), limits)) {
        // The first match in the order unpack_zip returns wins; the other unpacked files stay
        // beside it.
        if (auto kind = installer_kind_of(file)) {
            // Must come before the return, or the destructor would delete the installer being
            // handed out.
            folder.keep();
            return {file, *kind};
        }
    }
    throw UpdateError("The update archive holds no installer (.exe or .msi)");
}

}  // namespace

PayloadFormat detect_payload_format(std::span<const std::uint8_t> bytes) {
    static constexpr std::array<std::array<std::uint8_t, 4>, 3> zip_signatures{
        {{'P', 'K', 3, 4}, {'P', 'K', 5, 6}, {'P', 'K', 7, 8}}};
    static constexpr std::array<std::uint8_t, 2> mz{'M', 'Z'};
    static constexpr std::array<std::uint8_t, 8> compound_file{0xD0, 0xCF, 0x11, 0xE0,
                                                               0xA1, 0xB1, 0x1A, 0xE1};
    for (const auto& signature : zip_signatures)
        if (starts_with(bytes, signature)) return PayloadFormat::zip;
    // The signatures of different formats differ in their first byte, so the order of these checks
    // does not affect the result.
    if (starts_with(bytes, mz)) return PayloadFormat::exe;
    if (starts_with(bytes, compound_file)) return PayloadFormat::msi;
    throw UpdateError("invalid updater binary format");
}

PreparedInstaller prepare_installer(std::span<const std::uint8_t> bytes,
                                    const std::filesystem::path& temp_root,
                                    const ZipLimits& limits) {
    switch (detect_payload_format(bytes)) {
        case PayloadFormat::zip:
            return unpack_installer(bytes, temp_root, limits);
        case PayloadFormat::exe:
            return {write_private_temp_file(temp_root, ".exe", bytes), InstallerKind::nsis_exe};
        case PayloadFormat::msi:
            return {write_private_temp_file(temp_root, ".msi", bytes), InstallerKind::msi};
    }
    throw UpdateError("invalid updater binary format");
}

}  // namespace update
