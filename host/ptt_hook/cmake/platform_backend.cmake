# Picks the keyboard watch for the target system: a low-level hook on Windows, XInput2 raw events
# where X11 with XInput is found, otherwise a watch that refuses to arm.
set(BRAKMOOR_PTT_BACKEND "unsupported")
if(BRAKMOOR_WINDOWS)
  set(BRAKMOOR_PTT_BACKEND "windows")
  target_sources(brakmoor_ptt PRIVATE src/platform_windows.cpp)
else()
  find_package(X11 COMPONENTS Xi)
  if(X11_FOUND AND X11_Xi_FOUND)
    set(BRAKMOOR_PTT_BACKEND "x11")
    target_sources(brakmoor_ptt PRIVATE src/platform_x11.cpp src/x11_connection_loss.cpp
      src/x11_held_inputs.cpp src/x11_key_map.cpp)
    target_link_libraries(brakmoor_ptt PRIVATE X11::X11 X11::Xi)
  else()
    target_sources(brakmoor_ptt PRIVATE src/platform_unsupported.cpp)
  endif()
endif()
message(STATUS "Push-to-talk keyboard watch: ${BRAKMOOR_PTT_BACKEND}")
