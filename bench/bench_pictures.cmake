qm_bench(bench_pictures DEPS qm_image qm_pixel SOURCES BenchPictures.cpp)
