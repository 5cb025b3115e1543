# The battle runner on a folder whose definitions hold no battle condition:
# a copy of the sample data without its battle events, the music's and
# voices' conditions that name a battle built-in made true. The battle script
# is compiled before any battle scene exists, so the run must know the
# battle's names by itself; it must then answer as the run on the sample does.
# cmake -DTOOL=... -DFOLDER=... -DSCRIPT=... -DWORK=... -DBATTLE=set -DSEED=N -DFRAMES=N -P BattleAnyFolder.cmake
set(copied ${WORK}/data)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${FOLDER}/ DESTINATION ${copied})
file(GLOB definitions ${copied}/ZELGame/Define/*.txt ${copied}/ZELEvent/Define/*.txt)
foreach(file IN LISTS definitions)
    execute_process(COMMAND iconv -f CP932 -t UTF-8 ${file} OUTPUT_VARIABLE text RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "cannot read ${file}")
    endif()
    if(NOT text MATCHES "Battle_|timing = \"(Battle|戦闘)")
        continue()
    endif()
    # Every event of a battle timing goes (its condition is compiled with
    # the battle's names); the music's and voices' conditions that name a
    # battle built-in become true.
    string(REGEX REPLACE "[^\n]*timing = \"(Battle|戦闘)[^\n]*\n" "" text "${text}")
    string(REGEX REPLACE "条件 = \"[^\"\n]*Battle_[^\"\n]*\"" "条件 = \"true\"" text "${text}")
    if(text MATCHES "Battle_|timing = \"(Battle|戦闘)")
        message(FATAL_ERROR "${file} still holds a battle condition: the fixture must learn its new form")
    endif()
    # Definition files end their lines with CR LF.
    string(REPLACE "\r" "" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${file}.utf8 "${text}")
    execute_process(COMMAND iconv -f UTF-8 -t CP932 ${file}.utf8 OUTPUT_FILE ${file})
    file(REMOVE ${file}.utf8)
endforeach()
set(arguments --stage --game --frames ${FRAMES} --frame-ms 16 --battle ${BATTLE} --seed ${SEED})
foreach(run sample copy)
    set(folder ${FOLDER})
    if(run STREQUAL "copy")
        set(folder ${copied})
    endif()
    execute_process(COMMAND ${TOOL} ${arguments} ${folder} ${SCRIPT}
                    OUTPUT_VARIABLE ${run}_output ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${run}: exit status ${status}:\n${${run}_output}\n${errors}")
    endif()
endforeach()
if(NOT copy_output STREQUAL sample_output)
    message(FATAL_ERROR "the copy's run differs from the sample's:\n${copy_output}\n---- sample:\n${sample_output}")
endif()
file(REMOVE_RECURSE ${WORK})
