# cmake -DNOTES=<build>/Testing/Temporary/skipped.txt -P skipped_tests.cmake
# Run by ctest after the tests (CTestCustom.cmake): ctest marks a skipped test "Skipped" but
# does not say why, so this lists the reasons the test programs noted
# (tests/support/skip_notes.cpp), then removes the notes.
if(NOT EXISTS "${NOTES}")
  return()
endif()
file(STRINGS "${NOTES}" skipped)
file(REMOVE "${NOTES}")
if(skipped)
  list(REMOVE_DUPLICATES skipped)
  list(SORT skipped)
  list(LENGTH skipped count)
  list(JOIN skipped "\n  " text)
  message("Skipped tests (${count}) and why:\n  ${text}")
endif()
