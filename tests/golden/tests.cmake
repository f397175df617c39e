# Whole-scan results against checksums made before any speed work: the data comes from the
# bench generator, so the test builds it and passes its path along.
pluvant_program_path(make_scan_data_path make_scan_data)
target_compile_definitions(test_golden PRIVATE
  MAKE_SCAN_DATA_BIN="${make_scan_data_path}"
  GOLDEN_SUMS="${CMAKE_CURRENT_LIST_DIR}/golden.sha256")
add_dependencies(test_golden make_scan_data)
