qm_bench(bench_frame_pacing DEPS qm_app SOURCES BenchFramePacing.cpp)
