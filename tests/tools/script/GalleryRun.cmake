# The gallery and the backlog over a played sample, in one fresh user folder
# (XDG_DATA_HOME): a first run plays a new game through the prologue (its
# output is not compared; it must end cleanly), then the gallery run, the
# backlog run, the gallery-by-keys run and the run by the mouse and keys in
# turn each compare the scenes' trace and the frames' checksums with their
# golden files.
# cmake -DTOOL=... -DFOLDER=... -DWORK=... -DPLAY_INPUT=... -DPLAY_FRAMES=N
#       -DGALLERY_INPUT=... -DGALLERY_FRAMES=N -DGALLERY_SHOTS=K,... -DGALLERY_GOLDEN=...
#       -DBACKLOG_INPUT=... -DBACKLOG_FRAMES=N -DBACKLOG_SHOTS=K,... -DBACKLOG_GOLDEN=...
#       -DKEYS_INPUT=... -DKEYS_FRAMES=N -DKEYS_SHOTS=K,... -DKEYS_GOLDEN=...
#       -DMIXED_INPUT=... -DMIXED_FRAMES=N -DMIXED_SHOTS=K,... -DMIXED_GOLDEN=... -P GalleryRun.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../support/GoldenCompare.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK} ${TOOL} --stage --game --trace
                        --frames ${PLAY_FRAMES} --frame-ms 16 --input ${PLAY_INPUT} ${FOLDER} ZELSysMain/Script/Title.txt
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "play run: exit status ${status}:\n${output}\n${errors}")
endif()
foreach(run GALLERY BACKLOG KEYS MIXED)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK} ${TOOL} --stage --game --trace
                            --frames ${${run}_FRAMES} --frame-ms 16 --input ${${run}_INPUT} --shot ${${run}_SHOTS}
                            ${FOLDER} ZELSysMain/Script/Title.txt
                    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${run} run: exit status ${status}:\n${output}\n${errors}")
    endif()
    golden_compare("${run} run" output ${${run}_GOLDEN} errors)
endforeach()
