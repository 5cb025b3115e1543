# 200 Buttons under a moving cursor beside the same tree of plain decors.
qm_bench(bench_widgets DEPS qm_stage qm_widget qm_pack SOURCES BenchWidgets.cpp)
target_include_directories(bench_widgets PRIVATE ${PROJECT_SOURCE_DIR}/tools/pack)
