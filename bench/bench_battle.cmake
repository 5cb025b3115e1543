qm_bench(bench_battle DEPS qm_game_battle qm_game_campaign qm_game_defs
         SOURCES BenchBattle.cpp ${PROJECT_SOURCE_DIR}/tests/game/battle/AiReference.cpp)
target_include_directories(bench_battle PRIVATE ${PROJECT_SOURCE_DIR}/tests/game/battle)
