# Runs the tool with --stage and compares its standard output (traces, and
# the checksums of the frames listed in SHOTS when given) with GOLDEN:
# cmake -DTOOL=... -DFOLDER=... -DSCRIPT=... -DGOLDEN=... -DFRAMES=N [-DSHOTS=K,...]
#       [-DCALL=method] [-DINPUT=file] [-DGAME=1] [-DTRACE=1] [-DBATTLE=set] [-DSEED=N] [-DFLOW=file]
#       [-DEVENT=SCRIPT[:PAGE]] [-DHOME=folder] [-DWALL_CLOCK=1] -P StageRun.cmake
# HOME: a fresh user folder (XDG_DATA_HOME) made for the run.
include(${CMAKE_CURRENT_LIST_DIR}/../../support/GoldenCompare.cmake)
set(arguments --stage --frames ${FRAMES} --frame-ms 16)
if(DEFINED SHOTS)
    list(APPEND arguments --shot ${SHOTS})
endif()
if(DEFINED CALL)
    list(APPEND arguments --call ${CALL})
endif()
if(DEFINED GAME)
    list(APPEND arguments --game)
endif()
if(DEFINED TRACE)
    list(APPEND arguments --trace)
endif()
if(DEFINED INPUT)
    list(APPEND arguments --input ${INPUT})
endif()
if(DEFINED BATTLE)
    list(APPEND arguments --battle ${BATTLE} --seed ${SEED})
elseif(DEFINED SEED)
    # A whole play: every generator starts from SEED, as the recorded plays'.
    list(APPEND arguments --seed ${SEED})
endif()
if(DEFINED FLOW)
    list(APPEND arguments --flow ${FLOW})
endif()
if(DEFINED HOME)
    file(REMOVE_RECURSE ${HOME})
    file(MAKE_DIRECTORY ${HOME})
    set(ENV{XDG_DATA_HOME} ${HOME})
endif()
if(DEFINED EVENT)
    list(APPEND arguments --event ${EVENT})
endif()
if(DEFINED SHOTS)
    golden_pictures(pictures ${GOLDEN})
    list(APPEND arguments ${pictures})
endif()
execute_process(COMMAND ${TOOL} ${arguments} ${FOLDER} ${SCRIPT}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "exit status ${status}:\n${output}\n${errors}")
endif()
# WALL_CLOCK: the saves' clock readings (the time of day a save was made,
# which the save screen shows) are left out.
if(DEFINED WALL_CLOCK)
    string(REGEX REPLACE "year=[0-9]+, month=[0-9]+, day=[0-9]+, hour=[0-9]+, min=[0-9]+"
                         "year=*, month=*, day=*, hour=*, min=*" output "${output}")
endif()
golden_compare("" output ${GOLDEN} errors)
