# The game scenes' services beside their peers: the save thumbnail's bilinear
# halvings against pixman's, the due-event choice against the same choice
# written in Lua 5.4, a page of save slots against SQLite rows
# (benchmark-only dependencies).
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(LUA54 IMPORTED_TARGET lua5.4)
pkg_check_modules(SQLITE3_SCENES IMPORTED_TARGET sqlite3)
if(LUA54_FOUND AND SQLITE3_SCENES_FOUND)
    qm_bench(bench_scenes DEPS qm_game_scenes qm_game_campaign qm_game_defs qm_engine qm_image qm_pixel qm_core
             PkgConfig::PIXMAN PkgConfig::LUA54 PkgConfig::SQLITE3_SCENES SOURCES BenchScenes.cpp)
endif()
