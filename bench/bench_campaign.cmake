pkg_check_modules(SQLITE3_CAMPAIGN IMPORTED_TARGET sqlite3)
if(SQLITE3_CAMPAIGN_FOUND)
    qm_bench(bench_campaign DEPS qm_game_campaign qm_script_compiler PkgConfig::SQLITE3_CAMPAIGN
             SOURCES BenchCampaign.cpp)
endif()
