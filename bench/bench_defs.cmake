pkg_check_modules(LUA54_DEFS IMPORTED_TARGET lua5.4)
pkg_check_modules(TOMLPP IMPORTED_TARGET tomlplusplus)
if(LUA54_DEFS_FOUND AND TOMLPP_FOUND)
    qm_bench(bench_defs DEPS qm_game_adventure_definitions qm_game_defs qm_script_compiler PkgConfig::LUA54_DEFS
             PkgConfig::TOMLPP SOURCES BenchDefs.cpp BenchStoryDefs.cpp)
endif()
