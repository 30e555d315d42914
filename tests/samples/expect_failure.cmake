# Runs PROGRAM with ARGUMENTS and checks that it exits with EXPECTED_EXIT and
# says EXPECTED_TEXT on its error output.
execute_process(COMMAND ${PROGRAM} ${ARGUMENTS} RESULT_VARIABLE exit_code ERROR_VARIABLE errors
                OUTPUT_VARIABLE output)
if(NOT exit_code EQUAL EXPECTED_EXIT)
  message(FATAL_ERROR "exit code ${exit_code}, expected ${EXPECTED_EXIT}\n${output}\n${errors}")
endif()
string(FIND "${errors}" "${EXPECTED_TEXT}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "error output lacks '${EXPECTED_TEXT}':\n${errors}")
endif()
