#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "update/bundle_layout.h"
#include "update/tar_unpack.h"

namespace update {

// Installs release `version` from its verified tarball beside the running version (see
// bundle_layout.h for the folders): unpacks versions/<version>/ into a new folder
// versions/<version>.partial-XXXXXX, renames it to versions/<version>, points `previous` at the
// running version, writes `pending-start` and then points `current` at the new version, each link
// replaced in one rename. Until that last rename nothing the launcher reads has changed, and any
// failure removes what was written. Throws UpdateError. Linux only; elsewhere it always throws.
void install_bundle_release(const BundleInstall& bundle, const std::string& version,
                            std::span<const std::uint8_t> tarball, const TarLimits& limits);

// Called once the new version has shown its page: it started, so `pending-start` goes and, with
// no start pending, every version folder but the running one and the current one (the previous
// version, one that failed to start, half-unpacked ones) is deleted, and `previous` with them.
// Does nothing while `pending-start` names a version other than this one that `current` points
// at (this is the old version, before its restart). Throws UpdateError.
void confirm_bundle_start(const BundleInstall& bundle);

// The version `current` points at ("versions/<version>"), if it is such a link.
std::optional<std::string> current_bundle_version(const std::filesystem::path& root);

}  // namespace update
