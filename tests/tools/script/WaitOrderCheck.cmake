# Battles of the sample waited out over several seeds (BattleWaitInput.txt:
# the player's pieces wait at every turn): at every turn that ends in a
# wait, the order line shown for that turn names, second, the piece that
# acts next, as the next turn's line shows it first. A piece that waits
# acts after the least-waiting other; when that one is charging, its turn
# is the charge let loose, which must show its own line. The check counts
# its cases and asks for some whose next piece was charging, so a run that
# never meets the case fails.
# cmake -DTOOL=... -DFOLDER=... -DINPUT=... -DSETS=a,b -DSEEDS=N -DFRAMES=N -P WaitOrderCheck.cmake
string(REPLACE "," ";" sets "${SETS}")
set(checked 0)
set(charged 0)
set(failures "")
foreach(set IN LISTS sets)
    foreach(seed RANGE 1 ${SEEDS})
        execute_process(COMMAND ${TOOL} --stage --frames ${FRAMES} --frame-ms 16 --game --trace --input ${INPUT}
                                --battle ${set} --seed ${seed} ${FOLDER} ZELSysGame/Script/Battle.txt
                        OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "${set} seed ${seed}: exit status ${status}\n${errors}")
        endif()
        # Semicolons, brackets and backslashes would split or join the
        # lines of a list.
        string(REPLACE ";" "," output "${output}")
        string(REPLACE "\\" "/" output "${output}")
        string(REPLACE "[" "(" output "${output}")
        string(REPLACE "]" ")" output "${output}")
        string(REPLACE "\n" ";" lines "${output}")
        set(previous "")
        set(waited FALSE)
        set(fell FALSE)
        foreach(line IN LISTS lines)
            if(line MATCHES "^battle: order (.*)$")
                string(REPLACE " → " ";" current "${CMAKE_MATCH_1}")
                list(LENGTH previous count)
                if(waited AND NOT fell AND count GREATER 1)
                    list(GET previous 1 predicted)
                    list(GET current 0 next)
                    math(EXPR checked "${checked} + 1")
                    if(predicted MATCHES "（溜め）$")
                        math(EXPR charged "${charged} + 1")
                    endif()
                    if(NOT predicted STREQUAL next)
                        string(APPEND failures "${set} seed ${seed}: the line said ${predicted} next, then ${next} acted\n")
                    endif()
                endif()
                set(previous "${current}")
                set(waited FALSE)
                set(fell FALSE)
            elseif(line MATCHES "^battle: [^ ]+ waits")
                set(waited TRUE)
            elseif(line MATCHES "RemovePiece")
                # A piece that falls in between may have been the next.
                set(fell TRUE)
            endif()
        endforeach()
    endforeach()
endforeach()
message(STATUS "${checked} waits checked, ${charged} before a charge let loose")
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
if(checked LESS 40 OR charged LESS 2)
    message(FATAL_ERROR "too few cases: ${checked} waits, ${charged} before a charge")
endif()
