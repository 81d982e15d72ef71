/*
 * Checks how a release version is read from a signature's trusted comment and compared with the
 * version on offer. signed_version finds the field or gives nullopt, and require_signed_version
 * throws unless the field names the offered version.
 */
#include "update/signed_version.h"

#include <gtest/gtest.h>

#include "update/error.h"

namespace update {
namespace {

TEST(SignedVersion, FieldAmongMinisignsOwn) {
    struct Case {
        const char* comment;
        std::optional<std::string_view> version;
    } cases[] = {
        {"timestamp:1765800000\tfile:brakmoor_0.1.8_x64-setup.exe\tversion:0.1.8", "0.1.8"},
        {"timestamp:1765800000 file:setup.exe version:0.1.8-rc.1+b5", "0.1.8-rc.1+b5"},
        {"version:1.0.0", "1.0.0"},
        {"timestamp:1765800000\tfile:setup.exe\thashed", std::nullopt},
        {"brakmoor-voice 0.1.8 local stack", std::nullopt},
        {"timestamp:1 file:version:0.1.8", std::nullopt},  // inside another field's value
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(signed_version(c.comment), c.version) << c.comment;
    // Two version fields are an error, so neither the first nor the last silently wins.
    EXPECT_THROW(signed_version("version:0.1.8\tversion:9.9.9"), UpdateError);
}

TEST(SignedVersion, MustBeTheOfferedVersion) {
    EXPECT_NO_THROW(require_signed_version("file:a\tversion:0.1.8", "0.1.8"));
    EXPECT_NO_THROW(require_signed_version("file:a\tversion:v0.1.8", "0.1.8"));
    // The match is exact: even build metadata counts, so 0.1.8+b1 is refused for 0.1.8, although
    // semantic versioning gives both the same precedence.
    for (const char* comment :
         {"file:a\tversion:0.1.7", "file:a\tversion:0.1.8-rc.1", "file:a\tversion:0.1.8+b1",
          "file:a\tversion:", "file:a\tversion:latest", "file:a"}) {
        EXPECT_THROW(require_signed_version(comment, "0.1.8"), UpdateError) << comment;
    }
}

}  // namespace
}  // namespace update
