# PIL makes the fixtures and the engine reads them; the engine writes and PIL
# reads back. A missing python3 or PIL fails the test: tools/install-deps
# installs them, and a check that silently did nothing would prove nothing.
set(python "")
# The system's interpreter first: another one on the search path (a user's
# own installation) usually lacks the system's packages.
foreach(candidate /usr/bin/python3 python3)
    execute_process(COMMAND ${candidate} -c "import PIL" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status STREQUAL "0")
        set(python ${candidate})
        break()
    endif()
endforeach()
if(python STREQUAL "")
    message(FATAL_ERROR "python3 with PIL is missing: install Debian's python3-pil (tools/install-deps does)")
endif()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status STREQUAL "0")
        message(FATAL_ERROR "${ARGN}: status ${status}\n${out}${err}")
    endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
run(${python} ${SCRIPT} make ${WORK})
run(${COMPARE} compare ${WORK})
run(${COMPARE} write ${WORK})
run(${python} ${SCRIPT} decode ${WORK})
run(${COMPARE} check ${WORK})
