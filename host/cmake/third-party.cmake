# The third-party libraries of the core and the updater, under one set of target names whatever
# provides them:
#   PkgConfig::SODIUM, PkgConfig::BROTLIDEC, PkgConfig::BROTLIENC, PkgConfig::LIBZIP
# Natively they come from the system through pkg-config. The mingw-w64 cross-build links static
# builds made from Debian's sources by scripts/windows/build-third-party.sh, installed under
# BRAKMOOR_THIRD_PARTY_PREFIX; an MSVC build finds them through vcpkg's CMake packages.
# brakmoor_third_party(PREFIX) defines the one target named PkgConfig::<PREFIX>.
include_guard(GLOBAL)

if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(BRAKMOOR_THIRD_PARTY_PREFIX "" CACHE PATH
      "Static Windows builds of libsodium, brotli, libzip and nlohmann-json (build-third-party.sh)")
  if(NOT IS_DIRECTORY "${BRAKMOOR_THIRD_PARTY_PREFIX}/include")
    message(FATAL_ERROR "BRAKMOOR_THIRD_PARTY_PREFIX must name the folder that "
                        "scripts/windows/build-third-party.sh prints")
  endif()
  # The prefix is a root of its own, so nlohmann_json's CMake package is found there.
  list(APPEND CMAKE_FIND_ROOT_PATH "${BRAKMOOR_THIRD_PARTY_PREFIX}")
  set(brakmoor_third_party_mode prefix)
elseif(MSVC)
  set(brakmoor_third_party_mode vcpkg)
else()
  find_package(PkgConfig REQUIRED)
  set(brakmoor_third_party_mode pkg-config)
endif()

function(brakmoor_static_import NAME LIB)
  add_library(${NAME} STATIC IMPORTED GLOBAL)
  set_target_properties(${NAME} PROPERTIES
    IMPORTED_LOCATION "${BRAKMOOR_THIRD_PARTY_PREFIX}/lib/lib${LIB}.a"
    INTERFACE_INCLUDE_DIRECTORIES "${BRAKMOOR_THIRD_PARTY_PREFIX}/include")
endfunction()

function(brakmoor_third_party_from_prefix PREFIX)
  if(PREFIX STREQUAL "SODIUM")
    brakmoor_static_import(PkgConfig::SODIUM sodium)
    # Without it sodium.h declares its functions as DLL imports.
    set_property(TARGET PkgConfig::SODIUM PROPERTY INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC=1)
  elseif(PREFIX STREQUAL "BROTLIDEC" OR PREFIX STREQUAL "BROTLIENC")
    if(NOT TARGET brakmoor_brotlicommon)
      brakmoor_static_import(brakmoor_brotlicommon brotlicommon)
    endif()
    string(TOLOWER "${PREFIX}" lib)
    brakmoor_static_import(PkgConfig::${PREFIX} ${lib})
    set_property(TARGET PkgConfig::${PREFIX} PROPERTY INTERFACE_LINK_LIBRARIES brakmoor_brotlicommon)
  elseif(PREFIX STREQUAL "LIBZIP")
    brakmoor_static_import(PkgConfig::LIBZIP zip)
    set_target_properties(PkgConfig::LIBZIP PROPERTIES
      INTERFACE_COMPILE_DEFINITIONS ZIP_STATIC
      INTERFACE_LINK_LIBRARIES "/usr/${MINGW_TRIPLET}/lib/libz.a;bcrypt;advapi32")
  else()
    message(FATAL_ERROR "no Windows build of ${PREFIX}")
  endif()
endfunction()

function(brakmoor_third_party_from_vcpkg PREFIX)
  add_library(PkgConfig::${PREFIX} INTERFACE IMPORTED GLOBAL)
  if(PREFIX STREQUAL "SODIUM")
    find_package(unofficial-sodium CONFIG REQUIRED)
    set(target unofficial-sodium::sodium)
  elseif(PREFIX STREQUAL "BROTLIDEC" OR PREFIX STREQUAL "BROTLIENC")
    find_package(unofficial-brotli CONFIG REQUIRED)
    string(TOLOWER "${PREFIX}" lib)
    set(target unofficial::brotli::${lib})
  elseif(PREFIX STREQUAL "LIBZIP")
    find_package(libzip CONFIG REQUIRED)
    set(target libzip::zip)
  endif()
  set_property(TARGET PkgConfig::${PREFIX} PROPERTY INTERFACE_LINK_LIBRARIES ${target})
endfunction()

function(brakmoor_third_party PREFIX)
  if(TARGET PkgConfig::${PREFIX})
    return()
  endif()
  set(modules SODIUM libsodium BROTLIDEC libbrotlidec BROTLIENC libbrotlienc LIBZIP libzip)
  list(FIND modules ${PREFIX} at)
  math(EXPR at "${at} + 1")
  list(GET modules ${at} module)
  if(brakmoor_third_party_mode STREQUAL "prefix")
    brakmoor_third_party_from_prefix(${PREFIX})
  elseif(brakmoor_third_party_mode STREQUAL "vcpkg")
    brakmoor_third_party_from_vcpkg(${PREFIX})
  else()
    pkg_check_modules(${PREFIX} REQUIRED IMPORTED_TARGET GLOBAL ${module})
  endif()
endfunction()
