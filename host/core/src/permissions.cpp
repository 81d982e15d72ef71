#include "brakmoor/permissions.h"

#include "brakmoor/command_table.h"
#include "brakmoor/identity.h"

namespace brakmoor {

// The one grant: the window "main" showing the embedded files gets every command of the table (the
// table holds what the client uses, no more); there are no deny entries.
std::optional<std::string> check_command_access(std::string_view window_label, PageOrigin origin,
                                                std::string_view command) {
    if (find_command(command) == nullptr) return "command " + std::string(command) + " not found";
    const bool granted = window_label == main_window::label && origin == PageOrigin::embedded;
    if (granted) return std::nullopt;
    return std::string(command) + " not allowed on window \"" + std::string(window_label) +
           "\" for this page";
}

}  // namespace brakmoor
