/*
 * Runs check_for_update against a local HTTP server that the whole suite shares. A test sets the
 * server's routes and the config, runs a check, and then looks at the update found, the error text
 * or the requests the server recorded. SetUp starts each test as version 0.1.7 of a Windows x86_64
 * NSIS program with one endpoint. It also allows plain http, since the server's addresses are not
 * https.
 */
#include "update/check.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/temp_folder.h"
#include "support/update_server.h"
#include "update/error.h"

namespace update {
namespace {

using nlohmann::json;
using testing_support::TempFolder;
using testing_support::unreachable_url;
using testing_support::UpdateServer;

// Nothing has to listen on this port: a check only hands the entry back and does not download from
// it.
const json windows_entry = {{"url", "http://127.0.0.1:1/setup.exe"}, {"signature", "c2ln"}};

// nlohmann::json turns a braced list into an object when each element is a pair that starts with a
// string, which is how these nested braces become a manifest. The default holds only the most
// specific key, windows-x86_64-nsis; tests about key order pass their own platforms.
json manifest(const std::string& version,
              json platforms = {{"windows-x86_64-nsis", windows_entry}}) {
    return {{"version", version},
            {"notes", "Neu"},
            {"pub_date", "2024-05-01T12:00:00Z"},
            {"platforms", std::move(platforms)}};
}

// The folder and server are static and live as long as the suite, while `config` and `cancelled`
// are new for each test. A test may therefore change the config freely, but what it leaves on the
// server is cleared only by SetUp.
class CheckTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder = new TempFolder;
        server = new UpdateServer(folder->path());
    }
    static void TearDownTestSuite() {
        // The server was given the folder's path, so it goes first, while the folder still exists.
        delete server;
        delete folder;
    }
    void SetUp() override {
        // Tests that count requests, or expect none, rely on this call, because the server
        // outlives each test.
        server->reset();
        config.settings.endpoints = {server->url("/updates/latest.json")};
        config.settings.dangerous_insecure_transport_protocol = true;
        config.current_version = "0.1.7";
        config.target = {"windows", "x86_64", "nsis"};
    }

    std::optional<FoundUpdate> check(const CheckOptions& options = {}) {
        return check_for_update(config, options, cancelled);
    }
    // Each call runs a whole new check with its own requests. `no error` matches none of the
    // expected texts, so a check that succeeds fails the comparison; exceptions other than
    // UpdateError pass through and fail the test.
    std::string check_error(const CheckOptions& options = {}) {
        try {
            check(options);
        } catch (const UpdateError& e) {
            return e.what();
        }
        return "no error";
    }
    void serve(const std::string& path, json route) { server->set_routes({{path, route}}); }

    static inline TempFolder* folder = nullptr;
    static inline UpdateServer* server = nullptr;
    UpdaterConfig config;
    // An atomic cannot be copied, so the check works with this very flag. It stays false in these
    // tests.
    std::atomic<bool> cancelled{false};
};

// Measured against 0.1.7: a leading `v` is dropped before comparing, and a pre-release sorts below
// its release. So 0.1.8-rc.1 is newer than 0.1.7, but 0.1.7-rc.1 is older.
TEST_F(CheckTest, OffersOnlyStrictlyNewerVersions) {
    struct Case {
        const char* offered;
        std::optional<std::string> update;
    } cases[] = {
        {"v0.1.8", "0.1.8"},          {"0.1.7", std::nullopt},      {"0.1.6", std::nullopt},
        {"0.1.8-rc.1", "0.1.8-rc.1"}, {"0.1.7-rc.1", std::nullopt},
    };
    for (const auto& c : cases) {
        serve("/updates/latest.json", {{"json", manifest(c.offered)}});
        const auto found = check();
        // Must stop the test on a mismatch: the lines below read both optionals, which is only
        // valid when both hold a value.
        ASSERT_EQ(found.has_value(), c.update.has_value()) << c.offered;
        if (!found) continue;
        EXPECT_EQ(found->version, *c.update);
        EXPECT_EQ(found->current_version, "0.1.7");
        EXPECT_EQ(found->date, "2024-05-01T12:00:00Z");
        EXPECT_EQ(found->body, "Neu");
        // The raw manifest keeps the version as it was served, `v0.1.8`, while `version` above has
        // lost the prefix.
        EXPECT_EQ(found->raw_json, manifest(c.offered));
        EXPECT_EQ(found->entry.url, windows_entry["url"]);
    }
}

