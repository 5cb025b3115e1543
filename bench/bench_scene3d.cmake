# The 3-D scene's preparation and render pass beside pixman compositing the
# same projected triangles; the 3-D decors beside the bare instance.
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
qm_bench(bench_scene3d DEPS qm_scene3d_decor qm_scene3d qm_decor qm_model_tool qm_sample_pictures PkgConfig::PIXMAN
         SOURCES BenchScene3D.cpp BenchScene3DDecors.cpp)
