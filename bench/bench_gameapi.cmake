pkg_check_modules(LUA54 IMPORTED_TARGET lua5.4)
find_library(QM_LIBCSV csv)
if(LUA54_FOUND AND QM_LIBCSV)
    qm_bench(bench_gameapi DEPS qm_game_scenes qm_game_api qm_game_campaign qm_game_defs qm_stage PkgConfig::LUA54 ${QM_LIBCSV}
             SOURCES BenchGameApi.cpp)
endif()
