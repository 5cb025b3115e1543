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

# Kinds that are not written, and a wrong argument count.
run(2 ${WORK}/picture.bmp ${WORK}/out/x.gif)
run(2 ${WORK}/picture.bmp ${WORK}/out/x.tga)
run(2 ${WORK}/picture.bmp)
