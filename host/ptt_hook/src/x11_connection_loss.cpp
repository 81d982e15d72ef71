#include "x11_connection_loss.h"

#include <atomic>

namespace brakmoor::ptt {
namespace {

// The connection of this thread that is watched; Xlib calls the handlers on the failing thread.
thread_local Display* watched_display = nullptr;
std::atomic<XIOErrorHandler> previous_handler{nullptr};

int on_io_error(Display* display) {
    // Returning hands over to the display's exit handler: ours for a watched connection.
    if (display == watched_display) return 0;
    const XIOErrorHandler previous = previous_handler.load();
    return previous ? previous(display) : 0;
}

void on_lost(Display*, void* lost) { *static_cast<bool*>(lost) = true; }

}  // namespace

void watch_for_loss(Display* display, bool* lost) {
    // Installed for every connection, chaining whatever was there, in case someone replaced it.
    const XIOErrorHandler previous = XSetIOErrorHandler(on_io_error);
    if (previous != on_io_error) previous_handler.store(previous);
    XSetIOErrorExitHandler(display, on_lost, lost);
    watched_display = display;
}

}  // namespace brakmoor::ptt
