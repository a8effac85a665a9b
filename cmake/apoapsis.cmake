# Shared build settings and the small functions every folder uses.

add_library(apoapsis_warnings INTERFACE)
target_compile_options(apoapsis_warnings INTERFACE -Wall -Wextra)
if(APOAPSIS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

set(APOAPSIS_CONTENT_DIR "${PROJECT_SOURCE_DIR}/content")

# apoapsis_library(NAME SOURCES a.cpp ... DEPS public-deps... PRIVATE_DEPS ...)
# Makes target NAME with alias apoapsis::NAME; headers are included as "folder/file.h" from src/.
function(apoapsis_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  add_library(apoapsis::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS} apoapsis_warnings)
  target_compile_definitions(${name} PUBLIC APOAPSIS_CONTENT_DIR="${APOAPSIS_CONTENT_DIR}")
endfunction()

# apoapsis_test(NAME SOURCES a_test.cpp ... DEPS ...): one GoogleTest program, each test its own CTest entry.
function(apoapsis_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main apoapsis_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    APOAPSIS_SOURCE_DIR="${PROJECT_SOURCE_DIR}" APOAPSIS_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # The headless environment (offscreen video, silent audio) comes from the test presets and
  # scripts/test.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${A_LABELS}")
endfunction()

# apoapsis_bench(NAME SOURCES ... DEPS ...): a Google Benchmark program (not run by the tests).
function(apoapsis_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main apoapsis_warnings)
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt, so each
# subsystem can own its folder without touching a shared list.
function(apoapsis_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(dir ${child} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()
