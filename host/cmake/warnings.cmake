# The one warning policy of the host's own code. brakmoor_warnings(TARGET) sets it on one target;
# brakmoor_warnings_everywhere() runs at the end of the top-level CMakeLists.txt and gives it to
# every target defined under host/, so a new target cannot miss it. Third-party code compiled from
# source (GoogleTest of the cross-build) lives outside host/ and keeps its own.
include_guard(GLOBAL)

function(brakmoor_warnings TARGET)
  if(MSVC)
    set(flags /W4)
  else()
    set(flags -Wall -Wextra -Wshadow -Wconversion -Werror)
  endif()
  # BEFORE: a target's own -Wno-... (set where the target is defined) still has the last word.
  target_compile_options(${TARGET} BEFORE PRIVATE ${flags})
endfunction()

function(brakmoor_warnings_everywhere)
  set(dirs "${CMAKE_CURRENT_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        brakmoor_warnings(${target})
      endif()
    endforeach()
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
      cmake_path(IS_PREFIX CMAKE_CURRENT_SOURCE_DIR "${sub}" NORMALIZE inside)
      if(inside)
        list(APPEND dirs "${sub}")
      endif()
    endforeach()
  endwhile()
endfunction()
