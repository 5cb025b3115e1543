# The strategy map's turn beside the same steps written in Lua 5.4, and its
# unit list sorted beside SQLite (benchmark-only dependencies).
pkg_check_modules(LUA54 IMPORTED_TARGET lua5.4)
pkg_check_modules(SQLITE3_MAP IMPORTED_TARGET sqlite3)
if(LUA54_FOUND AND SQLITE3_MAP_FOUND)
    qm_bench(bench_map DEPS qm_game_scenes_map qm_game_scenes qm_game_api qm_game_campaign qm_game_defs qm_stage
             qm_script_compiler PkgConfig::LUA54 PkgConfig::SQLITE3_MAP SOURCES BenchMap.cpp BenchMapLists.cpp)
endif()
