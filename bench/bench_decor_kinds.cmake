# Re-rendering a full-screen Layer Mask beside pixman's IN through an a8 mask.
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
qm_bench(bench_decor_kinds DEPS qm_decor_kinds PkgConfig::PIXMAN SOURCES BenchDecorKinds.cpp)
