/*
 * Runs the registered host commands through a real router and event hub, with recording fakes for
 * the page port, the shell and the key watch. Most tests send a command through `call`, read the
 * one message that settles it, and then look at what the fakes recorded. Router and hub share one
 * port, so replies and event callbacks land in the same list, and a test that counts callbacks has
 * to clear it first. The last test feeds raw message text to the router instead.
 */
#include <gtest/gtest.h>

#include "brakmoor/command_args.h"
#include "brakmoor/host_commands.h"

namespace brakmoor {
namespace {

using nlohmann::json;

struct RecordingPort : PagePort {
    std::vector<json> messages;
    void post(json message) override { messages.push_back(std::move(message)); }
};

struct RecordingShell : ShellServices {
    std::vector<std::string> opened;
    // When false, open_in_browser reports failure but still records the address.
    bool opener_starts = true;
    // Starts at -1 so that an exit with code 0 can be told from no exit at all.
    int exit_code = -1;
    bool restarted = false;
    bool open_in_browser(const std::string& url) override {
        opened.push_back(url);
        return opener_starts;
    }
    void restart_process() override { restarted = true; }
    void exit_process(int code) override { exit_code = code; }
};

// The key watch as handed to the commands: records what it was asked per key, refuses on demand.
struct RecordingPtt : PushToTalk {
    std::vector<std::string> armed;  // the push-to-talk key's shortcuts
    std::vector<std::string> whisper_armed;
    int disarmed = 0;  // the push-to-talk key's
    int whisper_disarmed = 0;
    int all_disarmed = 0;
    // Once set, every later arm returns it until a test changes it. The shortcut is recorded
    // before that, so refused shortcuts appear in the lists too.
    std::optional<std::string> refusal;
    std::optional<std::string> arm(WatchedKey key, const std::string& shortcut) override {
        (key == WatchedKey::whisper ? whisper_armed : armed).push_back(shortcut);
        return refusal;
    }
    // The conditional yields the counter itself, not a copy, so the increment changes the field.
    void disarm(WatchedKey key) noexcept override {
        ++(key == WatchedKey::whisper ? whisper_disarmed : disarmed);
    }
    void disarm_all() noexcept override { ++all_disarmed; }
};

class HostCommandsTest : public testing::Test {
  protected:
    // The handlers refer to the fixture's own members, and gtest builds a new fixture for each
    // test, so nothing recorded carries over.
    void SetUp() override { register_host_commands(router, events, shell, ptt); }

    // Invokes from the main window's embedded page and returns the settled result message.
    json call(const std::string& command, json args, PageOrigin origin = PageOrigin::embedded) {
        // Drops earlier messages, so that the count below covers this call alone.
        port->messages.clear();
        // 7 is the request id, which comes back as `id` in the result message.
        router.invoke({"main", origin}, 7, command, args);
        // Uses EXPECT because ASSERT needs a function returning void. The line below therefore has
        // to handle an empty list itself.
        EXPECT_EQ(port->messages.size(), 1u);
        return port->messages.empty() ? json() : port->messages.back();
    }

