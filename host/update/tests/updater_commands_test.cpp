/*
 * Drives the updater's page commands from invocation to JSON answer, with downloads over HTTP from
 * a local server and signatures made by a MinisignCli key. A test offers a manifest, calls a
 * command through the router, then checks the result, the messages that a RecordingPort collected
 * on a channel, and often that the temp folder stayed empty. Server, key and files are shared by
 * the suite, so the server is reset before each test, while router, port and temp folder are new.
 * An update that passes its checks still ends in an error here, because this build cannot start an
 * installer.
 */
#include "update/updater_commands.h"

#include <gtest/gtest.h>

#include "support/minisign_cli.h"
#include "support/recording_port.h"
#include "support/temp_folder.h"
#include "support/update_server.h"

namespace brakmoor {
namespace {

using nlohmann::json;
using update::testing_support::MinisignCli;
using update::testing_support::RecordingPort;
using update::testing_support::TempFolder;
using update::testing_support::UpdateServer;
using update::testing_support::write_text;

constexpr long long channel_id = 42;

// A stand-in installer: what matters is that its bytes are signed, not what they do.
const std::string installer_bytes = "MZ" + std::string(100000, 'i');

// GoogleTest makes a new fixture object for each test, so the plain members start fresh while the
// static ones last for the whole suite. Tests must therefore leave the shared files as they found
// them.
class UpdaterCommandsTest : public testing::Test {
  protected:
    // The folder comes first because the key and the server are both given its path.
    static void SetUpTestSuite() {
        files = new TempFolder;
        write_text(files->path() / "setup.exe", installer_bytes);
        // Replaces the one byte at index 50000: 50000 + 1 + 50001 bytes give 100002 again, the
        // size of setup.exe. With the length unchanged, only the signature can tell the two apart.
        write_text(files->path() / "changed.exe",
                   installer_bytes.substr(0, 50000) + "j" + installer_bytes.substr(50001));
        // Served as a complete file of 70000 bytes, so the transfer itself succeeds and the
        // signature check has to notice the missing end.
        write_text(files->path() / "truncated.exe", installer_bytes.substr(0, 70000));
        key = new MinisignCli(files->path());
        server = new UpdateServer(files->path());
    }
    // Reverse order of creation, so that the folder goes last, after the server that serves from
    // it has stopped.
    static void TearDownTestSuite() {
        delete server;
        delete key;
        delete files;
    }

    // The server outlives the single test, so routes and logged requests from the test before must
    // be gone before this one counts its own.
    void SetUp() override {
        server->reset();
        start(settings());
    }

    // Returns a new copy on each call; a test can change a field and pass the result to start. The
    // insecure transport flag is needed because the local server speaks plain HTTP.
    static UpdaterSettings settings() {
        UpdaterSettings s;
        s.endpoints = {server->url("/updates/latest.json")};
        s.dangerous_insecure_transport_protocol = true;
        s.pubkey = key->pubkey_setting();
        return s;
    }

    // A fresh updater with these settings, as the program builds it at start.
    void start(const UpdaterSettings& settings) {
        // The new router is given the same port as the one it replaces, so results and channel
        // messages recorded earlier in the test remain there.
        router = std::make_unique<CommandRouter>(port);
        UpdaterHostOptions options;
        // Has to agree with the platform key windows-x86_64 in the manifest that offer builds, or
        // the check would find no entry for this target.
        options.target = {"windows", "x86_64", "nsis"};
        options.temp_root = temp.path();
        // Large enough for the 100002 bytes of setup.exe, and one byte less than the 200001-byte
        // bodies that must be refused.
        options.limits.download_bytes = 200000;
        register_updater_commands(*router, port, settings, options);
    }

