# The locale test needs a decimal-comma locale; localedef takes seconds, so a fixture builds it
# once into the build tree and later runs reuse it. Where it cannot be built, the test skips.
set(de_locales ${CMAKE_CURRENT_BINARY_DIR}/locales)
add_test(NAME scan.build_de_locale COMMAND sh -c
  "test -d \"$0/de_DE.UTF-8\" || { mkdir -p \"$0\" && localedef -i de_DE -f UTF-8 \"$0/de_DE.UTF-8\" >/dev/null 2>&1 || rm -rf \"$0/de_DE.UTF-8\"; }; exit 0"
  ${de_locales})
set_tests_properties(scan.build_de_locale PROPERTIES FIXTURES_SETUP de_locale LABELS e2e)
pluvant_gtests(test_scan e2e ScanInput.DecimalSeparatorOfTheLocale
  FIXTURES_REQUIRED de_locale ENVIRONMENT PLUVANT_TEST_LOCALES=${de_locales})
list(APPEND PLUVANT_OWN_TESTS ScanInput.DecimalSeparatorOfTheLocale)
