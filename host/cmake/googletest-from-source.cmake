# GoogleTest for builds where no packaged one fits (the mingw cross-build): compiled from the sources
# that Debian's libgtest-dev ships. Provides GTest::gtest and GTest::gtest_main; safe to include twice.
if(NOT TARGET GTest::gtest)
  set(BRAKMOOR_GOOGLETEST_SOURCE_DIR "/usr/src/googletest/googletest" CACHE PATH
      "GoogleTest sources, used when building tests for another system")
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory("${BRAKMOOR_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  # Third-party code: our warning policy is not theirs to meet.
  target_compile_options(gtest PRIVATE -w)
  target_compile_options(gtest_main PRIVATE -w)
  if(NOT TARGET GTest::gtest)  # older GoogleTest releases do not define the namespaced names
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()
