# Compiles the story script SCRIPT over the story definitions of FOLDER with
# quenmarch-script --check --adv --dump OUT and compares the pages with GOLDEN.
execute_process(COMMAND ${TOOL} --check --adv --dump ${OUT} ${FOLDER} ${SCRIPT} RESULT_VARIABLE result
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "quenmarch-script --check --adv ${SCRIPT} failed with ${result}:\n${errors}")
endif()
# A node whose fields the dump does not know would hide what the engine runs.
file(STRINGS ${OUT} hidden REGEX "fields=\"[?]\"")
if(hidden)
    message(FATAL_ERROR "the dump of ${SCRIPT} hides the fields of: ${hidden}")
endif()
if(DEFINED ENV{QM_UPDATE_GOLDEN})
    file(COPY_FILE ${OUT} ${GOLDEN})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${GOLDEN} RESULT_VARIABLE differs)
if(differs)
    message(FATAL_ERROR "the pages of ${SCRIPT} (${OUT}) differ from ${GOLDEN}")
endif()
