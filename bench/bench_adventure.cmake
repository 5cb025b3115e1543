pkg_check_modules(LUA54_ADVENTURE IMPORTED_TARGET lua5.4)
if(LUA54_ADVENTURE_FOUND)
    # The replay's story is built as the tests build theirs, by hand in the
    # compiler's layout.
    qm_bench(bench_adventure DEPS qm_game_adventure_compiler qm_game_adventure_player qm_game_scenes qm_game_api
             qm_game_campaign qm_game_defs qm_stage qm_sound_script qm_sound qm_script_compiler qm_pack
             PkgConfig::LUA54_ADVENTURE
             SOURCES BenchAdvCompile.cpp BenchAdvReplay.cpp ${PROJECT_SOURCE_DIR}/tests/support/CAdvPageBuilder.cpp)
    target_include_directories(bench_adventure PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tools/pack)
endif()
