/*
 * Covers both directions of the tray state: reading the page's arguments and writing the tooltip.
 * The error texts are compared in full, so rewording a message in the reader or in the shared
 * argument helpers fails here.
 */
#include "tray_state.h"

#include <gtest/gtest.h>

namespace brakmoor {
namespace {

using nlohmann::json;

TEST(TrayState, ReadsEveryPresenceWithItsFlags) {
    struct Case {
        json args;
        TrayState expected;
    };
    // The first case leaves both flags out and the third passes null for `muted`; both must read
    // as false. A braced list of pairs that start with a string becomes a JSON object.
    const Case cases[] = {
        {{{"state", "disconnected"}}, {VoicePresence::disconnected, false, false}},
        {{{"state", "connected"}, {"muted", true}}, {VoicePresence::connected, true, false}},
        {{{"state", "talking"}, {"muted", nullptr}, {"closeToTray", true}},
         {VoicePresence::talking, false, true}},
    };
    for (const auto& c : cases) {
        auto read = read_tray_state(c.args);
        // The streamed `std::get<1>` is evaluated only when the assertion fails, when the variant
        // does hold the error; on success it would throw.
        ASSERT_EQ(read.index(), 0u) << c.args.dump() << ": " << std::get<1>(read);
        EXPECT_EQ(std::get<0>(read), c.expected) << c.args.dump();
    }
}

TEST(TrayState, RefusesWhatIsNotAState) {
    struct Case {
        json args;
        const char* error;
    };
    // An array has no keys, so it gives the same error as an empty object. The flag cases carry a
    // valid state, since the reader would otherwise stop at that error first. The number 1 is not
    // accepted as true.
    const Case cases[] = {
        {json::object(), "command set_tray_state missing required key state"},
        {json::array(), "command set_tray_state missing required key state"},
        {{{"state", 2}},
         "invalid args `state` for command `set_tray_state`: invalid type: integer `2`, expected "
         "a string"},
        {{{"state", "away"}},
         "invalid args `state` for command `set_tray_state`: unknown variant `away`, expected one "
         "of `disconnected`, `connected`, `talking`"},
        {{{"state", "connected"}, {"muted", "yes"}},
         "invalid args `muted` for command `set_tray_state`: invalid type: string \"yes\", "
         "expected a boolean"},
        {{{"state", "connected"}, {"closeToTray", 1}},
         "invalid args `closeToTray` for command `set_tray_state`: invalid type: integer `1`, "
         "expected a boolean"},
    };
    for (const auto& c : cases) {
        auto read = read_tray_state(c.args);
        ASSERT_EQ(read.index(), 1u) << c.args.dump();
        EXPECT_EQ(std::get<1>(read), c.error);
    }
}

TEST(TrayState, TooltipNamesStateAndMute) {
    EXPECT_EQ(tray_tooltip({VoicePresence::disconnected, false, false}),
              "Brakmoor – nicht verbunden");
    // `close_to_tray` is set here to show that it leaves the text unchanged.
    EXPECT_EQ(tray_tooltip({VoicePresence::connected, false, true}), "Brakmoor – verbunden");
    EXPECT_EQ(tray_tooltip({VoicePresence::talking, false, false}), "Brakmoor – am Sprechen");
    EXPECT_EQ(tray_tooltip({VoicePresence::connected, true, false}),
              "Brakmoor – verbunden · Mikrofon stumm");
}

}  // namespace
}  // namespace brakmoor
