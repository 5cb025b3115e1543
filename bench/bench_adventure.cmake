pkg_check_modules(LUA54_ADVENTURE IMPORTED_TARGET lua5.4)
if(LUA54_ADVENTURE_FOUND)
    qm_bench(bench_adventure DEPS qm_game_adventure_compiler qm_script_compiler PkgConfig::LUA54_ADVENTURE
             SOURCES BenchAdvCompile.cpp)
endif()
