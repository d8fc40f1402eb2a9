# The browser build (emcmake with Debian's emscripten): the targets the Debian packages give the
# desktop build, made here from the wasm libraries of scripts/web-deps and Debian's header-only
# packages, plus the list of desktop-only modules that platform/web stands in for.

# scripts/web-deps answers at once when its cache holds the current Debian source versions, so
# it runs at every configure (unless FLETCH_WEB_DEPS names a folder of one's own).
if(NOT FLETCH_WEB_DEPS)
  execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/web-deps
    OUTPUT_VARIABLE deps_out RESULT_VARIABLE deps_rc)
  if(NOT deps_rc EQUAL 0)
    message(FATAL_ERROR "scripts/web-deps failed: the browser build needs SDL2, SDL2_mixer and SQLite for wasm")
  endif()
  string(STRIP "${deps_out}" deps_out)
  string(REGEX REPLACE ".*\n" "" FLETCH_WEB_DEPS "${deps_out}")
endif()
message(STATUS "web: libraries from ${FLETCH_WEB_DEPS}")
list(APPEND CMAKE_FIND_ROOT_PATH ${FLETCH_WEB_DEPS})

# Desktop-only modules: their outside world (curl, FFmpeg, child processes, threads) is not in a
# browser. Where the app needs one, platform/web defines a target of the same name.
set(FLETCH_DESKTOP_ONLY platform/net platform/runtime platform/movie platform/device
  platform/mail tools/moviegen)

find_package(SDL2 CONFIG REQUIRED PATHS ${FLETCH_WEB_DEPS}/lib/cmake/SDL2 NO_DEFAULT_PATH)
find_package(SDL2_mixer CONFIG REQUIRED PATHS ${FLETCH_WEB_DEPS}/lib/cmake/SDL2_mixer NO_DEFAULT_PATH)
if(NOT TARGET SDL2_mixer::SDL2_mixer)
  add_library(SDL2_mixer::SDL2_mixer ALIAS SDL2_mixer::SDL2_mixer-static)
endif()

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES
  IMPORTED_LOCATION ${FLETCH_WEB_DEPS}/lib/libsqlite3.a
  INTERFACE_INCLUDE_DIRECTORIES ${FLETCH_WEB_DEPS}/include)

# Header-only Debian packages, seen through a folder of their own so the host's /usr/include
# (glibc's headers) never meets the wasm sysroot.
set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
foreach(dir nlohmann glm stb)
  file(CREATE_LINK /usr/include/${dir} ${host_headers}/${dir} SYMBOLIC)
endforeach()
add_library(fletch_host_headers INTERFACE)
target_include_directories(fletch_host_headers SYSTEM INTERFACE ${host_headers})
add_library(nlohmann_json::nlohmann_json ALIAS fletch_host_headers)
add_library(glm::glm ALIAS fletch_host_headers)

# Debian's stb library holds the implementations on the desktop; here we compile them ourselves.
add_library(fletch_stb STATIC ${CMAKE_SOURCE_DIR}/platform/web/StbImplementations.c)
target_link_libraries(fletch_stb PUBLIC fletch_host_headers)
target_compile_options(fletch_stb PRIVATE -w)
add_library(PkgConfig::STB ALIAS fletch_stb)

# GLES 3.0 is WebGL 2 here; emscripten's own headers declare it.
add_library(fletch_webgl INTERFACE)
target_link_options(fletch_webgl INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
add_library(PkgConfig::GLES ALIAS fletch_webgl)

# No threads: they would need cross-origin isolation headers from every server.
add_library(fletch_no_threads INTERFACE)
add_library(Threads::Threads ALIAS fletch_no_threads)

# clang 14 accepts the standard coroutine names only with a note that they come from
# std::experimental (engine/time/Coroutine.h maps them): that note is expected here.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# The game reports errors with exceptions in a few places (JSON parsing, file reading).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
