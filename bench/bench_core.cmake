qm_bench(bench_core DEPS qm_core SOURCES BenchCore.cpp)
