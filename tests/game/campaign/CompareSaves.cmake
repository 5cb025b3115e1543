# Runs quenmarch-campaign --save OUT/saves over the sample turns, then
# --slots OUT/saves --page OUT/page/Slots.txt, and compares the user files
# and the slots page with the goldens in GOLDEN (every clock is fixed).
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/page)
execute_process(COMMAND ${TOOL} --turns ${TURNS} --save ${OUT}/saves ${FOLDER} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "quenmarch-campaign --save failed with ${result}")
endif()
execute_process(COMMAND ${TOOL} --slots ${OUT}/saves --page ${OUT}/page/Slots.txt ${FOLDER} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "quenmarch-campaign --slots failed with ${result}")
endif()
foreach(file saves/ZELKeyMap.dat saves/ZELConfig.ini saves/ZELPass.dat saves/ZELShare.dat saves/ZELPlay0001.dat
             page/Slots.txt page/Slot3.png)
    get_filename_component(name ${file} NAME)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${file} ${GOLDEN}/${name} RESULT_VARIABLE differs)
    if(differs)
        message(FATAL_ERROR "${OUT}/${file} differs from ${GOLDEN}/${name}")
    endif()
endforeach()
