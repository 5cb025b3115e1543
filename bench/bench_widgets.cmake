# 200 Buttons under a moving cursor beside the same tree of plain decors.
qm_bench(bench_widgets DEPS qm_stage qm_widget SOURCES BenchWidgets.cpp)
