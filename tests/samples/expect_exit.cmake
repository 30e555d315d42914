# Runs PROGRAM with ARGUMENTS and checks that it exits with EXPECTED_EXIT and
# says EXPECTED_TEXT on its error output, or EXPECTED_OUTPUT at the start of
# its standard output.
execute_process(COMMAND ${PROGRAM} ${ARGUMENTS} RESULT_VARIABLE exit_code ERROR_VARIABLE errors
                OUTPUT_VARIABLE output)
if(NOT exit_code EQUAL EXPECTED_EXIT)
  message(FATAL_ERROR "exit code ${exit_code}, expected ${EXPECTED_EXIT}\n${output}\n${errors}")
endif()
if(DEFINED EXPECTED_TEXT)
  string(FIND "${errors}" "${EXPECTED_TEXT}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "error output lacks '${EXPECTED_TEXT}':\n${errors}")
  endif()
endif()
if(DEFINED EXPECTED_OUTPUT)
  string(FIND "${output}" "${EXPECTED_OUTPUT}" found)
  if(NOT found EQUAL 0)
    message(FATAL_ERROR "standard output does not start with '${EXPECTED_OUTPUT}':\n${output}")
  endif()
endif()
