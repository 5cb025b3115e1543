# Compiles the story script SCRIPT over the story definitions of FOLDER with
# quenmarch-script --check --adv --dump OUT and compares the pages with GOLDEN.
execute_process(COMMAND ${TOOL} --check --adv --dump ${OUT} ${FOLDER} ${SCRIPT} RESULT_VARIABLE result
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "quenmarch-script --check --adv ${SCRIPT} failed with ${result}:\n${errors}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${GOLDEN} RESULT_VARIABLE differs)
if(differs)
    message(FATAL_ERROR "the pages of ${SCRIPT} (${OUT}) differ from ${GOLDEN}")
endif()
