# The save/load and configuration screens over the game's title, with the
# build's save slots: a first run in a fresh user folder (XDG_DATA_HOME)
# writes the user files; the slots the campaign tool writes (play slots
# after turns 1, 3 and 5, a quick and an auto save) go beside them; the
# second run's standard output (the scenes' trace and the frames'
# checksums) is compared with the golden file.
# cmake -DTOOL=... -DCAMPAIGN=... -DFOLDER=... -DWORK=... -DFRAMES=N -DSHOTS=K,...
#       -DFIRST_INPUT=... -DINPUT=... -DGOLDEN=... -P SaveLoadSceneRun.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../support/GoldenCompare.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home ${WORK}/saves)
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK}/home ${TOOL} --stage --game --frames 1500
                        --frame-ms 16 --input ${FIRST_INPUT} ${FOLDER} ZELSysMain/Script/Title.txt
                OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "first run: exit status ${status}:\n${errors}")
endif()
execute_process(COMMAND ${CAMPAIGN} --turns ${FOLDER}/ZELGame/Demo/Turns.txt --save ${WORK}/saves ${FOLDER}
                OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "quenmarch-campaign --save: exit status ${status}:\n${errors}")
endif()
# The user folder is the one the first run wrote its share file into.
file(GLOB_RECURSE share ${WORK}/home/*/ZELShare.dat)
list(LENGTH share found)
if(NOT found EQUAL 1)
    message(FATAL_ERROR "the first run left ${found} share files under ${WORK}/home")
endif()
get_filename_component(user ${share} DIRECTORY)
file(GLOB slots ${WORK}/saves/ZELPlay*.dat ${WORK}/saves/ZELQuick*.dat ${WORK}/saves/ZELAuto*.dat)
file(COPY ${slots} DESTINATION ${user})
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK}/home ${TOOL} --stage --game --trace
                        --frames ${FRAMES} --frame-ms 16 --input ${INPUT} --shot ${SHOTS}
                        ${FOLDER} ZELSysMain/Script/Title.txt
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "exit status ${status}:\n${output}\n${errors}")
endif()
# The switches the settings screen turned off (初期化 leaves them) are in
# the configuration the run wrote at its end, for the next start to read.
file(READ ${user}/ZELConfig.ini config)
foreach(line "IsAutoSave\t\t= false" "IsCautionSave\t\t= false")
    string(FIND "${config}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${user}/ZELConfig.ini lacks \"${line}\":\n${config}")
    endif()
endforeach()
golden_compare("" output ${GOLDEN} errors)
