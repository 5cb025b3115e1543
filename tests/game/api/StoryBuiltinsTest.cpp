/*
 * Checks the story built-ins (events, bonuses, episodes, successions and trophies) by evaluating
 * script expressions against play state, shared data and definitions that the tests set directly.
 * Run takes rows of an expression and its expected text, where "void" means no value and "box" a
 * message box with that code. Rows work on one state in order, so a row that changes the turn or
 * clears an event decides what the later rows see. Results a row's text cannot show are read from
 * the play and share objects or through Call.
 */
#include "GameApiFixture.h"

#include "game/defs/BonusDefinition.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/value/CFunctionRef.h"
#include "script/value/ScriptContainers.h"

#include <climits>
#include <memory>

namespace {

// Two events and three bonuses added to the sample definitions (no file
// fills the bonus table); the sample's own events, episodes, successions and
// trophies besides.
class StoryTest : public CGameApiTest {
protected:
    void SetUp() override {
        CGameApiTest::SetUp();
        for (const char* event : {"e1", "e2"}) {
            auto record = std::make_unique<CEventDefinition>();
            record->id = event;
            // Assigning by key replaces an entry of the same id, so repeating the set-up leaves
            // one e1 and one e2.
            s_database->events[event] = std::move(record);
        }
        // b1 has every field filled and becomes valid at turn 3, b2 has no condition and no step,
        // and b3 has a condition that yields a number and a step low enough to be refused.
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
        // An empty text leaves the condition unset instead of compiling it, which is the case
        // IsBonusValid answers with false for b2.
        if (*condition) {
            CScriptEnvironment environment(&m_host, &m_host);
            bonus->condition = CompileExpressionText(environment, condition, false);
        }
        bonus->getEffect = getEffect;
        bonus->powerRateStep = step;
        s_database->bonuses[id] = std::move(bonus);
    }
    static CVariant IntValue(int32_t value) {
        CVariant variant;
        variant.SetInt(value);
        return variant;
    }
    // A built-in's own value, for what a row's text cannot show.
    CVariant Call(const std::string& name, std::vector<CVariant> arguments) {
        return CallGameBuiltin(m_host, name, std::move(arguments));
    }
};

// A clear turn is kept per event and the elapse is the current turn minus it, here 7 - 5 = 2. An
// event not cleared answers -1 for both, while an id without a definition ends in a box.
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
    // The refused cancel must leave no state behind for an undefined id.
    EXPECT_EQ(m_play.events.count("幻"), 0u);
    // The elapse saturates instead of overflowing.
    m_play.events["e2"].clearTurn = INT32_MIN + 1;
    // The true difference is 2147483647 - (-2147483647) = 4294967294, beyond 32 bits, so the upper
    // limit is expected.
    m_play.turn = INT32_MAX;
    Run({{"GetEventClearElapse(\"e2\")", "2147483647"}});
    // The opposite extreme: -2147483648 - 2147483647 = -4294967295, held at the lower limit.
    m_play.events["e2"].clearTurn = INT32_MAX;
    m_play.turn = INT32_MIN;
    Run({{"GetEventClearElapse(\"e2\")", "-2147483648"}});
}

TEST_F(StoryTest, BonusesTheirConditionsAndTaking) {
    m_play.turn = 1;
    // Kept as a baseline, so the later checks measure only what the bonuses add to the rate.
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
    // Clearing without the effect still marks the bonus in the shared data and records the turn, 3
    // from the SetTurn row above; only IsBonusGet stays false.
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
    // The refusal has to come before any marking, otherwise the shared data would list a bonus
    // that the play never cleared.
    EXPECT_FALSE(m_share.IsBonusMarked("b3"));
}

