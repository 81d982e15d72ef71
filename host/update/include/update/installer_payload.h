#pragma once
#include <cstdint>
#include <filesystem>
#include <span>

#include "update/installer_command.h"
#include "update/zip_unpack.h"

namespace update {

enum class PayloadFormat { zip, exe, msi };

// Tells a ZIP archive, a Windows executable and a Windows Installer package apart by their first
// bytes; anything else fails with "invalid updater binary format".
PayloadFormat detect_payload_format(std::span<const std::uint8_t> bytes);

struct PreparedInstaller {
    std::filesystem::path path;
    InstallerKind kind;
};

// Puts the verified download on disk under `temp_root` as something Windows can start: a bare
// installer as a new private file, a ZIP unpacked into a new private folder, taking its first
// ".exe" or ".msi". Throws UpdateError and leaves nothing behind on failure.
PreparedInstaller prepare_installer(std::span<const std::uint8_t> bytes,
                                    const std::filesystem::path& temp_root,
                                    const ZipLimits& limits);

}  // namespace update
