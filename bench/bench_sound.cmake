# The mixer beside SDL's own conversion and mixing (benchmark-only use of SDL).
qm_bench(bench_sound DEPS qm_platform SOURCES BenchSound.cpp)