TEST_F(StoryTest, EventActionsAndEpisodeConditions) {
    Run({
        {"GetEventClearAction(\"救援後\")", "[@資金獲得, @都市所属]"},
        {"GetEventClearAction(\"e1\")", "[]"},
        {"GetEventClearAction(\"幻\")", "box 40055-735"},
        {"IsEpisodeBegin(\"第一章\")", "true"},
        {"IsEpisodeClear(\"第一章\")", "false"},
        {"IsEpisodeBegin(\"幻\")", "box 40055-710"},
    });
    // Copies of the actions, parameters and all.
    const CVariant actions = Call("GetEventClearAction", {MakeStringVariant("救援後")});
    const std::vector<CCommand>& defined = s_database->GetEvent("救援後").action;
    // Stops the test here on a wrong count, since the loop below reads both elements.
    ASSERT_EQ(actions.GetVector()->GetCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(actions.GetVector()->GetAt(i)->GetCommand()->ToText(), defined[static_cast<size_t>(i)].ToText());
    }
    // Shows that ToText includes parameters; without this the comparison in the loop could pass on
    // command names alone.
    EXPECT_NE(defined[0].ToText().find("num=100"), std::string::npos);

    // A condition whose value is not a bool is an internal fault, each kind
    // on its own line.
    auto episode = std::make_unique<CEpisodeDefinition>();
    episode->id = "壊れ章";
    CScriptEnvironment environment(&m_host, &m_host);
    // GetTurn() compiles but yields a number. The clear condition is left unset, and asking for it
    // is expected to fail as well, under its own code.
    episode->startCondition = CompileExpressionText(environment, "GetTurn()", false);
    s_database->episodes["壊れ章"] = std::move(episode);
    Run({{"IsEpisodeBegin(\"壊れ章\")", "box 40203-3612"}, {"IsEpisodeClear(\"壊れ章\")", "box 40203-3622"}});
    s_database->episodes.erase("壊れ章");
}

TEST_F(StoryTest, SuccessionsByTheirOrderNumber) {
    // An invisible succession that comes first for its number: deciding it
    // waits for its unit to be met in some play.
    auto hidden = std::make_unique<CSuccessionDefinition>();
    // The id is chosen to sort before the sample's succession of the same number, which makes this
    // one answer for 7.
    hidden->id = "あ隠し";
    hidden->sequence = 7;
    hidden->name = "隠し";
    hidden->point = 5;
    hidden->unit = "影";
    s_database->successions["あ隠し"] = std::move(hidden);
    auto broken = std::make_unique<CSuccessionDefinition>();
    broken->id = "あ壊れ";
    broken->sequence = 8;
    // No unit has this id, so building the command for order 8 ends in a box.
    broken->unit = "誰でもない";
    s_database->successions["あ壊れ"] = std::move(broken);
    // The number of successions is not the highest order: it is 14 here, yet 12 is the last order
    // and 13 finds nothing. A missing order gives empty text, 0 or an empty command, not a box.
    Run({
        {"GetSuccessionNum()", "14"},
        {"GetSuccessionName(1)", "\"資金の引継ぎ\""},
        {"GetSuccessionName(2)", "\"英雄引継ぎ\""},
        {"GetSuccessionPoint(2)", "40"},
        {"GetSuccessionExplain(2)", "\"シャドウを最初から仲間にする\""},
        // The sample's last order; none has 13.
        {"GetSuccessionName(12)", "\"旅人の同行\""},
        {"GetSuccessionName(13)", "\"\""},
        {"GetSuccessionPoint(13)", "0"},
        {"GetSuccessionExplain(-1)", "\"\""},
        {"GetSuccessionCommand(2)", "@英雄引継ぎ"},
        {"GetSuccessionCommand(13)", "@"},
        {"GetSuccessionCommand(8)", "box 40055-597"},
    });
    // Gives the command's full text with its parameters, where the rows above show only its name.
    // Each use calls the built-in again, so a change in the shared data shows in the next result.
    auto command = [&](int32_t order) { return Call("GetSuccessionCommand", {IntValue(order)}).GetCommand()->ToText(); };
    // Orders 2 and 7 name the same unit, which is not yet marked as met, but only the invisible
    // succession waits for it; this one can be decided at once.
    EXPECT_EQ(command(2), "@英雄引継ぎ(name=\"英雄引継ぎ\", explain=\"シャドウを最初から仲間にする\", point=40, unit=\"影\", "
                          "decide=true)");
    // Two share number 7 (あ隠し and 鍛錬引継ぎ): the first by id answers.
    EXPECT_EQ(command(7), "@あ隠し(name=\"隠し\", explain=\"\", point=5, unit=\"影\", decide=false)");
    EXPECT_EQ(command(13), "@()");
    // 旅人の同行 waits for 旅人 to be met.
    EXPECT_EQ(command(12), "@旅人同行(name=\"旅人の同行\", explain=\"旅人を最初から仲間にする\", point=60, "
                           "unit=\"旅人\", decide=false)");
    // Marking the unit in the shared data is enough to turn decide to true, with the definition
    // unchanged.
    m_share.MarkUnit("影");
    EXPECT_EQ(command(7), "@あ隠し(name=\"隠し\", explain=\"\", point=5, unit=\"影\", decide=true)");
    s_database->successions.erase("あ隠し");
    s_database->successions.erase("あ壊れ");
}

