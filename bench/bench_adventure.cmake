pkg_check_modules(LUA54_ADVENTURE IMPORTED_TARGET lua5.4)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
if(LUA54_ADVENTURE_FOUND)
    # The replay's story is built as the tests build theirs, by hand in the
    # compiler's layout; the snapshot is drawn from the sample pictures.
    qm_bench(bench_adventure DEPS qm_game_adventure_compiler qm_game_adventure_player qm_game_scenes qm_game_api
             qm_game_campaign qm_game_defs qm_stage qm_sound_script qm_sound qm_script_compiler qm_pack qm_decor
             PkgConfig::LUA54_ADVENTURE PkgConfig::PIXMAN
             SOURCES BenchAdvCompile.cpp BenchAdvReplay.cpp BenchAdvSnapshot.cpp BenchAdvReaderWait.cpp
                     ${PROJECT_SOURCE_DIR}/tests/support/CAdvPageBuilder.cpp)
    target_include_directories(bench_adventure PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tools/pack)
    target_compile_definitions(bench_adventure PRIVATE QM_SAMPLE_PICTURES="${PROJECT_SOURCE_DIR}/data/Image/Title"
                               QM_SAMPLE_DATA="${PROJECT_SOURCE_DIR}/data" QM_SCRIPT_TOOL="$<TARGET_FILE:quenmarch-script>")
    # The reader-wait rows run the script runner over the sample data, whose
    # heading font and pictures pack_data generates. The tools are added
    # after the benchmarks, so the dependency names it outright.
    add_dependencies(bench_adventure quenmarch-script pack_data)
endif()
