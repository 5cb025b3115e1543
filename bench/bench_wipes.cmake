# The wipe patterns beside pixman compositing the same covered area (benchmark-only dependency).
pkg_check_modules(WIPES_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
qm_bench(bench_wipes DEPS qm_wipe PkgConfig::WIPES_PIXMAN SOURCES BenchWipes.cpp)
