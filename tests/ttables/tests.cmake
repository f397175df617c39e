# The table generator (MPFR) and a check that it still produces the committed sources, byte for
# byte: the p grid and all twelve t columns. Without MPFR the check reports itself skipped.
find_path(MPFR_INCLUDE_DIR mpfr.h)
find_library(MPFR_LIBRARY mpfr)
find_library(GMP_LIBRARY gmp)
if(NOT MPFR_INCLUDE_DIR OR NOT MPFR_LIBRARY OR NOT GMP_LIBRARY)
  message(STATUS "MPFR or GMP not found (libmpfr-dev, libgmp-dev): ttables.generator is skipped")
  add_test(NAME ttables.generator COMMAND ${CMAKE_COMMAND} -E echo "MPFR not found: skipped")
  set_tests_properties(ttables.generator PROPERTIES SKIP_REGULAR_EXPRESSION "skipped" LABELS slow)
  return()
endif()

add_executable(gen_ttables ${PROJECT_SOURCE_DIR}/ttables/tools/gen_ttables.cpp)
target_include_directories(gen_ttables PRIVATE ${MPFR_INCLUDE_DIR} ${PROJECT_SOURCE_DIR})
target_link_libraries(gen_ttables PRIVATE ${MPFR_LIBRARY} ${GMP_LIBRARY})
add_test(NAME ttables.generator COMMAND gen_ttables --compare ${PROJECT_SOURCE_DIR}/ttables)
set_tests_properties(ttables.generator PROPERTIES TIMEOUT 600 LABELS slow)
