# Movie decoding at 1280 × 720: our Theora reader (libtheora and our
# conversion tables) beside libtheora + libswscale, and our MPEG reader
# beside libavcodec + libswscale used directly (benchmark-only use of both).
pkg_check_modules(BENCH_THEORA REQUIRED IMPORTED_TARGET theoradec ogg)
pkg_check_modules(BENCH_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale)
qm_bench(bench_movie DEPS qm_movie qm_synth qm_platform PkgConfig::BENCH_THEORA PkgConfig::BENCH_FFMPEG
         SOURCES BenchMovie.cpp)
target_include_directories(bench_movie PRIVATE ${PROJECT_SOURCE_DIR}/tools/synth)
