# A stored save the build cannot read: the user files of FIXTURE with SLOT
# damaged as DAMAGE says: "newer" raises its version field (a little-endian
# int32 after the 8-byte magic) to 0x7fffffff, "cut" keeps its first half.
# Loading it must show the Data Error box naming the file, with CAUSE (a
# regular expression) on its cause line, and leave the play as it was, and
# the title must stay usable (LOAD leaves the load screen and ends the game
# from the title).
# cmake -DTOOL=... -DFOLDER=... -DWORK=... -DFIXTURE=folder -DSLOT=name -DDAMAGE=newer|cut -DCAUSE=regex
#       -DLOAD=file -P FixtureRefused.cmake
file(REMOVE_RECURSE ${WORK})
set(user ${WORK}/user/Varlo/Quenmarch/UserData)
file(COPY ${FIXTURE}/ DESTINATION ${user})
file(SIZE ${user}/${SLOT} size)
if(DAMAGE STREQUAL "newer")
    execute_process(COMMAND sh -c "printf '\\377\\377\\377\\177' | dd of='${user}/${SLOT}' bs=1 seek=8 conv=notrunc 2>/dev/null"
                    RESULT_VARIABLE status)
    file(READ ${user}/${SLOT} head LIMIT 12 HEX)
    if(NOT status EQUAL 0 OR NOT head MATCHES "ffffff7f$")
        message(FATAL_ERROR "could not raise the version of ${user}/${SLOT}: ${head}")
    endif()
else()
    math(EXPR half "${size} / 2")
    execute_process(COMMAND truncate -s ${half} ${user}/${SLOT} RESULT_VARIABLE status)
    file(SIZE ${user}/${SLOT} cut)
    if(NOT status EQUAL 0 OR NOT cut EQUAL half)
        message(FATAL_ERROR "could not cut ${user}/${SLOT} to ${half} bytes")
    endif()
endif()
set(ENV{XDG_DATA_HOME} ${WORK}/user)
execute_process(COMMAND ${TOOL} --stage --game --trace --frames 1500 --frame-ms 16 --input ${LOAD}
                        ${FOLDER} ZELSysMain/Script/Title.txt
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "exit status ${status}:\n${output}\n${errors}")
endif()
foreach(expected "\\[message box\\] Data Error\n[^[]*\n${user}/${SLOT}\n" "cause\\] ${CAUSE}")
    if(NOT errors MATCHES "${expected}")
        message(FATAL_ERROR "no \"${expected}\" among the boxes:\n${errors}")
    endif()
endforeach()
foreach(expected "\nSaveLoad load failed ${SLOT}\n" "\nTitle posts the close\n")
    if(NOT output MATCHES "${expected}")
        message(FATAL_ERROR "no \"${expected}\" in the trace:\n${output}")
    endif()
endforeach()
if(output MATCHES "\nMap mode")
    message(FATAL_ERROR "a map started from a refused save:\n${output}")
endif()
