# Small helpers so that each folder's CMakeLists stays a few lines long.
# Sources are globbed: adding a file to a folder adds it to the build.

# The standard headers most of the tree's sources include. With clang each
# library parses them once (precompiled) instead of once per source, which
# takes a third off the sanitizer tree's compile of the libraries. g++ reads
# its whole precompiled image (tens of MB) into every source, which costs
# more than the parse it saves: there the sources parse them themselves.
set(DORVU_COMMON_HEADERS <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
    <cstring> <functional> <map> <memory> <mutex> <optional> <string> <string_view> <utility> <vector>)

# dorvu_glob_sources(<out-var> <dir> [EXCLUDE_REGEX <regex>])
function(dorvu_glob_sources out dir)
  cmake_parse_arguments(ARG "" "EXCLUDE_REGEX" "" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  if(ARG_EXCLUDE_REGEX)
    list(FILTER found EXCLUDE REGEX "${ARG_EXCLUDE_REGEX}")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# dorvu_add_gtest(<name> SOURCES_DIR <dir> LIBS <libs...> [LABELS <labels...>]
#                 [RESOURCES <names...>] [PRIVATE_IPC])
# One GoogleTest program per folder, on the shared test main. CTest runs the
# whole program as one entry: its cases share the process (the sanitizer
# start-up is paid once), so a case that must have a process to itself goes
# into a folder, and a program, of its own. RESOURCES names what the program
# must have to itself while it runs (jack: the JACK server it starts); CTest
# starts the programs of a run that name a resource one after another, and
# their waiting is not charged to their time-out. PRIVATE_IPC runs the
# program with IPC and /dev/shm of its own where the system allows it, so
# that test runs of other build folders on the same machine never meet it.
# The program's own sources compile with DORVU_TEST_CODE_OPTIMISATION's
# flags where it is set (tests/CMakeLists.txt).
function(dorvu_add_gtest name)
  cmake_parse_arguments(ARG "PRIVATE_IPC" "SOURCES_DIR" "LIBS;LABELS;RESOURCES;EXTRA_SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${ARG_SOURCES_DIR}/*.cpp")
  if(NOT srcs)
    message(FATAL_ERROR "${name}: no test sources in ${ARG_SOURCES_DIR}")
  endif()
  add_executable(${name} ${srcs} ${ARG_EXTRA_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} dorvu_test_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    DORVU_SOURCE_DIR="${PROJECT_SOURCE_DIR}" DORVU_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # GoogleTest's headers cost each test source seconds to parse (more under
  # the sanitizers): each program parses them once.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <functional>
                            <filesystem> <memory>)
  if(DORVU_TEST_CODE_OPTIMISATION)
    target_compile_options(${name} PRIVATE ${DORVU_TEST_CODE_OPTIMISATION})
  endif()
  set(command $<TARGET_FILE:${name}>)
  if(ARG_PRIVATE_IPC)
    list(PREPEND command ${PROJECT_SOURCE_DIR}/tests/support/with_private_ipc.sh)
  endif()
  add_test(NAME ${name} COMMAND ${command})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${DORVU_TEST_TIMEOUT})
  if(ARG_RESOURCES)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${ARG_RESOURCES}")
  endif()
endfunction()

# dorvu_add_gtest_on_desktop(<program> <window manager> <gtest filter>)
# Runs the cases of a program of X tests that the filter names once more with
# that window manager managing the windows of its private X server
# (tests/platform/fltk/XvfbSession.cpp starts it), as <program>_<manager>.
function(dorvu_add_gtest_on_desktop program manager filter)
  if(NOT TARGET ${program})
    return()
  endif()
  get_test_property(${program} LABELS labels)
  add_test(NAME ${program}_${manager} COMMAND $<TARGET_FILE:${program}> --gtest_filter=${filter})
  set_tests_properties(${program}_${manager} PROPERTIES LABELS "${labels}" TIMEOUT ${DORVU_TEST_TIMEOUT}
                       ENVIRONMENT DORVU_TEST_WINDOW_MANAGER=${manager})
endfunction()

# dorvu_add_library(<name> DIR <dir> [LIBS <public libs...>] [EXCLUDE_REGEX <regex>] [DEFINES <defs...>]
#                   [NO_PRECOMPILED_HEADERS])
# A static library of every source below DIR; a folder without sources is an
# error, not an empty library. NO_PRECOMPILED_HEADERS: for a library whose
# sources must see something else first (a forced include).
function(dorvu_add_library name)
  cmake_parse_arguments(ARG "NO_PRECOMPILED_HEADERS" "DIR;EXCLUDE_REGEX" "LIBS;DEFINES" ${ARGN})
  dorvu_glob_sources(srcs "${ARG_DIR}" EXCLUDE_REGEX "${ARG_EXCLUDE_REGEX}")
  if(NOT srcs)
    message(FATAL_ERROR "${name}: no sources in ${ARG_DIR}")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  if(ARG_DEFINES)
    target_compile_definitions(${name} PUBLIC ${ARG_DEFINES})
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT ARG_NO_PRECOMPILED_HEADERS)
    target_precompile_headers(${name} PRIVATE ${DORVU_COMMON_HEADERS})
  endif()
endfunction()

# Sources built into the application only (not into the plug-ins).
set(DORVU_APP_ONLY_REGEX "/(CSoundResource|CSoundFont[^/]*|SoundFont[^/]*)\\.cpp$|/model/import/")

# dorvu_add_flavoured_library(<base> DIR <dir> APP_LIBS <...> PLUGIN_LIBS <...>)
# Builds <base>_app (DORVU_APP) and <base>_plugin (DORVU_PLUGIN) from one folder.
function(dorvu_add_flavoured_library base)
  cmake_parse_arguments(ARG "" "DIR" "APP_LIBS;PLUGIN_LIBS" ${ARGN})
  dorvu_add_library(${base}_app DIR "${ARG_DIR}" LIBS ${ARG_APP_LIBS} DEFINES DORVU_APP=1)
  dorvu_add_library(${base}_plugin DIR "${ARG_DIR}" LIBS ${ARG_PLUGIN_LIBS}
                    DEFINES DORVU_PLUGIN=1 EXCLUDE_REGEX "${DORVU_APP_ONLY_REGEX}")
endfunction()