    // Offers `version` with the given download path and signature.
    void offer(const std::string& file_path, const std::string& signature, json route = {},
               const std::string& version = "v0.1.8") {
        // nlohmann::json turns a braced list of pairs that each begin with a string into an
        // object, so this is an object with two keys and not an array.
        const json entry = {{"url", server->url(file_path)}, {"signature", signature}};
        json routes = {{"/updates/latest.json",
                        {{"json",
                          {{"version", version},
                           {"pub_date", "2024-05-01T12:00:00Z"},
                           {"platforms", {{"windows-x86_64", entry}}}}}}}};
        // With a null route, which is also what the default {} gives, the path gets no entry and
        // is left to the server's own handling, as with files in the shared folder. A given route
        // replaces that for this one path.
        if (!route.is_null()) routes[file_path] = route;
        server->set_routes(routes);
    }

    // Sends the command as the embedded main page would and waits for the answer recorded under
    // the same id.
    json call(const std::string& command, json args) {
        const long long id = next_id++;
        router->invoke({"main", PageOrigin::embedded}, id, command, args);
        return port->wait_result(id);
    }

    long long check_rid() {
        // EXPECT rather than ASSERT, since ASSERT returns without a value and compiles only in
        // functions that return void.
        const auto result = call("plugin:updater|check", json::object());
        EXPECT_EQ(result["ok"], true) << result.dump();
        return result["value"]["rid"].get<long long>();
    }

    // Runs a new check each time, so the handle belongs to the manifest offered last. The check is
    // evaluated as an argument and is thus finished before the download command is sent.
    json download_and_install() {
        return call("plugin:updater|download_and_install",
                    {{"onEvent", {{"__channel", channel_id}}}, {"rid", check_rid()}});
    }

