# The strategy map's turn beside the same steps written in Lua 5.4
# (benchmark-only dependency).
pkg_check_modules(LUA54 IMPORTED_TARGET lua5.4)
if(LUA54_FOUND)
    qm_bench(bench_map DEPS qm_game_scenes_map qm_game_scenes qm_game_api qm_game_campaign qm_game_defs qm_stage
             qm_script_compiler PkgConfig::LUA54 SOURCES BenchMap.cpp)
endif()
