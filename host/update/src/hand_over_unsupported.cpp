/*
 * Answers for builds that cannot start an installer: the query returns false, and the other two
 * functions throw the same UpdateError.
 */
#include "update/error.h"
#include "update/hand_over.h"

namespace update {

namespace {
constexpr const char* unsupported =
    "Installing updates is not supported for this build: only the Windows build can start the "
    "installer";
}

void ensure_hand_over_supported() { throw UpdateError(unsupported); }

bool hand_over_supported() { return false; }

void hand_over_to_installer(const InstallerCommand&, const std::function<void()>&) {
    throw UpdateError(unsupported);
}

}  // namespace update
