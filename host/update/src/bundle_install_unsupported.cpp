#include "update/bundle_install.h"
#include "update/error.h"

namespace update {

namespace {
constexpr const char* unsupported = "Installing a release tarball is supported on Linux only";
}

void install_bundle_release(const BundleInstall&, const std::string&, std::span<const std::uint8_t>,
                            const TarLimits&) {
    throw UpdateError(unsupported);
}

void confirm_bundle_start(const BundleInstall&) { throw UpdateError(unsupported); }

std::optional<std::string> current_bundle_version(const std::filesystem::path&) {
    return std::nullopt;
}

}  // namespace update