    // Pointers, because these objects can be built only once the suite starts, not during static
    // initialization.
    static inline TempFolder* files = nullptr;
    static inline MinisignCli* key = nullptr;
    static inline UpdateServer* server = nullptr;
    TempFolder temp;
    std::shared_ptr<RecordingPort> port = std::make_shared<RecordingPort>();
    // Counts on across calls to start: the port keeps the results of earlier routers, so an id
    // used twice in one test could match an old answer.
    long long next_id = 1;
    std::unique_ptr<CommandRouter> router;
};

TEST_F(UpdaterCommandsTest, CheckResultForThePage) {
    // This signature was not made by the suite's key, and the check still has to succeed:
    // signatures are verified with the download, not with the manifest.
    offer("/files/setup.exe", "c2ln");
    const auto result = call("plugin:updater|check", json::object());
    ASSERT_EQ(result["ok"], true) << result.dump();
    const auto& value = result["value"];
    EXPECT_TRUE(value["rid"].is_number_integer());
    EXPECT_EQ(value["currentVersion"], "0.1.7");
    // The leading v of the manifest's v0.1.8 is dropped here, while rawJson below keeps the text
    // as it was sent.
    EXPECT_EQ(value["version"], "0.1.8");
    EXPECT_EQ(value["date"], "2024-05-01T12:00:00Z");
    // The offered manifest holds just version, date and platforms, so the field must be absent,
    // not present as null.
    EXPECT_FALSE(value.contains("body"));
    EXPECT_EQ(value["rawJson"]["version"], "v0.1.8");
    EXPECT_EQ(value["installable"], false);  // this build cannot start an installer
}

TEST_F(UpdaterCommandsTest, SignedDownloadsVerifyThenInstallIsRefusedOnThisBuild) {
    for (const bool legacy : {false, true}) {
        offer("/files/setup.exe", key->sign(files->path() / "setup.exe", legacy));
        // Each pass has its own channel because the port keeps the messages of both; on a shared
        // one, the second pass would also see the first pass's Started and Progress events.
        const long long channel = legacy ? 7 : 8;
        const auto result = call("plugin:updater|download_and_install",
                                 {{"onEvent", {{"__channel", channel}}}, {"rid", check_rid()}});
        EXPECT_EQ(result["error"],
                  "Installing updates is not supported for this build: only the Windows build can "
                  "start the installer");
        // The refusal must come before the installer is written to disk, even though the download
        // was verified.
        EXPECT_TRUE(temp.empty());

        const auto messages = port->channel(channel);
        // Started, at least one Progress and Finished. It has to be an ASSERT, since front and
        // back below need a list that is not empty.
        ASSERT_GE(messages.size(), 3u);
        EXPECT_EQ(messages.front(), json({{"event", "Started"},
                                          {"data", {{"contentLength", installer_bytes.size()}}}}));
        EXPECT_EQ(messages.back(), json({{"event", "Finished"}}));
        std::size_t received = 0;
        // Skips the first and last message. How the download is split into chunks is not fixed, so
        // only the sum is compared, which must reach 100002.
        for (std::size_t i = 1; i + 1 < messages.size(); ++i) {
            ASSERT_EQ(messages[i]["event"], "Progress");
            received += messages[i]["data"]["chunkLength"].get<std::size_t>();
        }
        EXPECT_EQ(received, installer_bytes.size());
    }
}

TEST_F(UpdaterCommandsTest, ChunkedDownloadStartsWithoutLength) {
    // A chunked response has no Content-Length, so the page must get a null length instead of a
    // zero or a guess. The result of the install is not looked at here.
    offer("/files/setup.exe", key->sign(files->path() / "setup.exe", false),
          {{"file", "setup.exe"}, {"chunked", true}});
    download_and_install();
    const auto messages = port->channel(channel_id);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(),
              json({{"event", "Started"}, {"data", {{"contentLength", nullptr}}}}));
    EXPECT_EQ(messages.back(), json({{"event", "Finished"}}));
}

TEST_F(UpdaterCommandsTest, BadDownloadsStopBeforeAnythingIsWritten) {
    // Valid for setup.exe, so that the cases using it fail for their download alone.
    const auto good_signature = key->sign(files->path() / "setup.exe", false);
    TempFolder other_folder;
    // A second key: its signature over setup.exe is well formed, but the updater's settings name
    // the suite's key.
    const MinisignCli stranger(other_folder.path());
    // changed.exe and truncated.exe arrive whole and must fail on the signature, while /cut.exe
    // breaks off at 70000 bytes and must fail as a transfer. /big.exe is one byte over the limit,
    // once plain and once chunked; without an announced length, the excess shows only by counting
    // the bytes received.
    struct Case {
        std::string path;
        std::string signature;
        json route;
        std::string error;
    } cases[] = {
        {"/files/changed.exe", good_signature, nullptr, "Signature verification failed"},
        {"/files/truncated.exe", good_signature, nullptr, "Signature verification failed"},
        {"/files/setup.exe", stranger.sign(files->path() / "setup.exe", false), nullptr,
         "Signature key id "},
        {"/cut.exe",
         good_signature,
         {{"file", "setup.exe"}, {"truncate", 70000}},
         "error sending request for url ("},
        {"/files/missing.exe", good_signature, nullptr, "Download request failed with status: 404"},
        {"/files/setup.exe", "%%%", nullptr, "The signature could not be decoded"},
        {"/big.exe",
         good_signature,
         {{"body", std::string(200001, 'x')}},
         "The update download is larger than the limit of 200000 bytes"},
        {"/big.exe",
         good_signature,
         {{"body", std::string(200001, 'x')}, {"chunked", true}},
         "The update download is larger than the limit of 200000 bytes"},
    };
    for (const auto& c : cases) {
        offer(c.path, c.signature, c.route);
        const auto result = download_and_install();
        EXPECT_EQ(result["ok"], false);
        // Compares only the start, because the rest can vary between runs, such as the server's
        // port in a URL.
        EXPECT_TRUE(result["error"].get<std::string>().starts_with(c.error))
            << c.path << ": " << result["error"];
        EXPECT_TRUE(temp.empty());
    }
}

TEST_F(UpdaterCommandsTest, SeparateDownloadAndInstallUseResourceIds) {
    offer("/files/setup.exe", key->sign(files->path() / "setup.exe", false));
    const auto update_rid = check_rid();
    const auto downloaded = call("plugin:updater|download",
                                 {{"onEvent", {{"__channel", channel_id}}}, {"rid", update_rid}});
    ASSERT_EQ(downloaded["ok"], true) << downloaded.dump();
    // The value is the handle itself, whereas check returns an object with the handle in its rid
    // field.
    const auto bytes_rid = downloaded["value"].get<long long>();
    const auto installed =
        call("plugin:updater|install", {{"updateRid", update_rid}, {"bytesRid", bytes_rid}});
    EXPECT_TRUE(installed["error"].get<std::string>().starts_with("Installing updates is not"));

    // Closing the handle must make its id unusable: the download that follows has to be refused by
    // id, although the server still offers the same update.
    EXPECT_EQ(call("plugin:resources|close", {{"rid", update_rid}})["ok"], true);
    const auto stale = call("plugin:updater|download",
                            {{"onEvent", {{"__channel", channel_id}}}, {"rid", update_rid}});
    EXPECT_EQ(stale["error"], "resource id " + std::to_string(update_rid) + " is invalid");
    // A bytes handle is not an update handle.
    const auto swapped =
        call("plugin:updater|install", {{"updateRid", bytes_rid}, {"bytesRid", bytes_rid}});
    EXPECT_EQ(swapped["error"], "resource id " + std::to_string(bytes_rid) + " is invalid");
}

// Nothing is offered and no handle exists, so these errors must come from checking the arguments,
// before an id is looked up or a request is sent. In the third case rid 1 is just as unknown, yet
// the answer is about onEvent.
TEST_F(UpdaterCommandsTest, ArgumentErrors) {
    struct Case {
        std::string command;
        json args;
        std::string error;
    } cases[] = {
        {"plugin:updater|download_and_install",
         {{"rid", 1}},
         "command plugin:updater|download_and_install missing required key onEvent"},
        {"plugin:updater|download",
         {{"onEvent", {{"__channel", 1}}}},
         "command plugin:updater|download missing required key rid"},
        {"plugin:updater|download",
         {{"onEvent", 5}, {"rid", 1}},
         "invalid args `onEvent` for command `plugin:updater|download`: invalid type: integer "
         "`5`, expected a channel"},
        {"plugin:updater|install",
         {{"updateRid", "1"}, {"bytesRid", 2}},
         "invalid args `updateRid` for command `plugin:updater|install`: invalid type: string "
         "\"1\", expected u32"},
        {"plugin:updater|check",
         {{"timeout", "soon"}},
         "invalid args `timeout` for command `plugin:updater|check`: invalid type: string "
         "\"soon\", expected u64"},
    };
    for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args)["error"], c.error);
}

