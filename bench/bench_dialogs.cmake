# The shell's dialogs: the modal loop's frame beside the idle engine pass,
# and the viewer's first page beside iconv and plain FreeType
# (benchmark-only use of both outside the platform layer).
pkg_check_modules(BENCH_DIALOGS_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
qm_bench(bench_dialogs DEPS qm_app_settings qm_app qm_stage_dialog qm_stage_dialog_widgets qm_stage PkgConfig::BENCH_DIALOGS_FREETYPE
         SOURCES BenchDialogs.cpp)
