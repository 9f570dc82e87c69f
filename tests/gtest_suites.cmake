# ctest runs each GoogleTest suite of a test executable as one test, in a
# process of its own: "test_<folder>.<Suite>" runs the executable with
# --gtest_filter=<Suite>.*. A process per suite instead of one per test
# starts the sanitizers and the toolkit a few hundred times instead of a
# few thousand; a failing test is named in the suite's output, and a crash
# ends only its suite.
#
# Included by ctest (through the directory's TEST_INCLUDE_FILES) with
# SUITES_EXE, SUITES_TARGET, SUITES_LIST, SUITES_ENV and SUITES_LAUNCHER
# set. The suites are listed again when the executable (or this file) is
# newer than the kept list; the tests are added each time, every one run
# through the launcher (tests/support/isolate.sh and its root, a list).

if(NOT EXISTS "${SUITES_LIST}" OR "${SUITES_EXE}" IS_NEWER_THAN "${SUITES_LIST}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${SUITES_LIST}")
  execute_process(COMMAND "${SUITES_EXE}" --gtest_list_tests
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc TIMEOUT 120)
  set(_suites "")
  if(_rc EQUAL 0)
    string(REPLACE ";" "\\;" _out "${_out}")
    string(REPLACE "\n" ";" _lines "${_out}")
    foreach(_line IN LISTS _lines)
      # "Suite." or "Prefix/Suite.  # TypeParam = ..." starts a suite;
      # its tests follow indented.
      if(_line MATCHES "^([A-Za-z0-9_/]+)\\.( *#.*)?$")
        list(APPEND _suites "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    file(WRITE "${SUITES_LIST}" "set(_listed TRUE)\nset(_suites [=[${_suites}]=])\n")
  else()
    file(WRITE "${SUITES_LIST}" "set(_listed FALSE)\nset(_suites \"\")\n")
  endif()
endif()
include("${SUITES_LIST}")

if(NOT _listed)
  # The listing itself failed: one test that runs it again and fails.
  add_test("${SUITES_TARGET}.listing" ${SUITES_LAUNCHER} "${SUITES_EXE}" --gtest_list_tests)
endif()
foreach(_suite IN LISTS _suites)
  set(_name "${SUITES_TARGET}.${_suite}")
  add_test("${_name}" ${SUITES_LAUNCHER} "${SUITES_EXE}" "--gtest_filter=${_suite}.*")
  set_tests_properties("${_name}" PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT "${SUITES_ENV}")
endforeach()
