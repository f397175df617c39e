# Whole-scan results against checksums made before any speed work: the data comes from the
# bench generator, so the test builds it and passes its path along.
add_executable(test_golden ${CMAKE_CURRENT_LIST_DIR}/golden_test.cpp)
target_link_libraries(test_golden PRIVATE pluvant_testsupport GTest::gtest_main)
target_compile_definitions(test_golden PRIVATE
  MAKE_SCAN_DATA_BIN="$<TARGET_FILE:make_scan_data>"
  GOLDEN_SUMS="${CMAKE_CURRENT_LIST_DIR}/golden.sha256")
add_dependencies(test_golden make_scan_data)
gtest_discover_tests(test_golden WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  DISCOVERY_TIMEOUT 60 PROPERTIES LABELS golden TIMEOUT 600)
