# The game's title scene, run twice in one fresh user folder (XDG_DATA_HOME):
# the first run cannot skip the opening and ends with the user files
# written; the second, on those files, can. Each run's standard output (the
# scenes' trace and the frames' checksums) is compared with its golden file.
# cmake -DTOOL=... -DFOLDER=... -DWORK=... -DFRAMES=N -DSHOTS=K,...
#       -DFIRST_INPUT=... -DFIRST_GOLDEN=... -DSECOND_INPUT=... -DSECOND_GOLDEN=... -P TitleSceneRun.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(run FIRST SECOND)
    # QM_GOLDEN_PNG=folder also writes the pinned frames as pictures.
    set(pictures)
    if(DEFINED ENV{QM_GOLDEN_PNG})
        get_filename_component(stem ${${run}_GOLDEN} NAME_WE)
        file(MAKE_DIRECTORY $ENV{QM_GOLDEN_PNG}/${stem})
        set(pictures --png $ENV{QM_GOLDEN_PNG}/${stem})
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK} ${TOOL} --stage --game --trace
                            --frames ${FRAMES} --frame-ms 16 --input ${${run}_INPUT} --shot ${SHOTS} ${pictures}
                            ${FOLDER} ZELSysMain/Script/Title.txt
                    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${run} run: exit status ${status}:\n${output}\n${errors}")
    endif()
    # QM_UPDATE_GOLDEN=1 in the environment rewrites the goldens instead.
    if(DEFINED ENV{QM_UPDATE_GOLDEN})
        file(WRITE ${${run}_GOLDEN} "${output}")
    endif()
    file(READ ${${run}_GOLDEN} expected)
    if(NOT output STREQUAL expected)
        message(FATAL_ERROR "${run} run: output differs from ${${run}_GOLDEN}:\n${output}\n${errors}")
    endif()
endforeach()
