#pragma once

namespace brakmoor {

// Starts the desktop program and returns its exit code once the window has closed.
int run();

}  // namespace brakmoor
