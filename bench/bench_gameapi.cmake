pkg_check_modules(LUA54 IMPORTED_TARGET lua5.4)
if(LUA54_FOUND)
    qm_bench(bench_gameapi DEPS qm_game_scenes qm_game_api qm_game_campaign qm_game_defs qm_stage PkgConfig::LUA54
             SOURCES BenchGameApi.cpp)
endif()
