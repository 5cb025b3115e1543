# The drawing dispatchers beside the same work done by pixman (benchmark-only dependency).
pkg_check_modules(DRAW_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
qm_bench(bench_draw DEPS qm_draw PkgConfig::DRAW_PIXMAN SOURCES BenchDraw.cpp)
