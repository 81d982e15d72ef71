#include <gtest/gtest.h>

#include <filesystem>

#include "brakmoor/deployment.h"
#include "support/minisign_cli.h"
#include "update/manifest.h"
#include "update/minisign.h"
#include "update/signed_version.h"

namespace update {
namespace {

// The local stack's update server offers a release signed for the key this program is built with
// and for the version its manifest names; a new key or a re-signed file without the other would
// break the whole local update flow. Re-sign with devstack/update-server/sign-release.sh.
TEST(LocalRelease, DefaultReleaseVerifiesWithTheBuiltInKey) {
    const std::filesystem::path folder = BRAKMOOR_DEFAULT_RELEASE_DIR;
    const auto manifest =
        read_manifest(nlohmann::json::parse(testing_support::read_text(folder / "latest.json")));
    ASSERT_TRUE(manifest.platforms);
    for (const auto& [key, entry] : *manifest.platforms) {
        const auto file = entry.url.substr(entry.url.rfind('/') + 1);
        const auto bytes = testing_support::read_text(folder / file);
        std::string trusted_comment;
        EXPECT_NO_THROW(trusted_comment = verify_update_signature(
                            brakmoor::built_in_deployment().updater.pubkey, entry.signature,
                            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}))
            << key;
        EXPECT_NO_THROW(require_signed_version(trusted_comment, manifest.version.to_string()))
            << key << ": " << trusted_comment;
    }
}

}  // namespace
}  // namespace update
