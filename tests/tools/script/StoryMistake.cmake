# Checks the story script CASE of the folder CASES with quenmarch-script
# --check --adv over a copy of the sample data (DATA) made in WORK, where the
# script stands as ZELGame/Story/Mistakes/CASE.txt; then as CheckMode.cmake.
file(REMOVE_RECURSE ${WORK})
file(COPY ${DATA}/ DESTINATION ${WORK})
file(COPY ${CASES}/${CASE}.txt DESTINATION ${WORK}/ZELGame/Story/Mistakes)
set(FOLDER ${WORK})
set(SCRIPT ZELGame/Story/Mistakes/${CASE}.txt)
set(MODE "--check --adv")
include(${CMAKE_CURRENT_LIST_DIR}/CheckMode.cmake)
