qm_bench(bench_frame_scaler DEPS qm_pixel SOURCES BenchFrameScaler.cpp)
