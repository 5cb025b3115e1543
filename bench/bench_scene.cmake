# The decor tree's frame passes beside the same composites done by pixman.
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
qm_bench(bench_scene DEPS qm_decor PkgConfig::PIXMAN SOURCES BenchScene.cpp)
