#pragma once
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "update/version.h"

namespace update {

// Where one build's installer lies and the minisign signature made for exactly its bytes.
struct PlatformEntry {
    std::string url;
    std::string signature;
};

// The release description an update endpoint serves.
struct Manifest {
    SemVer version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    // Either per-target entries, or one entry from the top-level `url` and `signature`.
    std::optional<std::map<std::string, PlatformEntry, std::less<>>> platforms;
    std::optional<PlatformEntry> single;
};

// Reads a manifest; throws UpdateError whose text names the member at fault.
Manifest read_manifest(const nlohmann::json& doc);

}  // namespace update