TEST_F(CheckTest, DowngradesOnlyWhenAllowed) {
    serve("/updates/latest.json", {{"json", manifest("0.1.6")}});
    EXPECT_FALSE(check());
    config.settings.allow_downgrades = true;
    ASSERT_TRUE(check());
    EXPECT_EQ(check()->version, "0.1.6");
    serve("/updates/latest.json", {{"json", manifest("0.1.7")}});
    // The setting lets older versions through, but the same version is still no update.
    EXPECT_FALSE(check());
}

TEST_F(CheckTest, UnreachableFirstEndpointFallsBackToTheSecond) {
    serve("/updates/latest.json", {{"json", manifest("0.1.8")}});
    config.settings.endpoints = {unreachable_url("/updates/latest.json"),
                                 server->url("/updates/latest.json")};
    ASSERT_TRUE(check());
}

TEST_F(CheckTest, NotFoundThenNoContentMeansNoUpdateAndStopsAsking) {
    // A 404 moves on to the next endpoint, while a 204 is a valid answer of "no update" and ends
    // the search. /c.json would offer 0.1.8 but is not asked, hence two requests.
    server->set_routes({{"/a.json", {{"status", 404}}},
                        {"/b.json", {{"status", 204}}},
                        {"/c.json", {{"json", manifest("0.1.8")}}}});
    config.settings.endpoints = {server->url("/a.json"), server->url("/b.json"),
                                 server->url("/c.json")};
    EXPECT_FALSE(check());
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]["url"], "/b.json");
}

TEST_F(CheckTest, FailuresOfAllEndpoints) {
    const auto last = unreachable_url("/second.json");
    config.settings.endpoints = {unreachable_url("/first.json"), last};
    // The message must name the last endpoint tried, not the first. What follows the colon is the
    // reason of the failed connection and is not compared.
    EXPECT_TRUE(check_error().starts_with("error sending request for url (" + last + "): "))
        << check_error();

    // Here both endpoints answer, but neither with a manifest, so the general message takes the
    // place of a connection error.
    server->set_routes({{"/a.json", {{"status", 404}}}, {"/b.json", {{"status", 500}}}});
    config.settings.endpoints = {server->url("/a.json"), server->url("/b.json")};
    EXPECT_EQ(check_error(), "Could not fetch a valid release JSON from the remote");

    config.settings.endpoints = {};
    EXPECT_EQ(check_error(), "Updater does not have any endpoints set.");
}

