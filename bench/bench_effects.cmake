# The screen effects beside memcpy and pixman (benchmark-only dependency).
pkg_check_modules(EFFECTS_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
qm_bench(bench_effects DEPS qm_decor_effects PkgConfig::EFFECTS_PIXMAN SOURCES BenchEffects.cpp)
