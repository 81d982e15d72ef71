#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace update {

// The Linux release is a tarball of one folder, which the player unpacks anywhere of their own
// (the install root). Every version lives in a folder of its own beside the others, so an update
// never overwrites the files of the program that is running:
//
//   brakmoor-voice/                the install root
//     brakmoor-voice               the launcher (stable path; menu entries point here)
//     current -> versions/0.1.7    relative link: the version the launcher starts
//     previous -> versions/0.1.6   while an update waits to prove it starts (see pending-start)
//     pending-start                the version that has not yet shown its page once
//     versions/0.1.7/              one version: bin/brakmoor-voice (the host), lib/, libexec/, ...
//
// An update unpacks only versions/<version>/ out of its tarball, and never changes the launcher.
inline constexpr std::string_view bundle_top_folder = "brakmoor-voice";
inline constexpr std::string_view bundle_launcher = "brakmoor-voice";
inline constexpr std::string_view bundle_versions = "versions";
inline constexpr std::string_view bundle_current = "current";
inline constexpr std::string_view bundle_previous = "previous";
inline constexpr std::string_view bundle_pending_start = "pending-start";

// A program that runs out of such an install.
struct BundleInstall {
    std::filesystem::path root;
    std::string running_version;  // the name of the version folder the program runs from

    std::filesystem::path launcher() const { return root / bundle_launcher; }
    std::filesystem::path version_folder(std::string_view version) const {
        return root / bundle_versions / version;
    }
};

// True for a name a version folder may have: a semantic version, so never "..", "." or a path.
bool is_version_folder_name(std::string_view name);

// The install `program` (the real path of the running executable) belongs to: it must be
// <root>/versions/<version>/bin/brakmoor-voice with the link <root>/current and the launcher
// <root>/brakmoor-voice beside. Nothing for a development build or a system-wide install.
std::optional<BundleInstall> bundle_install_of(const std::filesystem::path& program);

// The same for this process (its executable as the kernel names it); nothing off Linux.
std::optional<BundleInstall> running_bundle_install();

}  // namespace update
