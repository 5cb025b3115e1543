qm_bench(bench_memory DEPS qm_core SOURCES BenchMemoryPool.cpp)