// A signature is bound to the version it was made for: replaying a signed 0.1.8 under a manifest
// that claims a higher version must not install it.
TEST_F(UpdaterCommandsTest, SignatureMustNameTheOfferedVersion) {
    // The signed bytes are the same in all three cases; only the versions differ. 0.1.8-rc.1
    // against 0.1.8 shows that the pre-release part counts too, and the last case that a signature
    // naming no version is refused, not taken as a match.
    struct Case {
        std::string offered;
        std::string signature;
        std::string error;
    } cases[] = {
        {"9.9.9", key->sign(files->path() / "setup.exe", false, "0.1.8"),
         "The update is signed for version 0.1.8, not for the offered version 9.9.9; refusing to "
         "install it"},
        {"0.1.8-rc.1", key->sign(files->path() / "setup.exe", true, "0.1.8"),
         "The update is signed for version 0.1.8, not for the offered version 0.1.8-rc.1; "
         "refusing to install it"},
        {"0.1.8", key->sign_without_version(files->path() / "setup.exe"),
         "The update's signature does not name its version (no `version:` field in its trusted "
         "comment); refusing to install it as version 0.1.8"},
    };
    for (const auto& c : cases) {
        offer("/files/setup.exe", c.signature, {}, c.offered);
        const auto result = download_and_install();
        EXPECT_EQ(result["error"], c.error) << c.offered;
        EXPECT_TRUE(temp.empty());
        // The download ran to its end: the refusal comes from the check after it.
        EXPECT_EQ(port->channel(channel_id).back(), json({{"event", "Finished"}}));
    }
    // The same bytes signed for the offered version go on to the installer step.
    offer("/files/setup.exe", key->sign(files->path() / "setup.exe", false, "9.9.9"), {}, "9.9.9");
    EXPECT_TRUE(download_and_install()["error"].get<std::string>().starts_with(
        "Installing updates is not supported for this build"));
}

