/*
 * Reads the server's key and button state into bitsets indexed by keycode and button number; a
 * pointer query that fails gives an empty set.
 */
#include "x11_held_inputs.h"

#include <X11/extensions/XInput2.h>

#include <array>
#include <memory>

namespace brakmoor::ptt {

std::bitset<256> query_held_keycodes(Display* display) {
    std::array<char, 32> keys{};
    XQueryKeymap(display, keys.data());
    std::bitset<256> held;
    // The server packs eight keycodes into each byte, lowest bit first: keycode 38 is bit 6 of
    // byte 4.
    for (int keycode = 0; keycode < 256; ++keycode)
        held[static_cast<std::size_t>(keycode)] =
            (static_cast<unsigned char>(keys[static_cast<std::size_t>(keycode / 8)]) >>
             (keycode % 8)) &
            1;
    return held;
}

std::bitset<32> query_held_buttons(Display* display) {
    std::bitset<32> held;
    int pointer = 0;
    if (!XIGetClientPointer(display, None, &pointer)) return held;
    Window root = 0, child = 0;
    double root_x = 0, root_y = 0, x = 0, y = 0;
    XIButtonState buttons{};
    XIModifierState modifiers{};
    XIGroupState group{};
    if (!XIQueryPointer(display, pointer, DefaultRootWindow(display), &root, &child, &root_x,
                        &root_y, &x, &y, &buttons, &modifiers, &group))
        return held;
    // Xlib allocates the mask and the caller must free it.
    std::unique_ptr<unsigned char, decltype(&XFree)> mask(buttons.mask, &XFree);
    // Bit 0 stands for no button, and mask_len counts bytes: one byte covers buttons 1 to 7.
    for (int button = 1; button < 32 && button < buttons.mask_len * 8; ++button)
        held[static_cast<std::size_t>(button)] = XIMaskIsSet(buttons.mask, button);
    return held;
}

}  // namespace brakmoor::ptt
