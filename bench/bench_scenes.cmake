# The game scenes' services beside their peers: the save thumbnail's bilinear
# halvings against pixman's, the due-event choice against the same choice
# written in Lua 5.4 (benchmark-only dependencies).
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(LUA54 IMPORTED_TARGET lua5.4)
if(LUA54_FOUND)
    qm_bench(bench_scenes DEPS qm_game_scenes qm_game_defs qm_image qm_pixel qm_core PkgConfig::PIXMAN PkgConfig::LUA54
             SOURCES BenchScenes.cpp)
endif()
