qm_bench(bench_lexer DEPS qm_core SOURCES BenchLexer.cpp)
