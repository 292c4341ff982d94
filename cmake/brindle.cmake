# One library per folder: every .cpp below it except *_test.cpp, with one test binary of its *_test.cpp files.
# Globbing keeps new files out of the build scripts; CONFIGURE_DEPENDS re-globs on every build.
#
# What a clean build costs is mostly parsing the same headers again for every file, so every target is a
# unity build (CMAKE_UNITY_BUILD, set in the root list): files of one folder are compiled in batches, which
# means file-local names (anonymous namespaces, statics) must be unique within a library.

# Test code is compiled far more often than it runs, and the code it calls is compiled optimised in the
# libraries, so test sources build unoptimised.
set(BRINDLE_TEST_OPTIONS -O0)
# Test binaries share nothing with the libraries' flags, so they get their own precompiled header of what nearly
# every test file includes.
set(BRINDLE_TEST_PCH <string> <vector> <optional> <memory> <nlohmann/json.hpp> <gtest/gtest.h> <gmock/gmock.h>)
set(BRINDLE_QT_TEST_PCH ${BRINDLE_TEST_PCH} <QString> <QObject> <QWidget>)

function(brindle_library name)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/${name}/*.cpp" "${CMAKE_SOURCE_DIR}/${name}/*.h")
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

  set(cpp_sources ${sources})
  list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
  if(cpp_sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE ${sources})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  if(ARG_QT AND cpp_sources)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()

  if(tests AND NOT BRINDLE_FUZZ)
    add_executable(${name}_tests ${tests})
    target_compile_options(${name}_tests PRIVATE ${BRINDLE_TEST_OPTIONS})
    if(ARG_QT)
      set_target_properties(${name}_tests PROPERTIES AUTOMOC ON)
      target_link_libraries(${name}_tests PRIVATE ${name} brindle_testing brindle_qt_test_main GTest::gmock)
    else()
      target_link_libraries(${name}_tests PRIVATE ${name} GTest::gmock GTest::gtest_main)
    endif()
    if(ARG_QT)
      target_precompile_headers(${name}_tests PRIVATE ${BRINDLE_QT_TEST_PCH})
    else()
      target_precompile_headers(${name}_tests PRIVATE ${BRINDLE_TEST_PCH})
    endif()
    set_target_properties(${name}_tests PROPERTIES UNITY_BUILD OFF)
    gtest_discover_tests(${name}_tests
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
