pkg_check_modules(LUA54 IMPORTED_TARGET lua5.4)
if(LUA54_FOUND)
    qm_bench(bench_script DEPS qm_script_compiler qm_decor_commands PkgConfig::LUA54
             SOURCES BenchScript.cpp BenchMotionCommands.cpp)
endif()
