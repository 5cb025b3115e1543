# quenmarch-script --check --flow on the sample's chapter one and on hostile
# flows written here: each exits with its status and, for a fault, names its
# box's code on standard error.
# cmake -DTOOL=... -DFOLDER=... -DWORK=... -P CheckFlows.cmake
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/Self.txt "#include \"Self.txt\"\r\n")
file(WRITE ${WORK}/CycleA.txt "#include \"CycleB.txt\"\r\n")
file(WRITE ${WORK}/CycleB.txt "#include \"CycleA.txt\"\r\n")
string(REPEAT "{" 100000 opened)
file(WRITE ${WORK}/Deep.txt "method Main() ${opened}\r\n")
set(cases "int $x = 0;\r\nmethod Main() { switch ($x) {\r\n")
# In blocks of a thousand: appending each line to the whole text copies it
# every time, which made the text alone take minutes.
foreach(block RANGE 0 49)
    set(lines "")
    foreach(line RANGE 1 1000)
        math(EXPR i "${block} * 1000 + ${line}")
        string(APPEND lines "case ${i}: operate $x = ${i};\r\n")
    endforeach()
    string(APPEND cases "${lines}")
endforeach()
file(WRITE ${WORK}/Cases.txt "${cases}} }\r\n")

function(check folder file status errors)
    execute_process(COMMAND ${TOOL} --check --flow ${folder} ${file}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE stderr)
    if(NOT result EQUAL status)
        message(FATAL_ERROR "${file}: exit status ${result}, expected ${status}\n${output}\n${stderr}")
    endif()
    if(NOT stderr MATCHES "${errors}")
        message(FATAL_ERROR "${file}: standard error does not name ${errors}:\n${stderr}")
    endif()
endfunction()

check(${FOLDER} ZELGame/Story/Flow/Chapter1.txt 0 "")
check(${WORK} Self.txt 2 "40197-216")
check(${WORK} CycleA.txt 2 "40197-216")
check(${WORK} Deep.txt 2 "40197-233")
check(${WORK} Cases.txt 0 "")
