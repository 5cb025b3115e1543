# The shown frame's whole path: the decor tree, the presenter and the
# platform's video, beside the decor tree alone.
qm_bench(bench_frame_path DEPS qm_decor qm_pixel qm_image qm_platform SOURCES BenchFramePath.cpp)
