#pragma once
#include <string_view>

// Who the program is: shown to the page, compared by the updater, used for the data directory.
namespace brakmoor::identity {
inline constexpr std::string_view product_name = "Brakmoor";
inline constexpr std::string_view version = "0.1.7";
inline constexpr std::string_view identifier = "com.brakmoor.voice";
inline constexpr std::string_view package_name = "brakmoor-voice";
inline constexpr std::string_view description = "Brakmoor Naehe-Sprachchat";
}  // namespace brakmoor::identity

namespace brakmoor::main_window {
inline constexpr std::string_view label = "main";
inline constexpr std::string_view title = "Brakmoor";
inline constexpr int width = 480;
inline constexpr int height = 720;
inline constexpr int min_width = 400;
inline constexpr int min_height = 560;
}  // namespace brakmoor::main_window
