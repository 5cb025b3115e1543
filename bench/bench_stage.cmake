pkg_check_modules(LUA54 IMPORTED_TARGET lua5.4)
if(LUA54_FOUND)
    qm_bench(bench_stage DEPS qm_stage PkgConfig::LUA54 SOURCES BenchStage.cpp)
endif()
