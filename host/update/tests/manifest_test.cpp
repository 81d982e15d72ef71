/*
 * Feeds hand-built JSON manifests to read_manifest and checks either the parsed members or the
 * exact text of the UpdateError. A manifest comes in two shapes: a platforms map, or one url and
 * signature at the top level, which lands in single. The failure cases go through error_of, which
 * turns the exception into a string so that they can sit in one table.
 */
#include "update/manifest.h"

#include <gtest/gtest.h>

#include "update/error.h"

namespace update {
namespace {

using nlohmann::json;

// Gives "" when the document is accepted, so a case that expects a message fails if read_manifest
// lets its input through. Exceptions other than UpdateError are not caught and fail the test.
std::string error_of(const json& doc) {
    try {
        read_manifest(doc);
    } catch (const UpdateError& e) {
        return e.what();
    }
    return "";
}

const json entry = {{"url", "http://x/a.exe"}, {"signature", "c2ln"}};

TEST(Manifest, ReadsPlatformsAndOptionalMembers) {
    const auto m = read_manifest({{"version", "v0.1.8"},
                                  {"notes", "Fixes"},
                                  {"pub_date", "2024-05-01T12:00:00.5+02:00"},
                                  {"platforms", {{"windows-x86_64", entry}}}});
    // The leading v is dropped: "v0.1.8" reads back as "0.1.8".
    EXPECT_EQ(m.version.to_string(), "0.1.8");
    EXPECT_EQ(m.notes, "Fixes");
    EXPECT_EQ(m.pub_date, "2024-05-01T12:00:00.5+02:00");
    ASSERT_TRUE(m.platforms);
    EXPECT_EQ(m.platforms->at("windows-x86_64").url, "http://x/a.exe");
    EXPECT_FALSE(m.single);
}

TEST(Manifest, NameStandsInForVersionAndTopLevelEntryWithoutPlatforms) {
    const auto m = read_manifest({{"name", "1.0.0"}, {"url", "u"}, {"signature", "s"}});
    EXPECT_EQ(m.version.to_string(), "1.0.0");
    ASSERT_TRUE(m.single);
    EXPECT_EQ(m.single->url, "u");
    EXPECT_EQ(m.single->signature, "s");
    EXPECT_FALSE(m.notes);
    EXPECT_FALSE(m.pub_date);
}

TEST(Manifest, ErrorsNameTheMemberAtFault) {
    // Each document is sound up to one fault. For example, 2023-02-29 is well formed but 2023 is
    // no leap year, so the day is refused.
    struct Case {
        json doc;
        std::string error;
    } cases[] = {
        {{{"url", "u"}, {"signature", "s"}}, "missing field `version`"},
        {{{"version", 5}, {"url", "u"}, {"signature", "s"}},
         "invalid type: integer `5`, expected a string"},
        {{{"version", "1.2"}, {"url", "u"}, {"signature", "s"}},
         "invalid value for `version`: expected major.minor.patch version numbers"},
        {{{"version", "1.0.0"}, {"signature", "s"}},
         "the `url` field was not set on the updater response"},
        {{{"version", "1.0.0"}, {"url", "u"}},
         "the `signature` field was not set on the updater response"},
        {{{"version", "1.0.0"}, {"pub_date", "yesterday"}, {"url", "u"}, {"signature", "s"}},
         "invalid value for `pub_date`: the 'year' component could not be parsed"},
        {{{"version", "1.0.0"},
          {"pub_date", "2023-02-29T00:00:00Z"},
          {"platforms", json::object()}},
         "invalid value for `pub_date`: the 'day' component could not be parsed"},
        {{{"version", "1.0.0"}, {"pub_date", "2024-05-01T12:00:00"}, {"platforms", json::object()}},
         "invalid value for `pub_date`: missing time zone offset"},
        {{{"version", "1.0.0"}, {"platforms", {{"windows-x86_64", {{"url", "u"}}}}}},
         "missing field `signature`"},
        {{{"version", "1.0.0"}, {"platforms", json::array()}},
         "invalid type: sequence, expected a map"},
        {json::array(), "invalid type: sequence, expected a map"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.doc), c.error) << c.doc.dump();
}

}  // namespace
}  // namespace update
