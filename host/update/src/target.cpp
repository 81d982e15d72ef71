#include "update/target.h"

namespace update {

UpdateTarget build_target() {
#ifdef _WIN32
    return {"windows", "x86_64", "nsis"};
#else
    return {"linux", "x86_64", "deb"};
#endif
}

std::vector<std::string> target_keys(const UpdateTarget& target) {
    const std::string os_arch = target.os + "-" + target.arch;
    return {os_arch + "-" + target.installer, os_arch};
}

}  // namespace update
