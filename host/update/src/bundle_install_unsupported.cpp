/*
 * Answers for the release tarball functions where installing one is not supported. The functions
 * that would change or start something throw UpdateError with one shared text, while the query for
 * the current version simply finds none.
 */
#include "update/bundle_install.h"
#include "update/detached_start.h"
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

void start_detached(const std::filesystem::path&, const std::vector<std::string>&,
                    const std::vector<std::string>&) {
    throw UpdateError(unsupported);
}

}  // namespace update
