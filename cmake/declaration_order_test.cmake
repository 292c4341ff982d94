# Run by ctest with -DCASE=area or -DCASE=library: a declaration that names an area or a library declared
# below it must stop the configure step with the message the test expects.
cmake_minimum_required(VERSION 3.25)
set(CMAKE_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/..")
include("${CMAKE_CURRENT_LIST_DIR}/brindle.cmake")
if(CASE STREQUAL "area")
  brindle_app_area(lower USES higher)
elseif(CASE STREQUAL "library")
  brindle_library(lower DEPS table_state)
endif()
message(FATAL_ERROR "the ${CASE} declaration was accepted")
