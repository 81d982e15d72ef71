#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace brakmoor {

enum class PageOrigin { embedded, remote };

// Decides whether the page in window `window_label`, loaded from `origin`, may invoke `command`.
// nullopt allows it; otherwise the refusal, naming the command.
std::optional<std::string> check_command_access(std::string_view window_label, PageOrigin origin,
                                                std::string_view command);

}  // namespace brakmoor
