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

// "windows", "x86_64", "nsis" for the Windows build; "linux", "x86_64" and no installer kind for
// the Linux build, whose release is a tarball.
UpdateTarget build_target();

// Manifest keys to look up, most specific first: "os-arch-installer" (when there is an installer
// kind), then "os-arch".
std::vector<std::string> target_keys(const UpdateTarget& target);

}  // namespace update
