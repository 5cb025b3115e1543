# Balloon pictures beside FreeType's gray rasterizer with pixman compositing,
# and our banded regions beside pixman's regions (benchmark-only use of
# FreeType and pixman outside the platform layer).
pkg_check_modules(BALLOON_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(BALLOON_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
qm_bench(bench_balloon DEPS qm_balloon_render PkgConfig::BALLOON_FREETYPE PkgConfig::BALLOON_PIXMAN
         SOURCES BenchBalloon.cpp)
