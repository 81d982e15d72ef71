# The program icon, rendered at build time from host/shell/icons/brakmoor-voice.svg by
# scripts/render-icons.sh (rsvg-convert, icotool) into ${BRAKMOOR_ICON_DIR}: brakmoor-voice-<N>.png
# for N in BRAKMOOR_ICON_SIZES and brakmoor-voice.ico. Target brakmoor_icons makes them.
# Where those tools are missing (the Windows CI machine), BRAKMOOR_PRERENDERED_ICONS names a folder
# holding the same files, rendered elsewhere by the same script.
include_guard(GLOBAL)

set(BRAKMOOR_PRERENDERED_ICONS "" CACHE PATH "Icons rendered by scripts/render-icons.sh elsewhere")
set(BRAKMOOR_ICON_SIZES 16 24 32 48 64 128 256)
set(BRAKMOOR_ICON_DIR "${CMAKE_BINARY_DIR}/icons")
set(brakmoor_icon_svg "${CMAKE_CURRENT_LIST_DIR}/../shell/icons/brakmoor-voice.svg")
set(brakmoor_icon_script "${CMAKE_CURRENT_LIST_DIR}/../../scripts/render-icons.sh")

set(BRAKMOOR_ICON_PNGS "")
foreach(size IN LISTS BRAKMOOR_ICON_SIZES)
  list(APPEND BRAKMOOR_ICON_PNGS "${BRAKMOOR_ICON_DIR}/brakmoor-voice-${size}.png")
endforeach()
set(BRAKMOOR_ICON_ICO "${BRAKMOOR_ICON_DIR}/brakmoor-voice.ico")

if(BRAKMOOR_PRERENDERED_ICONS)
  add_custom_command(
    OUTPUT ${BRAKMOOR_ICON_PNGS} "${BRAKMOOR_ICON_ICO}"
    COMMAND "${CMAKE_COMMAND}" -E copy_directory "${BRAKMOOR_PRERENDERED_ICONS}" "${BRAKMOOR_ICON_DIR}"
    COMMENT "Copying the pre-rendered program icons")
else()
  find_program(BRAKMOOR_RSVG_CONVERT rsvg-convert REQUIRED)
  find_program(BRAKMOOR_ICOTOOL icotool REQUIRED)
  add_custom_command(
    OUTPUT ${BRAKMOOR_ICON_PNGS} "${BRAKMOOR_ICON_ICO}"
    COMMAND bash "${brakmoor_icon_script}" "${brakmoor_icon_svg}" "${BRAKMOOR_ICON_DIR}"
    DEPENDS "${brakmoor_icon_svg}" "${brakmoor_icon_script}"
    COMMENT "Rendering the program icon")
endif()
add_custom_target(brakmoor_icons ALL DEPENDS ${BRAKMOOR_ICON_PNGS} "${BRAKMOOR_ICON_ICO}")
