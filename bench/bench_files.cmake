qm_bench(bench_files DEPS qm_core SOURCES BenchFiles.cpp)
