/*
 * Turns the JSON arguments of set_tray_state into a `TrayState`, and a `TrayState` into tooltip
 * text. Reading checks the state name first, then the two flags, and returns the first error it
 * meets as the variant's second alternative. No partly filled state gets out.
 */
#include "tray_state.h"

#include <array>
#include <utility>

#include "brakmoor/command_args.h"

namespace brakmoor {
namespace {

// A name added here must also go into the list of expected names in the error text of
// `read_tray_state`.
constexpr std::array<std::pair<std::string_view, VoicePresence>, 3> presences{{
    {"disconnected", VoicePresence::disconnected},
    {"connected", VoicePresence::connected},
    {"talking", VoicePresence::talking},
}};

std::string invalid(std::string_view key, const std::string& reason) {
    return "invalid args `" + std::string(key) + "` for command `" +
           std::string(set_tray_state_command) + "`: " + reason;
}

// An absent or null flag is false; anything but a boolean is refused.
std::variant<bool, std::string> optional_flag(const nlohmann::json& args, const char* key) {
    // `contains` comes first because `at` throws for a missing key; it is also false for a JSON
    // array, which then counts as having no flags.
    if (!args.contains(key) || args.at(key).is_null()) return false;
    const auto& value = args.at(key);
    if (!value.is_boolean()) return invalid(key, json_type_error(value, "a boolean"));
    return value.get<bool>();
}

}  // namespace

std::variant<TrayState, std::string> read_tray_state(const nlohmann::json& args) {
    auto state = required_string(args, set_tray_state_command, "state");
    if (state.index() == arg_error) return std::get<arg_error>(state);
    const std::string& name = std::get<arg_value>(state);
    TrayState result;
    bool known = false;
    for (const auto& [text, presence] : presences) {
        // The match is exact, so "Connected" is refused as an unknown variant.
        if (text == name) {
            result.presence = presence;
            known = true;
        }
    }
    if (!known)
        return invalid("state", "unknown variant `" + name +
                                    "`, expected one of `disconnected`, `connected`, `talking`");
    auto muted = optional_flag(args, "muted");
    if (muted.index() == 1) return std::get<1>(muted);
    auto close_to_tray = optional_flag(args, "closeToTray");
    if (close_to_tray.index() == 1) return std::get<1>(close_to_tray);
    result.muted = std::get<0>(muted);
    result.close_to_tray = std::get<0>(close_to_tray);
    return result;
}

// Muted while talking gives "Brakmoor – am Sprechen · Mikrofon stumm"; `close_to_tray` does not
// show in the text.
std::string tray_tooltip(const TrayState& state) {
    std::string text = "Brakmoor – ";
    switch (state.presence) {
        case VoicePresence::disconnected:
            text += "nicht verbunden";
            break;
        case VoicePresence::connected:
            text += "verbunden";
            break;
        case VoicePresence::talking:
            text += "am Sprechen";
            break;
    }
    if (state.muted) text += " · Mikrofon stumm";
    return text;
}

}  // namespace brakmoor
