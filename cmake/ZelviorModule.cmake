# Shared compile settings and the one-library-per-folder helper.

add_library(zelvior_options INTERFACE)
target_compile_options(zelvior_options INTERFACE -Wall -Wextra)
# CI's trees (the clang one with its sanitizers, the g++ one) compile every source and test of ours
# with warnings as errors, so that neither compiler's warning passes unseen. Qt's and GoogleTest's
# headers are the system's, whose warnings are not shown.
option(ZELVIOR_WERROR "Treat warnings as errors" OFF)
if(ZELVIOR_WERROR)
  target_compile_options(zelvior_options INTERFACE -Werror)
endif()
target_include_directories(zelvior_options INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(zelvior_options INTERFACE Threads::Threads)
if(ZELVIOR_SANITIZE)
  target_compile_options(zelvior_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(zelvior_options INTERFACE -fsanitize=address,undefined)
endif()
if(ZELVIOR_TSAN)
  target_compile_options(zelvior_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(zelvior_options INTERFACE -fsanitize=thread)
endif()

# Precompiled headers: most of a build's time went into parsing the same standard, Qt and
# GoogleTest headers for every source. Each target precompiles the ones its sources use most.
option(ZELVIOR_PCH "Precompile the most used headers" ON)
set(ZELVIOR_PCH_STD <algorithm> <array> <cstdint> <cstdio> <cstring> <functional> <map> <memory>
    <mutex> <optional> <string> <string_view> <vector>)
set(ZELVIOR_PCH_QT <QApplication> <QColor> <QImage> <QPainter> <QPixmap> <QString> <QWidget>)
set(ZELVIOR_PCH_TEST <gtest/gtest.h> <gmock/gmock.h> <filesystem>)

# zelvior_precompile(TARGET [QT] [TEST])
function(zelvior_precompile target)
  if(NOT ZELVIOR_PCH)
    return()
  endif()
  cmake_parse_arguments(ARG "QT;TEST" "" "" ${ARGN})
  set(headers ${ZELVIOR_PCH_STD})
  if(ARG_QT)
    list(APPEND headers ${ZELVIOR_PCH_QT})
  endif()
  if(ARG_TEST)
    list(APPEND headers ${ZELVIOR_PCH_TEST})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Without its time stamp a precompiled header is the same file each time, so it can be cached.
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

# Unity builds: each library and test program compiles its sources in batches of eight, one
# translation unit per batch, so the headers are parsed and the inline code shared by a folder's
# sources is generated once per batch instead of once per source (measured, about half the CPU
# time of compiling the tests). The price is that a name at namespace scope in one source, even in
# an anonymous namespace, must not clash with another of the same folder. A batch size of 0 puts a
# whole folder in one unit, which shows every clash at once.
option(ZELVIOR_UNITY "Compile each folder's sources in batches" ON)
set(ZELVIOR_UNITY_BATCH 8 CACHE STRING "Sources per unity batch (0: the whole folder)")
function(zelvior_batch target)
  if(ZELVIOR_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZELVIOR_UNITY_BATCH})
    # g++ takes the sources a batch includes for headers, and so warns of every test fixture in an
    # anonymous namespace; they are sources all the same.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# Every test program, so that the sanitizer passes build the tests and what they link, no more.
add_custom_target(zelvior_tests)

# CTest's bounds follow the build, so that `ctest` in any tree gives each case room for its work on
# a busy machine: at least 15 times the processor time it takes there, run alone
# (scripts/case-cpu-times measures it). The sanitizer trees run the same tests about four times as
# slowly as the release build (every case run alone: 1975 processor seconds in all under
# AddressSanitizer against 483 in release), so their bounds are four times the release build's.
set(ZELVIOR_TIMEOUT_SCALE 1)
if(ZELVIOR_SANITIZE OR ZELVIOR_TSAN)
  set(ZELVIOR_TIMEOUT_SCALE 4)
endif()
# The tests' own fixed waits for an event scale the same way (tests/common/EventWait.h); the test
# support is compiled into the test programs and the benchmarks that drive the program's parts.
add_compile_definitions(ZELVIOR_TEST_TIME_SCALE=${ZELVIOR_TIMEOUT_SCALE})
# A program run whole (make test-whole) is given this many seconds for each of its cases, times the
# tree's scale: app_tests' 257 cases took 206 processor seconds run whole in release, 600 s of
# wall time beside the other programs and 1176 s on a loaded machine.
set(ZELVIOR_WHOLE_SECONDS_PER_CASE 15)

# zelvior_folder_library(NAME [FLAT] [DEPS lib...] [QT])
# Builds every .cpp/.h of the calling folder into the static library NAME. Sources are globbed so
# that parallel work on different folders never has to edit a shared list. FLAT takes only the
# sources directly in the folder, for a folder whose subfolders are libraries of their own.
function(zelvior_folder_library name)
  cmake_parse_arguments(ARG "QT;FLAT" "" "DEPS" ${ARGN})
  if(ARG_FLAT)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC zelvior_options ${ARG_DEPS})
  zelvior_batch(${name})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
    zelvior_precompile(${name} QT)
  else()
    zelvior_precompile(${name})
  endif()
endfunction()

# zelvior_test_program(NAME [OWN_MAIN] [QT] DEPS lib...)
# Every .cpp of the calling folder becomes one GoogleTest program whose cases CTest lists one by one.
# Each writes its threads' stacks when scripts/hang-watch asks (tests/common/StackDump.h).
# OWN_MAIN: the folder brings its own main() (for example one that creates the Qt application).
# TIMEOUT: the seconds CTest gives one case in the release build before it calls it hung (120 unless
# given), ZELVIOR_TIMEOUT_SCALE times that in a sanitizer tree.
# A program with windows (one that links the windowed programs' main()) is also a test of its own
# for each seed of ZELVIOR_WHOLE_SEEDS, NAME.whole.SEED: the program run whole in one process, its
# cases in the order that seed shuffles them, in its own folder and without CTest's variables, as
# a maintainer runs it by hand. Only `ctest -C Whole` runs those (make test-whole).
function(zelvior_test_program name)
  cmake_parse_arguments(ARG "QT;OWN_MAIN" "TIMEOUT" "DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  math(EXPR timeout "${ARG_TIMEOUT} * ${ZELVIOR_TIMEOUT_SCALE}")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources})
  zelvior_batch(${name})
  target_link_libraries(${name} PRIVATE zelvior_test_support zelvior_stack_dump ${ARG_DEPS} GTest::gtest GTest::gmock)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
    zelvior_precompile(${name} QT TEST)
  else()
    zelvior_precompile(${name} TEST)
  endif()
  add_dependencies(zelvior_tests ${name})
  # Each case is labelled with its program, so that a pass can pick programs (ctest -L).
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    # One variable only: a list here would be flattened into the property list. The Qt test
    # programs choose the offscreen platform themselves unless told otherwise.
    PROPERTIES ENVIRONMENT "ZELVIOR_TEST_BINARY_DIR=${PROJECT_BINARY_DIR}"
               LABELS ${name}
               TIMEOUT ${timeout})
  if(zelvior_gui_test_main IN_LIST ARG_DEPS)
    # The whole runs' bound follows the count of cases, which the build finds (the list of the
    # discovered cases, NAME_TESTS, is CTest's once it read the file the discovery wrote): the tests
    # are written into a file of their own that CTest reads after that one. One case more than
    # listed, so that a program not built yet has a bound too (its run fails at once).
    set(whole "")
    foreach(seed IN LISTS ZELVIOR_WHOLE_SEEDS)
      string(APPEND whole "if(CTEST_CONFIGURATION_TYPE MATCHES \"^([Ww][Hh][Oo][Ll][Ee])$\")
  list(LENGTH ${name}_TESTS cases)
  math(EXPR bound \"(\${cases} + 1) * ${ZELVIOR_WHOLE_SECONDS_PER_CASE} * ${ZELVIOR_TIMEOUT_SCALE}\")
  add_test([=[${name}.whole.${seed}]=] \"$<TARGET_FILE:${name}>\" --gtest_shuffle --gtest_random_seed=${seed})
  set_tests_properties([=[${name}.whole.${seed}]=] PROPERTIES LABELS whole TIMEOUT \${bound}
                       WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\")
endif()
")
    endforeach()
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_whole.cmake CONTENT "${whole}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}_whole.cmake)
  endif()
endfunction()
