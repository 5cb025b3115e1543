# A quick load on a story page over the map, against the same play without
# the save and the load: the input is played twice in fresh user folders
# (XDG_DATA_HOME), once whole and once without the lines between
# "# load begins" and "# load ends". The loaded play must rebuild the map
# for the event and, from FROM (a pinned frame after the load) on, trace
# and draw as the play that never left the page; the loaded play's output
# is compared with GOLDEN as StageRun.cmake does.
# cmake -DTOOL=... -DFOLDER=... -DWORK=... -DFRAMES=N -DSHOTS=K,... -DFROM=K -DINPUT=... -DGOLDEN=...
#       -P MapQuickLoadRun.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/loaded ${WORK}/read)
file(STRINGS ${INPUT} lines ENCODING UTF-8)
set(plain "")
set(skip FALSE)
foreach(line IN LISTS lines)
    if(line MATCHES "^# load begins")
        set(skip TRUE)
    elseif(line MATCHES "^# load ends")
        set(skip FALSE)
    elseif(NOT skip)
        string(APPEND plain "${line}\n")
    endif()
endforeach()
file(WRITE ${WORK}/plain.txt "${plain}")

foreach(run loaded read)
    if(run STREQUAL "loaded")
        set(input ${INPUT})
    else()
        set(input ${WORK}/plain.txt)
    endif()
    set(ENV{XDG_DATA_HOME} ${WORK}/${run})
    execute_process(COMMAND ${TOOL} --stage --game --trace --frames ${FRAMES} --frame-ms 16 --shot ${SHOTS}
                            --input ${input} ${FOLDER} ZELSysMain/Script/Title.txt
                    OUTPUT_VARIABLE ${run} ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${run} run: exit status ${status}:\n${${run}}\n${errors}")
    endif()
endforeach()

string(FIND "${loaded}" "quick save\n" saved)
string(FIND "${loaded}" "map: loaded in an event of " rebuilt)
if(saved LESS 0 OR rebuilt LESS saved)
    message(FATAL_ERROR "no quick save and load of a map event in the loaded run:\n${loaded}")
endif()
string(FIND "${read}" "map: loaded in an event of " rebuilt)
if(NOT rebuilt LESS 0)
    message(FATAL_ERROR "the run without the load loaded:\n${read}")
endif()
foreach(run loaded read)
    string(FIND "${${run}}" "frame ${FROM} " begin)
    if(begin LESS 0)
        message(FATAL_ERROR "the ${run} run pins no frame ${FROM}:\n${${run}}")
    endif()
    string(SUBSTRING "${${run}}" ${begin} -1 ${run}_after)
endforeach()
if(NOT loaded_after STREQUAL read_after)
    message(FATAL_ERROR "from frame ${FROM} the loaded play differs from the play that read on:\n"
                        "${loaded_after}\n--- without the load ---\n${read_after}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../../support/GoldenCompare.cmake)
golden_compare("" loaded ${GOLDEN} errors)
