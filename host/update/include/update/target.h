#pragma once
#include <string>
#include <vector>

namespace update {

// What this build is, as release manifests name it.
struct UpdateTarget {
    std::string os;
    std::string arch;
    std::string installer;
};

// "windows", "x86_64", "nsis" for the Windows build; the native Linux build names itself "linux".
UpdateTarget build_target();

// Manifest keys to look up, most specific first: "os-arch-installer", then "os-arch".
std::vector<std::string> target_keys(const UpdateTarget& target);

}  // namespace update