    // Declared before the hub and the router because both are initialized from it, and members are
    // built in the order of their declaration.
    std::shared_ptr<RecordingPort> port = std::make_shared<RecordingPort>();
    EventHub events{port};
    CommandRouter router{port};
    RecordingShell shell;
    RecordingPtt ptt;
};

// Both keys' set commands check their arguments alike, each naming itself.
TEST_F(HostCommandsTest, SetPttAndWhisperArgumentErrors) {
    // `{}` stands for the command name and occurs once in each text. Null arguments are expected
    // to give the same error as an empty object.
    struct Case {
        json args;
        std::string error;
    } cases[] = {
        {json::object(), "command {} missing required key shortcut"},
        {json(), "command {} missing required key shortcut"},
        {{{"shortcut", 5}},
         "invalid args `shortcut` for command `{}`: invalid type: integer `5`, expected a string"},
        {{{"shortcut", true}},
         "invalid args `shortcut` for command `{}`: invalid type: boolean `true`, expected a "
         "string"},
        {{{"shortcut", json::array()}},
         "invalid args `shortcut` for command `{}`: invalid type: sequence, expected a string"},
    };
    for (const std::string command : {"set_ptt_passthrough", "set_whisper_passthrough"}) {
        for (const auto& c : cases) {
            auto result = call(command, c.args);
            std::string error = c.error;
            error.replace(error.find("{}"), 2, command);
            EXPECT_EQ(result["ok"], false);
            EXPECT_EQ(result["error"], error) << command << " " << c.args.dump();
        }
    }
    // No faulty call may reach the watch, since the arguments are checked before arm.
    EXPECT_TRUE(ptt.armed.empty());
    EXPECT_TRUE(ptt.whisper_armed.empty());
}

// The first call arms the key. For the second the fake refuses, and its text must reach the page
// word for word, whatever shortcut was sent. Both shortcuts are listed, because the fake records
// before it refuses.
TEST_F(HostCommandsTest, SetPttArmsTheHandedInWatchAndPassesItsRefusal) {
    EXPECT_EQ(call("set_ptt_passthrough", {{"shortcut", "Control+R"}})["ok"], true);
    ptt.refusal = "unsupported PTT key: Hyper+Q";
    auto result = call("set_ptt_passthrough", {{"shortcut", "R"}});
    EXPECT_EQ(result["ok"], false);
    EXPECT_EQ(result["error"], "unsupported PTT key: Hyper+Q");
    EXPECT_EQ(ptt.armed, (std::vector<std::string>{"Control+R", "R"}));
    EXPECT_TRUE(ptt.whisper_armed.empty());
}

// Sends one accepted set, one refused set and one clear to the whisper key, then checks that the
// push-to-talk lists and counters have not moved. This would catch a handler bound to the wrong
// key.
TEST_F(HostCommandsTest, WhisperCommandsReachOnlyTheWhisperKey) {
    EXPECT_EQ(call("set_whisper_passthrough", {{"shortcut", "Mouse4"}})["ok"], true);
    ptt.refusal = "whisper key is already the push-to-talk key: F";
    auto result = call("set_whisper_passthrough", {{"shortcut", "F"}});
    EXPECT_EQ(result["ok"], false);
    EXPECT_EQ(result["error"], "whisper key is already the push-to-talk key: F");
    EXPECT_EQ(call("clear_whisper_passthrough", {{"unexpected", 1}})["ok"], true);
    EXPECT_EQ(ptt.whisper_armed, (std::vector<std::string>{"Mouse4", "F"}));
    EXPECT_EQ(ptt.whisper_disarmed, 1);
    EXPECT_TRUE(ptt.armed.empty());
    EXPECT_EQ(ptt.disarmed, 0);
    EXPECT_EQ(ptt.all_disarmed, 0);
}

TEST_F(HostCommandsTest, ClearPttIgnoresItsArguments) {
    // An empty object, unexpected keys and null must all be accepted.
    for (const json& args : {json::object(), json({{"unexpected", 1}, {"x", "y"}}), json()}) {
        auto result = call("clear_ptt_passthrough", args);
        // Compares the whole message, which also fixes its shape: a clear resolves with an
        // explicit null value.
        EXPECT_EQ(result, json({{"kind", "result"}, {"id", 7}, {"ok", true}, {"value", nullptr}}));
    }
    // One disarm for each of the three calls in the loop.
    EXPECT_EQ(ptt.disarmed, 3);
    EXPECT_EQ(ptt.whisper_disarmed, 0);
}

TEST_F(HostCommandsTest, VersionAndOpener) {
    EXPECT_EQ(call("plugin:app|version", json::object())["value"], "0.1.7");
    // The upper-case scheme shows that case does not matter, and the last two need no host.
    for (const char* url : {"https://brakmoor.example/link?code=AB", "http://127.0.0.1:8080/link",
                            "HTTPS://x", "mailto:a@b.c", "tel:123"}) {
        EXPECT_EQ(call("plugin:opener|open_url", {{"url", url}})["ok"], true) << url;
    }
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x"}) {
        auto result = call("plugin:opener|open_url", {{"url", url}});
        // A scheme outside the permitted ones gets the bare refusal with no reason behind the
        // address, so the text can be compared exactly.
        EXPECT_EQ(result["error"], std::string("Not allowed to open url ") + url);
    }
    // Refusals of the address checks reach the page too; none of them reaches the opener.
    for (const std::string& url :
         {std::string("http://--help"), std::string("https://u:p@x.example/"),
          "https://x.example/" + std::string(std::size_t{2} * 1024 * 1024, 'a')}) {
        // The first host fails for its leading hyphen, the second address carries user info, and
        // the third, with over two million characters, fails the length limit. Each has its own
        // reason, so only the common beginning is compared.
        auto result = call("plugin:opener|open_url", {{"url", url}});
        EXPECT_EQ(result["ok"], false);
        EXPECT_TRUE(result["error"].get<std::string>().starts_with("Not allowed to open url"));
    }
    // Five addresses were accepted above; the six refused ones must not have reached the shell.
    EXPECT_EQ(shell.opened.size(), 5u);
}

// The address itself is acceptable, so the failure comes from the shell, and its text begins
// differently from a refusal.
TEST_F(HostCommandsTest, OpenerThatCannotStartIsAFailure) {
    shell.opener_starts = false;
    auto result = call("plugin:opener|open_url", {{"url", "https://brakmoor.example/"}});
    EXPECT_EQ(result["ok"], false);
    EXPECT_EQ(result["error"],
              "Failed to open url https://brakmoor.example/: the default browser could not be "
              "started");
}

// Follows one listener from listen to unlisten. Its target is of kind `Any`, which gives an empty
// label, so it hears every emission of its event.
TEST_F(HostCommandsTest, EventsReachListenersUntilTheyUnlisten) {
    const auto id =
        call("plugin:event|listen",
             {{"event", "ptt-state"}, {"target", {{"kind", "Any"}}}, {"handler", 42}})["value"];
    // Removes the reply to listen, so that only callbacks are counted. The events are then emitted
    // on the hub directly, as host code would do.
    port->messages.clear();
    events.emit("ptt-state", {{"state", "Pressed"}});
    events.emit("other", 1);
    ASSERT_EQ(port->messages.size(), 1u);
    // The outer id is the handler the page passed in, and the inner one is the listener id the hub
    // gave out.
    EXPECT_EQ(port->messages[0],
              json({{"kind", "callback"},
                    {"id", 42},
                    {"payload",
                     {{"event", "ptt-state"}, {"id", id}, {"payload", {{"state", "Pressed"}}}}}}));
    call("plugin:event|unlisten", {{"event", "ptt-state"}, {"eventId", id}});
    // The reply to unlisten is still in the list and would hide whether a callback arrived.
    port->messages.clear();
    events.emit("ptt-state", {{"state", "Released"}});
    EXPECT_TRUE(port->messages.empty());
}

TEST_F(HostCommandsTest, RemotePageAndUnknownCommandsAreRefused) {
    // The command exists and works from the embedded page, so the refusal here is due to the
    // page's origin alone.
    auto remote = call("plugin:app|version", json::object(), PageOrigin::remote);
    EXPECT_EQ(remote["ok"], false);
    EXPECT_NE(remote["error"].get<std::string>().find("plugin:app|version"), std::string::npos);
    // The access check looks the name up before it looks at the window, so an unknown command is
    // reported as not found even to the page that holds the grant.
    EXPECT_EQ(call("plugin:shell|execute", json::object())["error"],
              "command plugin:shell|execute not found");
}

// The fake only records the code, so the call returns and its reply can be counted as well.
TEST_F(HostCommandsTest, ProcessExitPassesTheCode) {
    call("plugin:process|exit", {{"code", 3}});
    EXPECT_EQ(shell.exit_code, 3);
}

// A message without an id leaves nothing to address a reply to, so it is dropped silently, whether
// or not it is valid JSON. With an id but no command the page is waiting for an answer, so it gets
// a failed result.
TEST_F(HostCommandsTest, MalformedMessagesAreDroppedOrRefused) {
    port->messages.clear();
    router.handle_message({"main", PageOrigin::embedded}, "not json");
    router.handle_message({"main", PageOrigin::embedded}, R"({"cmd":"x"})");
    EXPECT_TRUE(port->messages.empty());
    router.handle_message({"main", PageOrigin::embedded}, R"({"id":1})");
    ASSERT_EQ(port->messages.size(), 1u);
    EXPECT_EQ(port->messages[0]["ok"], false);
}

}  // namespace
}  // namespace brakmoor
