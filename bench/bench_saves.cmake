pkg_check_modules(SQLITE3_SAVES IMPORTED_TARGET sqlite3)
if(SQLITE3_SAVES_FOUND)
    qm_bench(bench_saves DEPS qm_game_campaign qm_script_compiler qm_core PkgConfig::SQLITE3_SAVES SOURCES BenchSaves.cpp)
endif()