TEST_F(StoryTest, TrophyPointsNeverGoBelowZeroNorWrap) {
    CShareData& share = m_user.share;
    Run({{"GetTrophyTotalPoint()", "0"}, {"GetTrophyRemainPoint()", "0"}});
    m_share.MarkTrophy("百万長者");
    m_share.MarkTrophy("全国統一");
    // The argument is a succession's order number, and its cost is what counts: order 2 costs 40,
    // so 130 - 40 = 90. Use is not refused when points run out; four uses make 160 and the
    // remainder shows 0. Two additions take 80 off again, giving 130 - 80 = 50.
    Run({
        {"GetTrophyTotalPoint()", "130"},
        {"GetTrophyRemainPoint()", "130"},
        {"UseTrophyPoint(2)", "void"},
        {"GetTrophyRemainPoint()", "90"},
        {"UseTrophyPoint(2)", "void"},
        {"UseTrophyPoint(2)", "void"},
        {"UseTrophyPoint(2)", "void"},
        {"GetTrophyRemainPoint()", "0"}, // 160 used of 130
        {"AddTrophyPoint(2)", "void"},
        {"AddTrophyPoint(2)", "void"},
        {"GetTrophyRemainPoint()", "50"},
        {"UseTrophyPoint(99)", "void"}, // no such succession: nothing
        {"GetTrophyRemainPoint()", "50"},
    });
    // Had the counter stopped at the total of 130, the two additions would have left 50 here
    // instead of 160 - 80 = 80.
    EXPECT_EQ(share.usedTrophyPoints, 80);
    // The counter is not bounded, only kept from wrapping.
    share.usedTrophyPoints = INT32_MIN + 10;
    // Taking 40 from INT32_MIN + 10 would wrap, so the counter stops at INT32_MIN. The remainder,
    // 130 + 2147483648, is then held at INT32_MAX.
    Run({{"AddTrophyPoint(2)", "void"}, {"GetTrophyRemainPoint()", "2147483647"}});
    EXPECT_EQ(share.usedTrophyPoints, INT32_MIN);
    share.usedTrophyPoints = INT32_MAX - 1;
    // The other end: the cost of order 1 carries the counter to INT32_MAX, where it stops, and the
    // negative remainder shows as 0.
    Run({{"UseTrophyPoint(1)", "void"}, {"GetTrophyRemainPoint()", "0"}});
    EXPECT_EQ(share.usedTrophyPoints, INT32_MAX);
    // Sums of many large trophies saturate.
    for (int i = 0; i < 3; ++i) {
        auto trophy = std::make_unique<CTrophyDefinition>();
        trophy->id = "大" + std::to_string(i);
        trophy->point = INT32_MAX;
        // The id must be copied into the shared set before the next line, which moves the
        // definition away and leaves the pointer null.
        m_share.trophies.insert(trophy->id);
        s_database->trophies[trophy->id] = std::move(trophy);
    }
    // Without this reset the counter would still be INT32_MAX and the remainder 0, hiding whether
    // the remainder saturates too.
    share.usedTrophyPoints = 0;
    Run({{"GetTrophyTotalPoint()", "2147483647"}, {"GetTrophyRemainPoint()", "2147483647"}});
    for (int i = 0; i < 3; ++i) s_database->trophies.erase("大" + std::to_string(i));
    const std::string icon = "\"" + s_database->GetTrophy("初勝利").icon.GetFullString() + "\"";
    // Keeps the next row from passing on an empty path, since its expected text is taken from the
    // definition itself.
    EXPECT_NE(icon.find("Ball.png"), std::string::npos);
    Run({{"GetTrophyIcon(\"初勝利\")", icon.c_str()}, {"GetTrophyIcon(\"幻\")", "box 40055-751"}});
}

} // namespace
