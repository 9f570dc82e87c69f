# ctest runs each GoogleTest suite of a test executable as one test, in a
# process of its own: "test_<folder>.<Suite>" runs the executable with
# --gtest_filter=<Suite>.*. A process per suite instead of one per test
# starts the sanitizers and the toolkit a few hundred times instead of a
# few thousand; a failing test is named in the suite's output, and a crash
# ends only its suite.
#
# Included by ctest (through the directory's TEST_INCLUDE_FILES) with
# SUITES_EXE, SUITES_TARGET, SUITES_LIST and SUITES_ENV set: lists the
# suites when the executable is newer than the list, then adds the tests.

if(NOT EXISTS "${SUITES_LIST}" OR "${SUITES_EXE}" IS_NEWER_THAN "${SUITES_LIST}")
  execute_process(COMMAND "${SUITES_EXE}" --gtest_list_tests
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc TIMEOUT 120)
  set(_text "")
  if(NOT _rc EQUAL 0)
    # The listing itself failed: one test that runs it again and fails.
    string(APPEND _text "add_test([=[${SUITES_TARGET}.listing]=] [=[${SUITES_EXE}]=] --gtest_list_tests)\n")
  else()
    string(REPLACE ";" "\\;" _out "${_out}")
    string(REPLACE "\n" ";" _lines "${_out}")
    foreach(_line IN LISTS _lines)
      # "Suite." or "Prefix/Suite.  # TypeParam = ..." starts a suite;
      # its tests follow indented.
      if(_line MATCHES "^([A-Za-z0-9_/]+)\\.( *#.*)?$")
        set(_suite "${CMAKE_MATCH_1}")
        set(_name "${SUITES_TARGET}.${_suite}")
        string(APPEND _text
          "add_test([=[${_name}]=] [=[${SUITES_EXE}]=] [=[--gtest_filter=${_suite}.*]=])\n"
          "set_tests_properties([=[${_name}]=] PROPERTIES SKIP_RETURN_CODE 77"
          " ENVIRONMENT [=[${SUITES_ENV}]=])\n")
      endif()
    endforeach()
  endif()
  file(WRITE "${SUITES_LIST}" "${_text}")
endif()
include("${SUITES_LIST}")
