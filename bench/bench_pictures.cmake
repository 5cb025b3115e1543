qm_bench(bench_pictures DEPS qm_image SOURCES BenchPictures.cpp)
