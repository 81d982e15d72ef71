#pragma once
#include "ptt_hook/hook_platform.h"
#include "ptt_hook/shortcut.h"

namespace brakmoor::ptt {

// Exact match: a modifier of the shortcut that is up, or any other modifier that is down, fails.
bool modifiers_match(const PttShortcut& target, const KeyStateReader& keys);

}  // namespace brakmoor::ptt
