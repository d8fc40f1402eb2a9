# Precompiled headers for the g++ builds: the third-party headers nearly every file pulls in
# (the standard library, JSON, glm, and gtest/gmock for tests) are parsed once per build instead
# of once per file, which is most of a first build's time on a two-core machine.
# One pch target per kind of user; every target reuses one, so each is compiled only once.
# A pch holds only what the code it serves was compiled with, so shared libraries (position-
# independent), other code and tests each get their own.
# Debug builds only: at -O2 g++ 12 inlines differently with the pch in front and raises false
# array-bounds and stringop-overflow warnings (the family of GCC bug 105651).
set(FLETCH_PCH OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT FLETCH_NO_PCH)
  set(FLETCH_PCH ON)
endif()

set(fletch_pch_common <algorithm> <array> <cstdint> <functional> <map> <memory> <optional>
  <string> <string_view> <unordered_map> <utility> <vector> <nlohmann/json.hpp> <glm/glm.hpp>)
set(fletch_pch_dir ${CMAKE_BINARY_DIR}/pch)

function(fletch_make_pch kind)
  if(TARGET fletch_pch_${kind})
    return()
  endif()
  file(WRITE ${fletch_pch_dir}/${kind}.cpp "// the unit that compiles a shared precompiled header\n")
  add_library(fletch_pch_${kind} OBJECT ${fletch_pch_dir}/${kind}.cpp)
  if(kind STREQUAL "pic")
    set_target_properties(fletch_pch_${kind} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  set(headers ${fletch_pch_common})
  target_link_libraries(fletch_pch_${kind} PUBLIC nlohmann_json::nlohmann_json glm::glm)
  if(kind STREQUAL "test")
    target_link_libraries(fletch_pch_${kind} PUBLIC GTest::gtest GTest::gmock)
    list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(fletch_pch_${kind} PRIVATE ${headers})
  fletch_warnings(fletch_pch_${kind})
endfunction()

# fletch_use_pch(<target> <"test" or "">): the pch that matches how the target is compiled.
function(fletch_use_pch target role)
  if(NOT FLETCH_PCH)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(role STREQUAL "test")
    set(kind test)
  elseif(type STREQUAL "SHARED_LIBRARY")
    set(kind pic)
  else()
    set(kind plain)
  endif()
  fletch_make_pch(${kind})
  target_precompile_headers(${target} REUSE_FROM fletch_pch_${kind})
endfunction()
