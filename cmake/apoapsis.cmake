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

  # Recorded for the layering check run when configuration ends (_apoapsis_check_layers).
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY APOAPSIS_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY APOAPSIS_LIBRARY_FOLDER_${name} "${folder}")
  set_property(GLOBAL PROPERTY APOAPSIS_LIBRARY_DEPS_${name} ${A_DEPS} ${A_PRIVATE_DEPS})
endfunction()

# Once every folder is read: stops the configure step when a library is not in src/layers.txt
# or declares a project library that is not above it there, and writes
# layering/libraries.txt ("name folder dep...") for scripts/check-layers.
function(_apoapsis_check_layers)
  set(layers_file ${PROJECT_SOURCE_DIR}/src/layers.txt)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${layers_file})
  if(NOT EXISTS ${layers_file})
    message(FATAL_ERROR "src/layers.txt is missing: it lists every library, lowest first.")
  endif()
  file(STRINGS ${layers_file} lines)
  set(position 0)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(GET fields 0 layer)
    set(layer_position_${layer} ${position})
    math(EXPR position "${position} + 1")
  endforeach()

  get_property(libraries GLOBAL PROPERTY APOAPSIS_LIBRARIES)
  set(faults "")
  set(text "")
  foreach(name IN LISTS libraries)
    get_property(folder GLOBAL PROPERTY APOAPSIS_LIBRARY_FOLDER_${name})
    get_property(deps GLOBAL PROPERTY APOAPSIS_LIBRARY_DEPS_${name})
    list(JOIN deps " " dep_text)
    string(STRIP "${name} ${folder} ${dep_text}" line)
    string(APPEND text "${line}\n")
    if(NOT DEFINED layer_position_${name})
      string(APPEND faults "\n  library ${name} (src/${folder}/CMakeLists.txt) is not in src/layers.txt;"
        " list it after every library it uses.")
      continue()
    endif()
    foreach(dep IN LISTS deps)
      string(REGEX REPLACE "^apoapsis::" "" dep "${dep}")
      # Only project libraries are ordered; box2d::box2d, SDL2::SDL2 and the like are not.
      if(NOT dep IN_LIST libraries OR NOT DEFINED layer_position_${dep})
        continue()
      endif()
      if(NOT layer_position_${dep} LESS layer_position_${name})
        string(APPEND faults "\n  library ${name} (src/${folder}/CMakeLists.txt) declares ${dep},"
          " which src/layers.txt does not list before ${name}.")
      endif()
    endforeach()
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/layering/libraries.txt "${text}")
  if(faults)
    message(FATAL_ERROR "The libraries break the layering of src/layers.txt:${faults}")
  endif()
endfunction()
cmake_language(DEFER CALL _apoapsis_check_layers)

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
