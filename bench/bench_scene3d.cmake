# The 3-D scene's preparation and render pass beside pixman compositing the
# same projected triangles.
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
qm_bench(bench_scene3d DEPS qm_scene3d qm_model_tool qm_sample_pictures PkgConfig::PIXMAN SOURCES BenchScene3D.cpp)