TEST_F(CheckTest, PlainHttpNeedsTheDangerousSettingAndOnlyReachesThisMachine) {
    serve("/updates/latest.json", {{"json", manifest("0.1.8")}});
    config.settings.dangerous_insecure_transport_protocol = false;
    EXPECT_EQ(check_error(),
              "The configured updater endpoint must use a secure protocol like `https`.");
    config.settings.dangerous_insecure_transport_protocol = true;
    // The second host only begins with `localhost`, so it shows that the whole host name is
    // compared and not its beginning.
    for (const char* endpoint : {"http://203.0.113.10:3000/updates/latest.json",
                                 "http://localhost.example/updates/latest.json"}) {
        // The allowed address stands first, yet the server must see no request at the end: the
        // whole list is checked before any endpoint is asked.
        config.settings.endpoints = {server->url("/updates/latest.json"), endpoint};
        EXPECT_EQ(check_error(),
                  "The configured updater endpoint must use a secure protocol like `https`. Plain "
                  "`http` is allowed only for this machine (localhost).")
            << endpoint;
    }
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(CheckTest, PlainHttpDownloadAddressesAreCheckedLikeEndpoints) {
    const json remote = {{"url", "http://203.0.113.10:3000/setup.exe"}, {"signature", "c2ln"}};
    serve("/updates/latest.json", {{"json", manifest("0.1.8", {{"windows-x86_64", remote}})}});
    // The check succeeds although the download address is not allowed. The refusal comes from
    // require_allowed_scheme, called separately on the entry's address.
    const auto found = check();
    ASSERT_TRUE(found);
    EXPECT_THROW(require_allowed_scheme(config, found->entry.url), UpdateError);
    EXPECT_NO_THROW(require_allowed_scheme(config, "http://127.0.0.1:3000/setup.exe"));
    // The scheme is compared without regard to case, and an https host need not be this machine.
    EXPECT_NO_THROW(require_allowed_scheme(config, "HTTPS://updates.example/setup.exe"));
}

TEST_F(CheckTest, PlatformKeysTriedInOrder) {
    const json other = {{"url", "http://127.0.0.1:1/other"}, {"signature", "b3RoZXI="}};
    // There is no windows-x86_64-nsis entry here, so the search falls back to the key without the
    // bundle type.
    serve("/updates/latest.json", {{"json", manifest("0.1.8", {{"windows-x86_64", windows_entry},
                                                               {"linux-x86_64", other}})}});
    EXPECT_EQ(check()->entry.url, windows_entry["url"]);

    serve("/updates/latest.json",
          {{"json", manifest("0.1.8", {{"linux-x86_64", other}, {"darwin-aarch64", other}})}});
    EXPECT_EQ(check_error(),
              "None of the fallback platforms `[windows-x86_64-nsis, windows-x86_64]` were found "
              "in the response `platforms` object");

    CheckOptions custom;
    // A custom target takes the place of the keys built from the config: the manifest that just
    // failed now gives its darwin-aarch64 entry.
    custom.target = "darwin-aarch64";
    EXPECT_EQ(check(custom)->entry.url, other["url"]);
}

TEST_F(CheckTest, TheLinuxBuildTakesOnlyTheTarballEntry) {
    // What it installs is the release tarball; a package for the system's installer is not.
    config.target = build_target();
    // Both entries are offered first, so the tarball has to win over the package. The error
    // further down lists linux-x86_64 as the only key tried.
    const json deb = {{"url", "http://127.0.0.1:1/voice.deb"}, {"signature", "ZGVi"}};
    const json tarball = {{"url", "http://127.0.0.1:1/voice.tar.gz"}, {"signature", "dGFy"}};
    serve("/updates/latest.json",
          {{"json", manifest("0.1.8", {{"linux-x86_64-deb", deb}, {"linux-x86_64", tarball}})}});
    EXPECT_EQ(check()->entry.url, tarball["url"]);

    serve("/updates/latest.json", {{"json", manifest("0.1.8", {{"linux-x86_64-deb", deb}})}});
    EXPECT_EQ(check_error(),
              "None of the fallback platforms `[linux-x86_64]` were found in the response "
              "`platforms` object");
}

TEST_F(CheckTest, RequestCarriesHeadersAndReplacedPlaceholders) {
    // The route is the address with every placeholder filled in, so one left as it was would ask
    // for another path. `%7B` and `%7D` are encoded braces: placeholders must be found in that
    // form too.
    server->set_routes({{"/u/0.1.7/windows/x86_64/nsis", {{"json", manifest("0.1.8")}}}});
    config.settings.endpoints = {
        server->url("/u/{{current_version}}/%7B%7Btarget%7D%7D/{{arch}}/{{bundle_type}}")};
    config.settings.headers = {{"X-Channel", "beta"}};
    ASSERT_TRUE(check());
    const auto headers = server->requests().at(0)["headers"];
    EXPECT_EQ(headers["accept"], "application/json");
    EXPECT_EQ(headers["user-agent"], "brakmoor-updater/0.1.7");
    EXPECT_EQ(headers["x-channel"], "beta");
}

TEST_F(CheckTest, BadBodiesFailWithTheReadersMessage) {
    struct Case {
        json route;
        std::string error;
    } cases[] = {
        {{{"json", {{"version", "0.1.8"}, {"signature", "s"}}}},
         "the `url` field was not set on the updater response"},
        {{{"json",
           {{"version", "0.1.8"},
            {"pub_date", "2024-13-01T00:00:00Z"},
            {"url", "u"},
            {"signature", "s"}}}},
         "invalid value for `pub_date`: the 'month' component could not be parsed"},
        {{{"body", "{not json"}}, "error decoding response body: "},
        {{{"json", {{"notes", std::string(2000, 'x')}}}},
         "The update manifest is larger than the limit of 1000 bytes"},
        {{{"json", {{"notes", std::string(2000, 'x')}}}, {"chunked", true}},
         "The update manifest is larger than the limit of 1000 bytes"},
    };
    // The 2000-character notes go over this limit and the other bodies stay below it. A chunked
    // answer does not announce its length, so the limit must also hold while the body is being
    // read.
    config.limits.manifest_bytes = 1000;
    for (const auto& c : cases) {
        serve("/updates/latest.json", c.route);
        // Compares only the beginning, because the JSON parser's own text follows `error decoding
        // response body: `.
        EXPECT_TRUE(check_error().starts_with(c.error)) << check_error();
    }
}

}  // namespace
}  // namespace update
