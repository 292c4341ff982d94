# One library per folder: every .cpp below it except *_test.cpp, with one test binary of its *_test.cpp files.
# Globbing keeps new files out of the build scripts; CONFIGURE_DEPENDS re-globs on every build.
#
# What a clean build costs is mostly parsing the same headers again for every file, so every target is a
# unity build (CMAKE_UNITY_BUILD, set in the root list): files of one folder are compiled in batches, which
# means file-local names (anonymous namespaces, statics) must be unique within a library, and those of test
# files unique within a test binary.

# Test code is compiled far more often than it runs, and the code it calls is compiled optimised in the
# libraries, so test sources build unoptimised.
set(BRINDLE_TEST_OPTIONS -O0)
# Unoptimised, clang compiles the test and benchmark sources in about 40 % less time and half the memory of g++
# 12 (a batch of 20 app tests: 53 against 87 CPU-s, 1.4 against 2.8 GB). The libraries, the program and the
# benchmarks' own build stay g++'s, so what ships and what the tests call is g++'s code; both compilers share
# the platform's C++ ABI and libstdc++. Under AddressSanitizer the mix needs ASAN_OPTIONS=poison_array_cookie=0:
# clang poisons the array cookie of a new[] in header code it compiles (a QHash's spans, say), and g++'s inlined
# delete[] of the same array reads that cookie unchecked, which ASan reports as an overflow that is none.
find_program(BRINDLE_TEST_CLANG clang++)
option(BRINDLE_CLANG_TESTS "Compile the test build's test and benchmark sources with clang" ON)

