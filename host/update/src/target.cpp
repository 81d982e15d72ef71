#include "update/target.h"

namespace update {

UpdateTarget build_target() {
#ifdef _WIN32
    return {"windows", "x86_64", "nsis"};
#else
    // The Linux release is one tarball that the program unpacks itself; it has no installer kind.
    return {"linux", "x86_64", ""};
#endif
}

std::vector<std::string> target_keys(const UpdateTarget& target) {
    const std::string os_arch = target.os + "-" + target.arch;
    if (target.installer.empty()) return {os_arch};
    return {os_arch + "-" + target.installer, os_arch};
}

}  // namespace update
