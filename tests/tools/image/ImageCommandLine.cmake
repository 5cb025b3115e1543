# Converts pictures through the tool and checks the files, the codes printed
# and the exit statuses.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/out)
execute_process(COMMAND ${MAKE} ${WORK} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "making the fixtures failed: ${status}")
endif()

function(run expected_status)
    execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE err)
    if(NOT status EQUAL expected_status)
        message(FATAL_ERROR "quenmarch-image ${ARGN}: status ${status}, wanted ${expected_status}\n${err}")
    endif()
    set(err "${err}" PARENT_SCOPE)
endfunction()

# TGA → PNG → BMP gives back the BMP of the same picture, byte for byte.
run(0 ${WORK}/picture.tga ${WORK}/out/step.png)
run(0 ${WORK}/out/step.png ${WORK}/out/back.BMP)
file(SHA256 ${WORK}/picture.bmp want)
file(SHA256 ${WORK}/out/back.BMP got)
if(NOT want STREQUAL got)
    message(FATAL_ERROR "TGA → PNG → BMP changed the picture")
endif()
if(EXISTS ${WORK}/out/back.BMP.tmp)
    message(FATAL_ERROR "a temporary file was left behind")
endif()
run(0 ${WORK}/picture.bmp ${WORK}/out/photo.jpg)

# Files the engine cannot read: the reader's code and status 1, no output.
run(1 ${WORK}/packed.tga ${WORK}/out/x.png)
if(NOT err MATCHES "code 200")
    message(FATAL_ERROR "run-length TGA: wanted code 200, got: ${err}")
endif()
run(1 ${WORK}/cut.png ${WORK}/out/x.png)
if(NOT err MATCHES "code 4")
    message(FATAL_ERROR "cut PNG: wanted code 4, got: ${err}")
endif()
run(1 ${WORK}/missing.png ${WORK}/out/x.png)
if(EXISTS ${WORK}/out/x.png)
    message(FATAL_ERROR "a failed conversion wrote a file")
endif()

# Kinds that are not written are named, and a wrong argument count.
run(2 ${WORK}/picture.bmp ${WORK}/out/x.gif)
if(NOT err MATCHES "\"gif\" are not written")
    message(FATAL_ERROR "unknown output kind: the message does not name it: ${err}")
endif()
run(2 ${WORK}/picture.bmp ${WORK}/out/x.tga)
if(NOT err MATCHES "\"tga\" are not written")
    message(FATAL_ERROR "TGA output: the message does not name the kind: ${err}")
endif()
run(2 ${WORK}/picture.bmp)

# A name the engine cannot spell is refused, and nothing is written under a
# substitute name.
file(MAKE_DIRECTORY ${WORK}/spell)
run(2 ${WORK}/picture.bmp "${WORK}/spell/\u00e9t\u00e9\U0001F600.png")
if(NOT err MATCHES "outside CP932")
    message(FATAL_ERROR "unspellable name: wanted a message, got: ${err}")
endif()
file(GLOB written ${WORK}/spell/*)
if(written)
    message(FATAL_ERROR "unspellable name: files were written: ${written}")
endif()

# A save that fails (the name is taken by a folder, so the final rename
# fails) reports one line and leaves no temporary file.
file(MAKE_DIRECTORY ${WORK}/out/taken.png)
run(1 ${WORK}/picture.bmp ${WORK}/out/taken.png)
string(STRIP "${err}" stripped)
if(NOT stripped MATCHES "the writer failed with code" OR stripped MATCHES "\n" OR err MATCHES "message box")
    message(FATAL_ERROR "failed save: wanted one line, got: ${err}")
endif()
if(EXISTS ${WORK}/out/taken.png.tmp)
    message(FATAL_ERROR "failed save: the temporary file was left behind")
endif()
