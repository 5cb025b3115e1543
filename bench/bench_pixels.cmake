# Pixel loops beside the same work done by pixman (benchmark-only dependency).
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
qm_bench(bench_pixels DEPS qm_pixel PkgConfig::PIXMAN SOURCES BenchPixels.cpp)
