# The whole recorded play of the sample game, headless with every frame
# drawn, by the script runner: its CPU time against the time it plays
# (aim: at most a tenth) and its memory at each checkpoint: the heap outside
# the picture and glyph caches should stay flat from the second battle on
# (the resident memory also grows with pages of the program and its files
# first used, and with the caches up to their budgets). `cmake --build ...
# --target bench_playthrough` plays it and prints the figures.
set(QM_BENCH_PLAY ${PROJECT_SOURCE_DIR}/tests/game/playthrough/Current.input
    CACHE FILEPATH "the recorded play bench_playthrough plays")
add_custom_target(bench_playthrough
                  COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:quenmarch-script> -DFOLDER=${PROJECT_SOURCE_DIR}/data
                          -DINPUT=${QM_BENCH_PLAY} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/playthrough
                          -DSECOND_BATTLE=battle-quest-start -P ${CMAKE_CURRENT_SOURCE_DIR}/playthrough/Report.cmake
                  DEPENDS quenmarch-script USES_TERMINAL VERBATIM)
