#include "GameApiFixture.h"

#include "game/defs/BonusDefinition.h"
#include "script/runtime/CScriptEnvironment.h"

#include <climits>
#include <memory>

namespace {

// Two events and three bonuses added to the sample definitions (no file of
// the sample data fills either table).
class StoryTest : public CGameApiTest {
protected:
    void SetUp() override {
        CGameApiTest::SetUp();
        for (const char* event : {"e1", "e2"}) {
            auto record = std::make_unique<CEventDefinition>();
            record->id = event;
            s_database->events[event] = std::move(record);
        }
        AddBonus("b1", "説明ソ", "薬草", "GetTurn() >= 3", true, 0.5);
        AddBonus("b2", "", "", "", false, 0.0);
        AddBonus("b3", "", "", "GetTurn()", true, -5.0);
    }
    void AddBonus(const char* id, const char* explanation, const char* item, const char* condition, bool getEffect,
                  double step) {
        auto bonus = std::make_unique<CBonusDefinition>();
        bonus->id = id;
        bonus->explanation = explanation;
        bonus->item = item;
        if (*condition) {
            CScriptEnvironment environment(&m_host, &m_host);
            bonus->condition = CompileExpressionText(environment, condition, false);
        }
        bonus->getEffect = getEffect;
        bonus->powerRateStep = step;
        s_database->bonuses[id] = std::move(bonus);
    }
};

TEST_F(StoryTest, EventClearTurnsElapsesCountsAndCancelling) {
    m_play.turn = 5;
    m_play.SetEventClear("e1");
    m_play.turn = 7;
    Run({
        {"GetEventClearTurn(\"e1\")", "5"},
        {"GetEventClearTurn(\"e2\")", "-1"},
        {"GetEventClearElapse(\"e1\")", "2"},
        {"GetEventClearElapse(\"e2\")", "-1"},
        {"GetEventClearCount(\"e1,e2,e1\")", "1"}, // a repeated id counts once
        {"GetEventClearCount(\" e2 , e1 \")", "1"},
        {"GetEventClearCount(\"\")", "0"},
        {"GetEventClearCount(\"e1,幻\")", "box 40055-735"},
        {"GetEventClearTurn(\"幻\")", "box 40055-735"},
        {"EventClearCancel(\"e1\")", "void"},
        {"GetEventClearTurn(\"e1\")", "-1"},
        {"GetEventClearElapse(\"e1\")", "-1"},
        {"EventClearCancel(\"e2\")", "void"},
        {"EventClearCancel(\"幻\")", "box 40055-735"},
    });
    EXPECT_EQ(m_play.events.count("e2"), 1u); // the state made when missing
    EXPECT_EQ(m_play.events.count("幻"), 0u);
    // The elapse saturates instead of overflowing.
    m_play.events["e2"].clearTurn = INT32_MIN + 1;
    m_play.turn = INT32_MAX;
    Run({{"GetEventClearElapse(\"e2\")", "2147483647"}});
    m_play.events["e2"].clearTurn = INT32_MAX;
    m_play.turn = INT32_MIN;
    Run({{"GetEventClearElapse(\"e2\")", "-2147483648"}});
}

TEST_F(StoryTest, BonusesTheirConditionsAndTaking) {
    m_play.turn = 1;
    const double rate = m_play.allPowerRate;
    Run({
        {"GetBonusExplain(\"b1\")", "\"説明ソ\""},
        {"GetBonusItem(\"b1\")", "\"薬草\""},
        {"IsBonusGetEffect(\"b1\")", "true"},
        {"IsBonusGetEffect(\"b2\")", "false"},
        {"IsBonusValid(\"b1\")", "false"},
        {"SetTurn(3)", "void"},
        {"IsBonusValid(\"b1\")", "true"},
        {"IsBonusValid(\"b2\")", "false"},  // no condition
        {"IsBonusValid(\"b3\")", "3"},      // the value as it comes
        {"GetBonusItem(\"幻\")", "box 40055-743"},
        {"IsBonusClear(\"b2\")", "false"},
        {"IsBonusGet(\"b2\")", "false"},
        {"BonusClear(\"b2\", false)", "void"},
        {"IsBonusClear(\"b2\")", "true"},
        {"IsBonusGet(\"b2\")", "false"},
    });
    EXPECT_EQ(m_play.allPowerRate, rate);
    EXPECT_TRUE(m_share.IsBonusMarked("b2"));
    EXPECT_EQ(m_play.bonuses.at("b2").getTurn, 3);

    // Taken with its effect, the step goes onto every other country's rate.
    Run({
        {"BonusClear(\"b1\", true)", "void"},
        {"IsBonusGet(\"b1\")", "true"},
        {"IsBonusClear(\"b1\")", "true"},
        {"GetAllPowerRate() > 1.4", "true"},
    });
    EXPECT_DOUBLE_EQ(m_play.allPowerRate, rate + 0.5);
    // A sum of 0 or less is refused, and nothing is taken.
    Run({{"BonusClear(\"b3\", true)", "box 40041-1014"}, {"IsBonusClear(\"b3\")", "false"}});
    EXPECT_DOUBLE_EQ(m_play.allPowerRate, rate + 0.5);
    EXPECT_FALSE(m_share.IsBonusMarked("b3"));
}

} // namespace
