# Runs quenmarch-campaign --trace --turns TURNS FOLDER and compares its output
# with GOLDEN; the run itself checks that every traced state survives writing
# and reading.
execute_process(COMMAND ${TOOL} --trace --turns ${TURNS} ${FOLDER} OUTPUT_FILE ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "quenmarch-campaign --trace failed with ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${GOLDEN} RESULT_VARIABLE differs)
if(differs)
    message(FATAL_ERROR "the trace ${OUT} differs from ${GOLDEN}")
endif()