# Compiles `target`'s own sources with clang where the test build can (see above).
function(brindle_test_compiler target)
  if(NOT (BRINDLE_CLANG_TESTS AND BRINDLE_TEST_CLANG AND BRINDLE_ASSERTS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"))
    return()
  endif()
  set(launcher ${BRINDLE_CCACHE_ENV} bash "${CMAKE_SOURCE_DIR}/cmake/test-compiler" "${BRINDLE_TEST_CLANG}")
  if(CCACHE_PROGRAM)
    list(APPEND launcher "${CCACHE_PROGRAM}")
  endif()
  list(APPEND launcher --)
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
endfunction()
# Test files come in batches of their own size: a batch parses its headers and emits the inline code its files
# share once where two batches did it twice.
set(BRINDLE_TEST_BATCH_SIZE 20)
# Test binaries share nothing with the libraries' flags, so a big one gets its own precompiled header of what
# nearly every test file includes. The header costs about three small batches' worth of parsing it saves, so
# only binaries of at least BRINDLE_TEST_PCH_FILES test files get one.
set(BRINDLE_TEST_PCH_FILES 40)
set(BRINDLE_TEST_PCH <string> <vector> <optional> <memory> <nlohmann/json.hpp> <gtest/gtest.h> <gmock/gmock.h>)
set(BRINDLE_QT_TEST_PCH ${BRINDLE_TEST_PCH} <QString> <QObject> <QWidget>)
# What nearly every batch of the app's areas includes, compiled once for all of them (see brindle_app_area).
# nlohmann's JSON is the costliest header of the build and reaches most batches through the records.
set(BRINDLE_APP_PCH <algorithm> <functional> <memory> <optional> <string> <vector> <QString> <QWidget> <QLabel>
  <QPainter> <QPointer> <QVBoxLayout> <QHBoxLayout> <qcoro/qcorotask.h> <nlohmann/json.hpp>)

# The sources and the tests below `folder` of the checkout: every .cpp and .h except *_test.cpp (the tests)
# and fuzz targets, which the fuzz build makes with clang.
function(brindle_sources folder sources_var tests_var)
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/*.h")
  set(sources "")
  set(tests "")
  foreach(file IN LISTS all_sources)
    # Matched relative to the checkout, so a checkout below a folder named like one of ours builds the same.
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${file}")
    if(relative MATCHES "_test\\.cpp$")
      list(APPEND tests "${file}")
    elseif(relative MATCHES "(^|/)fuzz/")
      # fuzz targets are built by the fuzz build with clang
    else()
      list(APPEND sources "${file}")
    endif()
  endforeach()
  set(${sources_var} ${sources} PARENT_SCOPE)
  set(${tests_var} ${tests} PARENT_SCOPE)
endfunction()

# A library of `sources`, static when it has any .cpp file, else a header-only interface library.
function(brindle_add_library name qt sources deps)
  set(cpp_sources ${sources})
  list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
  if(cpp_sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${deps})
  else()
    add_library(${name} INTERFACE ${sources})
    target_link_libraries(${name} INTERFACE ${deps})
  endif()
  if(qt AND cpp_sources)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# The test binary `<name>_tests` of `tests` over `libraries`.
function(brindle_add_tests name qt tests libraries)
  if(NOT tests OR BRINDLE_FUZZ)
    return()
  endif()
  add_executable(${name}_tests ${tests})
  target_compile_options(${name}_tests PRIVATE ${BRINDLE_TEST_OPTIONS})
  brindle_test_compiler(${name}_tests)
  set_target_properties(${name}_tests PROPERTIES UNITY_BUILD_BATCH_SIZE ${BRINDLE_TEST_BATCH_SIZE})
  list(LENGTH tests test_count)
  if(qt)
    set_target_properties(${name}_tests PROPERTIES AUTOMOC ON)
    target_link_libraries(${name}_tests PRIVATE ${libraries} brindle_testing brindle_qt_test_main GTest::gmock)
    set(pch ${BRINDLE_QT_TEST_PCH})
  else()
    target_link_libraries(${name}_tests PRIVATE ${libraries} GTest::gmock GTest::gtest_main)
    set(pch ${BRINDLE_TEST_PCH})
  endif()
  if(test_count GREATER_EQUAL BRINDLE_TEST_PCH_FILES OR NOT BRINDLE_UNITY)
    target_precompile_headers(${name}_tests PRIVATE ${pch})
  endif()
  gtest_discover_tests(${name}_tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# The fuzz build instruments only the sources its targets read: each `.cpp` beside a header they include,
# followed through the includes of both. Each file read becomes a configure dependency, so a new include
# brings its source in on the next build. Sets BRINDLE_FUZZ_SOURCES.
function(brindle_fuzz_sources)
  file(GLOB pending RELATIVE "${CMAKE_SOURCE_DIR}" CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/fuzz/*_fuzz.cpp")
  set(read "")
  set(sources "")
  while(pending)
    list(POP_FRONT pending file)
    if(file IN_LIST read OR NOT EXISTS "${CMAKE_SOURCE_DIR}/${file}")
      continue()
    endif()
    list(APPEND read "${file}")
    file(STRINGS "${CMAKE_SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*" "\\1" included "${line}")
      list(APPEND pending "${included}")
    endforeach()
    if(file MATCHES "\\.h$")
      string(REGEX REPLACE "\\.h$" ".cpp" beside "${file}")
      list(APPEND pending "${beside}")
    elseif(NOT file MATCHES "(^|/)fuzz/")
      list(APPEND sources "${CMAKE_SOURCE_DIR}/${file}")
    endif()
  endwhile()
  list(TRANSFORM read PREPEND "${CMAKE_SOURCE_DIR}/")
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${read})
  set(BRINDLE_FUZZ_SOURCES ${sources} PARENT_SCOPE)
endfunction()

# Libraries and the app's areas form one order, lowest first: each may use only what is declared above it,
# so the declarations cannot form a cycle. A DEPS entry that names a folder of the checkout is one of our
# libraries and must already be declared; `kind` and `name` name the declaration in the message.
function(brindle_require_declared_libraries kind name deps)
  get_property(declared GLOBAL PROPERTY BRINDLE_LIBRARIES)
  foreach(dep IN LISTS deps)
    if(NOT dep MATCHES "::" AND IS_DIRECTORY "${CMAKE_SOURCE_DIR}/${dep}" AND NOT dep IN_LIST declared)
      message(FATAL_ERROR "The ${kind} ${name} uses the library ${dep}, which is not declared above it: a "
        "library or an area may use only libraries declared before it in CMakeLists.txt, lowest first, so "
        "that they cannot form a cycle. Declare ${dep} above ${name} if it uses nothing of ${name}, else move "
        "what ${name} needs of it down.")
    endif()
  endforeach()
endfunction()

function(brindle_library name)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  brindle_require_declared_libraries(library ${name} "${ARG_DEPS}")
  set_property(GLOBAL APPEND PROPERTY BRINDLE_LIBRARIES ${name})
  brindle_sources(${name} sources tests)
  if(BRINDLE_FUZZ)
    # Batches stay within one library, as in the main build, so its file-local names cannot clash.
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    set(read_sources "")
    foreach(source IN LISTS sources)
      if(source IN_LIST BRINDLE_FUZZ_SOURCES)
        list(APPEND read_sources "${source}")
      endif()
    endforeach()
    set(sources ${read_sources})
  endif()
  brindle_add_library(${name} "${ARG_QT}" "${sources}" "${ARG_DEPS}")
  brindle_add_tests(${name} "${ARG_QT}" "${tests}" ${name})
endfunction()

# The app: one library per area folder of vtt_app/, `vtt_app_<area>`, declared above the areas it USES
# and with the other libraries it links (DEPS). `scripts/check-app-areas` (run by the test command) fails
# when a file includes a header of an area or a library its line does not name, or a line names one that no
# include needs. Every area links base, platform, Qt Core and QCoro. All areas' tests make one binary,
# vtt_app_tests, so they share one precompiled header.
set(BRINDLE_APP_COMMON base platform Qt6::Core QCoro6::Core)

function(brindle_app_area area)
  cmake_parse_arguments(ARG "" "" "USES;DEPS" ${ARGN})
  get_property(declared GLOBAL PROPERTY BRINDLE_APP_AREAS)
  foreach(used IN LISTS ARG_USES)
    if(NOT used IN_LIST declared)
      message(FATAL_ERROR "The app area ${area} uses the area ${used}, which is not declared above it: an area "
        "may use only areas declared before it in CMakeLists.txt, lowest first, so that the areas cannot form "
        "a cycle. Move what ${area} needs of ${used} down, or the file that needs it up into an area above "
        "${used}.")
    endif()
  endforeach()
  brindle_require_declared_libraries("app area" ${area} "${ARG_DEPS}")
  brindle_sources(vtt_app/${area} sources tests)
  set(links ${BRINDLE_APP_COMMON} ${ARG_DEPS})
  foreach(used IN LISTS ARG_USES)
    list(APPEND links vtt_app_${used})
  endforeach()
  brindle_add_library(vtt_app_${area} ON "${sources}" "${links}")
  # One precompiled header for every area: its host has only what every area has (BRINDLE_APP_COMMON), and
  # g++ takes a header made with a subset of a compile's macros, never with one the compile lacks.
  if(NOT TARGET brindle_app_pch)
    file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/brindle_app_pch.cpp" CONTENT "// The host of the areas' precompiled header.\n")
    add_library(brindle_app_pch OBJECT "${CMAKE_BINARY_DIR}/brindle_app_pch.cpp")
    target_link_libraries(brindle_app_pch PRIVATE ${BRINDLE_APP_COMMON})
    target_precompile_headers(brindle_app_pch PRIVATE ${BRINDLE_APP_PCH})
  endif()
  get_target_property(kind vtt_app_${area} TYPE)
  if(kind STREQUAL "STATIC_LIBRARY")
    target_precompile_headers(vtt_app_${area} REUSE_FROM brindle_app_pch)
  endif()
  set_property(GLOBAL APPEND PROPERTY BRINDLE_APP_AREAS ${area})
  set_property(GLOBAL APPEND PROPERTY BRINDLE_APP_TESTS ${tests})
endfunction()

# After the areas: `vtt_app`, every area together, and the app's test binary. A folder of vtt_app/ that has no
# `brindle_app_area` line yet is still built, as an area that uses every declared one, so no file is left
# out; the configure step and the check name it until it gets its line.
function(brindle_app)
  get_property(declared GLOBAL PROPERTY BRINDLE_APP_AREAS)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/vtt_app/*")
  foreach(child IN LISTS children)
    get_filename_component(area "${child}" NAME)
    if(IS_DIRECTORY "${child}" AND NOT area IN_LIST declared)
      message(WARNING "vtt_app/${area} has no brindle_app_area line; it is built as an area that uses every other")
      brindle_app_area(${area} USES ${declared})
    endif()
  endforeach()
  get_property(areas GLOBAL PROPERTY BRINDLE_APP_AREAS)
  get_property(tests GLOBAL PROPERTY BRINDLE_APP_TESTS)
  add_library(vtt_app INTERFACE)
  foreach(area IN LISTS areas)
    target_link_libraries(vtt_app INTERFACE vtt_app_${area})
  endforeach()
  brindle_add_tests(vtt_app ON "${tests}" vtt_app)
endfunction()
