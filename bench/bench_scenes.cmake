# The game scenes' services beside their peers: the save thumbnail's bilinear
# halvings against pixman's, the due-event choice against the same choice
# written in Lua 5.4 (benchmark-only dependencies); the backlog's opening on
# a 5,000-entry log against FreeType setting the same text; a page of save
# slots against SQLite rows.
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(LUA54 IMPORTED_TARGET lua5.4)
pkg_check_modules(BENCH_SCENES_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(SQLITE3_SCENES IMPORTED_TARGET sqlite3)
if(LUA54_FOUND AND SQLITE3_SCENES_FOUND)
    qm_bench(bench_scenes DEPS qm_game_scenes_gallery qm_game_scenes qm_game_campaign qm_game_defs qm_text_static
             qm_draw qm_engine qm_image qm_pixel qm_core qm_platform PkgConfig::PIXMAN PkgConfig::LUA54
             PkgConfig::BENCH_SCENES_FREETYPE PkgConfig::SQLITE3_SCENES SOURCES BenchScenes.cpp BenchBackLog.cpp)
endif()
