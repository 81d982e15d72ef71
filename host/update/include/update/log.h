#pragma once
#include <iostream>
#include <string_view>

namespace update {

// The host has no log file; its diagnostics go to the standard error stream.
inline void log_line(std::string_view text) { std::cerr << "[updater] " << text << '\n'; }

}  // namespace update
