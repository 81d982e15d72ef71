#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace brakmoor {

// What the page reports for the tray icon: the voice state, the tray's microphone mute, and whether
// closing the window keeps the program running in the tray.
enum class VoicePresence { disconnected, connected, talking };

struct TrayState {
    VoicePresence presence = VoicePresence::disconnected;
    bool muted = false;
    bool close_to_tray = false;
    bool operator==(const TrayState&) const = default;
};

inline constexpr std::string_view set_tray_state_command = "set_tray_state";

// Reads the arguments of set_tray_state ({"state": "disconnected" | "connected" | "talking",
// "muted"?: bool, "closeToTray"?: bool}), or the argument error the page sees.
std::variant<TrayState, std::string> read_tray_state(const nlohmann::json& args);

// The icon's tooltip, e.g. "Brakmoor – verbunden · Mikrofon stumm".
std::string tray_tooltip(const TrayState& state);

}  // namespace brakmoor
