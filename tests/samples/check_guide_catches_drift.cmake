# The guide check fails when a program of the guide changes but the page does
# not: runs scripts/check_guide on a copy of the page with one line changed.
# Expects SOURCE_DIR, WORK_DIR and PYTHON.
file(READ ${SOURCE_DIR}/docs/guide.md page)
string(REPLACE "MainQueue::useHostDrain();" "MainQueue::useHostDrain(); // changed" drifted
               "${page}")
if(drifted STREQUAL page)
  message(FATAL_ERROR "the guide no longer shows MainQueue::useHostDrain();")
endif()
file(WRITE ${WORK_DIR}/guide.md "${drifted}")
execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/scripts/check_guide ${WORK_DIR}/guide.md
                        ${SOURCE_DIR}
                RESULT_VARIABLE exit_code ERROR_VARIABLE errors)
string(FIND "${errors}" "differs from samples/guide/offline_search.cpp" found)
if(exit_code EQUAL 0 OR found EQUAL -1)
  message(FATAL_ERROR "the check missed the change (exit ${exit_code}):\n${errors}")
endif()
