# The transition commands' full-screen draws beside the bare drawing loops
# they are made of.
qm_bench(bench_transitions DEPS qm_stage_transitions SOURCES BenchTransitions.cpp)
