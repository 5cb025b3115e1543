# The battle beside its peers: a side's Total thinking against the tests'
# brute-force evaluator, and attack effects through the battle script's
# formulas against the same formulas in Lua 5.4 (a benchmark-only
# dependency).
pkg_check_modules(LUA54_BATTLE IMPORTED_TARGET lua5.4)
if(LUA54_BATTLE_FOUND)
    qm_bench(bench_battle DEPS qm_game_battle_scene qm_game_scenes qm_game_battle qm_game_api qm_game_campaign
             qm_game_defs qm_stage qm_core qm_pack PkgConfig::LUA54_BATTLE
             SOURCES BenchBattle.cpp BenchBattleEffects.cpp ${PROJECT_SOURCE_DIR}/tests/game/battle/AiReference.cpp)
    target_include_directories(bench_battle PRIVATE ${PROJECT_SOURCE_DIR}/tests/game/battle)
endif()
