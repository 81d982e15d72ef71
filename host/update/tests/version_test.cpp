/*
 * Checks version parsing and ordering through tables of short texts. Each ordering case is parsed
 * and compared by one helper, which folds the result into -1, 0 or 1, and malformed texts must
 * throw UpdateError.
 */
#include "update/version.h"

#include <gtest/gtest.h>

#include "update/error.h"

namespace update {
namespace {

int order(const char* a, const char* b) {
    const auto c = compare_versions(parse_version(a), parse_version(b));
    return std::is_lt(c) ? -1 : std::is_gt(c) ? 1 : 0;
}

// Numeric parts compare as numbers, so beta.2 is below beta.11. Build metadata counts too:
// 1.0.0+build.2 ranks above plain 1.0.0 and below 1.0.0+build.10.
TEST(Version, ReleaseOrder) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"v0.1.8", "0.1.7", 1},
        {"0.1.7", "0.1.7", 0},
        {"0.1.6", "0.1.7", -1},
        {"0.1.8-rc.1", "0.1.7", 1},
        {"0.1.7-rc.1", "0.1.7", -1},
        {"1.0.0", "0.99.99", 1},
        {"0.10.0", "0.9.0", 1},
        {"1.0.0-alpha", "1.0.0-alpha.1", -1},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
        {"1.0.0-beta.2", "1.0.0-beta.11", -1},
        {"1.0.0-rc.1", "1.0.0-beta.11", 1},
        {"1.0.0+build.2", "1.0.0", 1},
        {"1.0.0+build.2", "1.0.0+build.10", -1},
        {"1.0.0-rc.1+b", "1.0.0", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(order(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(Version, LeadingVIsDroppedOnce) {
    EXPECT_EQ(parse_version("v1.2.3-rc.1+x").to_string(), "1.2.3-rc.1+x");
    EXPECT_THROW(parse_version("vv1.2.3"), UpdateError);
}

TEST(Version, RejectsWhatIsNotSemver) {
    // The last text has a major number too large for 64 bits, which must be an error, not a
    // wrapped value.
    for (const char* text :
         {"", "v", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-a..b", "1.2.3-01",
          "1.2.3+", "1.2.3-a_b", " 1.2.3", "1.2.3 ", "99999999999999999999.0.0"})
        EXPECT_THROW(parse_version(text), UpdateError) << '"' << text << '"';
}

}  // namespace
}  // namespace update
