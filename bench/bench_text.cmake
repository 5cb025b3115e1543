# A page of text through our glyph sources beside plain FreeType
# (benchmark-only use of FreeType outside the platform layer).
pkg_check_modules(BENCH_TEXT_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
qm_bench(bench_text DEPS qm_text_dynamic qm_text_decor qm_text qm_platform PkgConfig::BENCH_TEXT_FREETYPE SOURCES BenchText.cpp)
