# Runs quenmarch-defs --dump FOLDER and compares its output with GOLDEN.
execute_process(COMMAND ${TOOL} --dump ${FOLDER} OUTPUT_FILE ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "quenmarch-defs --dump failed with ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${GOLDEN} RESULT_VARIABLE differs)
if(differs)
    message(FATAL_ERROR "the dump ${OUT} differs from ${GOLDEN}")
endif()