TEST_F(UpdaterCommandsTest, PageCannotSetProxyHeadersOrDowngrades) {
    offer("/files/setup.exe", key->sign(files->path() / "setup.exe", false));
    const std::string refused =
        "the page cannot set this; the program uses its own update settings";
    struct Case {
        std::string key;
        json value;
    } cases[] = {
        {"proxy", "http://127.0.0.1:1"},
        {"headers", {{"X-Channel", "beta"}}},
        {"allowDowngrades", true},
    };
    // One forbidden key per call, so that each is refused on its own account.
    for (const auto& c : cases) {
        const auto result = call("plugin:updater|check", {{c.key, c.value}});
        EXPECT_EQ(result["error"],
                  "invalid args `" + c.key + "` for command `plugin:updater|check`: " + refused);
    }
    // The refusals must come before the updater contacts the server. The control call made by
    // offer does not show up in this log.
    EXPECT_TRUE(server->requests().empty());

    const auto rid = check_rid();
    // A valid handle and channel are passed along, so that the extra field is the only thing left
    // to refuse.
    for (const char* field : {"proxy", "headers"}) {
        const json value = std::string(field) == "proxy" ? json("http://127.0.0.1:1")
                                                         : json({{"X-Channel", "beta"}});
        const auto result =
            call("plugin:updater|download_and_install",
                 {{"onEvent", {{"__channel", channel_id}}}, {"rid", rid}, {field, value}});
        EXPECT_EQ(result["error"],
                  std::string("invalid args `") + field +
                      "` for command `plugin:updater|download_and_install`: " + refused);
    }
    EXPECT_EQ(server->requests().size(), 1u);  // the check alone
    EXPECT_TRUE(temp.empty());
}

TEST_F(UpdaterCommandsTest, ConfiguredHeadersAreSentAndLineBreaksInThemRefused) {
    offer("/files/setup.exe", key->sign(files->path() / "setup.exe", false));
    auto with_header = settings();
    with_header.headers = {{"X-Channel", "beta"}};
    // Settings are handed over when the commands are registered, so a changed copy takes effect
    // only through a new start.
    start(with_header);
    check_rid();
    // Node lower-cases the names of incoming headers, hence x-channel.
    EXPECT_EQ(server->requests().at(0)["headers"]["x-channel"], "beta");

    // Clears the request logged by the check above, so that the last line can demand an empty log.
    // The offer is then made anew.
    server->reset();
    offer("/files/setup.exe", key->sign(files->path() / "setup.exe", false));
    // A full line break, a lone line feed and a lone carriage return at the very end must each be
    // refused.
    for (const char* value : {"beta\r\nX-Injected: 1", "beta\nX-Injected: 1", "beta\r"}) {
        with_header.headers = {{"X-Channel", value}};
        start(with_header);
        EXPECT_EQ(call("plugin:updater|check", json::object())["error"],
                  "Refusing to send the update request: the update request header `X-Channel` has "
                  "a line break or NUL in its value");
    }
    EXPECT_TRUE(server->requests().empty());
}

}  // namespace
}  // namespace brakmoor
