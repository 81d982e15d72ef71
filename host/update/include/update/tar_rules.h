#pragma once
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace update {

// One entry of a release tarball, as its header describes it.
struct TarEntry {
    enum class Type { file, folder, symlink, hard_link, special };
    std::string_view name;
    Type type = Type::file;
    std::uint32_t mode = 0;        // the permission bits, setuid, setgid and sticky included
    std::string_view link_target;  // symlinks only
};

// What the updater does with an entry: leave it (the launcher, `current` and the folders above the
// version folder are the player's install, not the update's), or put it at `relative` below the
// new version's folder (empty: that folder itself).
struct TarPlacement {
    bool unpack = false;
    std::filesystem::path relative;
};

// Decides one entry of the tarball of release `version`; throws UpdateError for anything that
// could write outside brakmoor-voice/versions/<version>/ or is not a plain file, folder or link
// inside it: absolute names, "..", other top folders, other versions, hard links, devices,
// fifos, setuid and setgid bits, links that are absolute or climb out of the version's folder.
TarPlacement place_tar_entry(const TarEntry& entry, std::string_view version);

}  // namespace update
