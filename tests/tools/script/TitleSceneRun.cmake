# The game's title scene, run twice in one fresh user folder (XDG_DATA_HOME):
# the first run cannot skip the opening and ends with the user files
# written; the second, on those files, can; a third and a fourth run, when
# given, come after them with frames and shots of their own. Each run's standard output
# (the scenes' trace and the frames' checksums) is compared with its golden
# file.
# cmake -DTOOL=... -DFOLDER=... -DWORK=... -DFRAMES=N -DSHOTS=K,...
#       -DFIRST_INPUT=... -DFIRST_GOLDEN=... -DSECOND_INPUT=... -DSECOND_GOLDEN=...
#       [-DTHIRD_INPUT=... -DTHIRD_GOLDEN=... -DTHIRD_FRAMES=N -DTHIRD_SHOTS=K,...]
#       [-DFOURTH_INPUT=... -DFOURTH_GOLDEN=... -DFOURTH_FRAMES=N -DFOURTH_SHOTS=K,...] -P TitleSceneRun.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../support/GoldenCompare.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(FIRST_FRAMES ${FRAMES})
set(SECOND_FRAMES ${FRAMES})
set(FIRST_SHOTS ${SHOTS})
set(SECOND_SHOTS ${SHOTS})
foreach(run FIRST SECOND THIRD FOURTH)
    if(NOT DEFINED ${run}_INPUT)
        continue()
    endif()
    golden_pictures(pictures ${${run}_GOLDEN})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK} ${TOOL} --stage --game --trace
                            --frames ${${run}_FRAMES} --frame-ms 16 --input ${${run}_INPUT} --shot ${${run}_SHOTS}
                            ${pictures}
                            ${FOLDER} ZELSysMain/Script/Title.txt
                    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${run} run: exit status ${status}:\n${output}\n${errors}")
    endif()
    golden_compare("${run} run" output ${${run}_GOLDEN} errors)
endforeach()
