# Re-rendering a full-screen Layer Mask beside pixman's IN through an a8 mask;
# 1,000 deferred Create statements a frame beside constant ones.
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
qm_bench(bench_decor_kinds DEPS qm_stage_create qm_decor_kinds qm_decor_commands qm_script_compiler PkgConfig::PIXMAN
         SOURCES BenchDecorKinds.cpp)
