# Runs one battle three times: at battle speed 1, at battle speed 10
# (--battle-speed), and at speed 1 with Ctrl held from the first frame (an
# input file of INPUT's lines and "1 hold 17"). The three traces must agree
# once the frame checksums, which only say when things happened, are gone;
# those checksums must differ from the normal run's (a faster battle looks
# different frame by frame: its banners and effects are over sooner).
# cmake -DTOOL=... -DFOLDER=... -DSCRIPT=... -DINPUT=... -DWORK=... -DBATTLE=set -DSEED=N -DFRAMES=N -P BattleSpeedRun.cmake
file(MAKE_DIRECTORY ${WORK})
file(READ ${INPUT} input)
file(WRITE ${WORK}/CtrlInput.txt "${input}1 hold 17\n")
# Every 25th frame's checksum: where they fall in the trace shows how fast
# the battle went.
set(shots "")
foreach(frame RANGE 25 ${FRAMES} 25)
    string(APPEND shots "${frame},")
endforeach()
string(REGEX REPLACE ",$" "" shots "${shots}")
set(common --stage --game --trace --frames ${FRAMES} --frame-ms 16 --shot ${shots} --battle ${BATTLE} --seed ${SEED})
foreach(run normal fast ctrl)
    set(extra --input ${INPUT})
    if(run STREQUAL "fast")
        list(APPEND extra --battle-speed 10)
    elseif(run STREQUAL "ctrl")
        set(extra --input ${WORK}/CtrlInput.txt)
    endif()
    execute_process(COMMAND ${TOOL} ${common} ${extra} ${FOLDER} ${SCRIPT}
                    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${run}: exit status ${status}:\n${output}\n${errors}")
    endif()
    string(FIND "${output}" "battle returned" returned)
    if(returned EQUAL -1)
        message(FATAL_ERROR "${run}: the battle did not return in ${FRAMES} frames:\n${output}")
    endif()
    string(REGEX MATCHALL "frame [0-9]+ [0-9a-f]+" ${run}_frames "${output}")
    string(REGEX REPLACE "frame [0-9]+ [0-9a-f]+\n" "" ${run}_trace "${output}")
endforeach()
foreach(run fast ctrl)
    if(NOT ${run}_trace STREQUAL normal_trace)
        message(FATAL_ERROR "the ${run} run's trace differs from the normal one:\n${${run}_trace}\n---- normal:\n${normal_trace}")
    endif()
    if(${run}_frames STREQUAL normal_frames)
        message(FATAL_ERROR "the ${run} run's frames are the normal run's: the speed changed nothing")
    endif()
endforeach()
