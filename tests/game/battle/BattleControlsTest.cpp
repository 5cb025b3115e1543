// The controls: settings, evaluations, Total's scoring and choice against
// the brute-force reference, the move search and the Random control.
#include "AiReference.h"
#include "BattleFixture.h"
#include "game/battle/BattleControls.h"

#include <cmath>
#include <random>

namespace {
// The parameters are added in the order of the list, and an empty list makes a rating that relies
// on the defaults of its formula.
CCommand Rating(const std::string& name, std::vector<std::pair<const char*, CVariant>> params = {}) {
    CCommand rating(name);
    for (auto& [key, value] : params) rating.AddParam(key, value);
    return rating;
}

// Obtains a float value by way of a one-parameter command. The value is returned as a copy,
// because the command it was read from ends with the function.
CVariant Float(float v) {
    CCommand c;
    c.AddFloatParam("v", v);
    return *c.GetParamAt(0)->GetValue();
}

// The integer counterpart of Float. The two are kept apart because a value remembers its kind: the
// reference evaluator asks IsInt before it reads a number.
CVariant Int(int32_t v) {
    CCommand c;
    c.AddIntParam("v", v);
    return *c.GetParamAt(0)->GetValue();
}
} // namespace

TEST_F(CBattleTest, EvaluationTable) {
    SetupBattle({{"剣士", 2, 1, false}, {"弓兵", 1, 1, false}, {"雑兵", 3, 1, true}});
    CBattlePiece& actor = m_battle.GetPiece("T000_雑兵");
    CBattlePiece& target = m_battle.GetPiece("P剣士");
    m_battle.SetPiecePower("P剣士", 50);
    // The enemy-flagged 雑兵 belongs to side false, so its own side has brave 5 and the opposing
    // side has 6. The brave cases in the table depend on these two numbers.
    m_battle.GetSide(false).brave = 5;
    m_battle.GetSide(true).brave = 6;
    CTechDefinition tech;
    struct Case {
        CCommand rating;
        double want;
    };
    // The wanted values follow from the setup above. Wanting brave 10 with 5 at hand and rate 2
    // gives 5 / 10 * 2 = 1.0, while wanting 5 gives 0, lifted to the minimum of 0.01. Enemy brave
    // 6 lies halfway between 2 and 10, hence 0.5. One piece out of the four wanted gives 3 / 4 =
    // 0.75. Zero as a wanted number, or an equal min and max, gives 0.
    const Case cases[] = {
        {Rating("標準", {{"rate", Float(2.0F)}}), 2.0},
        {Rating("敵"), 1.0},
        {Rating("兵力損耗", {{"rate", Float(0.5F)}}), 1.0},
        {Rating("兵力損耗", {{"rate", Float(1.0F)}}), 0.0}, // a zero divisor gives 0
        {Rating("溜め中"), 0.0},
        {Rating("ブレイブ不足", {{"brave", Int(5)}}), 0.01},
        {Rating("ブレイブ不足", {{"brave", Int(0)}}), 0.0},
        {Rating("ブレイブ不足", {{"brave", Int(10)}, {"rate", Float(2.0F)}}), 1.0},
        {Rating("敵ブレイブ", {{"min", Int(2)}, {"max", Int(10)}}), 0.5},
        {Rating("敵ブレイブ", {{"min", Int(3)}, {"max", Int(3)}}), 0.0},
        {Rating("ユニット不足", {{"num", Int(4)}}), 0.75},
        {Rating("ユニット不足", {{"num", Int(0)}}), 0.0},
    };
    for (const Case& c : cases) {
        tech.rating = c.rating;
        EXPECT_NEAR(EvaluateTech(m_battle, tech, actor, &target), c.want, 1e-6) << c.rating.ToText();
    }
    // The target was never given the state 森, so the condition holds and the factor is 1.
    CCommand none("状態なし");
    none.AddStringParam("id", "森");
    tech.rating = none;
    EXPECT_EQ(EvaluateTech(m_battle, tech, actor, &target), 1.0);
    // The same 5 against 5 as in the table, but with waste false the minimum of 0.01 no longer
    // applies and the result is exactly 0.
    CCommand waste = Rating("ブレイブ不足", {{"brave", Int(5)}});
    waste.AddBoolParam("waste", false);
    tech.rating = waste;
    EXPECT_EQ(EvaluateTech(m_battle, tech, actor, &target), 0.0);
    // An unknown rating name raises a box in the control, whereas the reference evaluator quietly
    // returns 0 for it.
    tech.rating = CCommand("謎");
    EXPECT_EQ(BoxCodes([&] { EvaluateTech(m_battle, tech, actor, &target); }), "40037-847");
}

TEST_F(CBattleTest, SettingsFaults) {
    CCommand ai("Total");
    ai.AddStringParam("選択方式", "Best");
    // The settings have to be in the unit's definition before SetupBattle, because the faulty text
    // is reported while the battle is being set up.
    m_database.GetUnit("雑兵").ai = ai;
    EXPECT_EQ(BoxCodes([&] { SetupBattle({{"雑兵", 3, 1, true}}); }), "40037-345");
    CCommand category("c");
    category.AddStringParam("評価方式", "Sum");
    m_database.GetUnit("雑兵").ai = TotalAi("Max", category);
    EXPECT_EQ(BoxCodes([&] { SetupBattle({{"雑兵", 3, 1, true}}); }), "40037-1015");
    // A control made by hand, without a battle setup, to reach the duplicate check: the first
    // category 1 is accepted and the second raises the box.
    CPieceControlTotal control(m_battle, &m_scene, 1);
    control.AddCategory(1);
    EXPECT_EQ(BoxCodes([&] { control.AddCategory(1); }), "40037-358");
}

TEST_F(CBattleTest, TotalWithoutWeightsAdvancesOrWaits) {
    // With no category settings the weights count as 0, no tech gets a positive score, and the
    // control is left with advancing or waiting.
    m_database.GetUnit("雑兵").ai = CCommand("Total");
    SetupBattle({{"剣士", 1, 1, false}, {"雑兵", 4, 1, true}});
    m_battle.GetPiece("P剣士").wait = 100;
    // The lowest wait decides who acts, so 0 against 100 makes 雑兵 the actor that SelectActor
    // finds.
    m_battle.GetPiece("T000_雑兵").wait = 0;
    m_battle.SelectActor();
    m_battle.BuildOrder();
    m_battle.GetPiece("T000_雑兵").control->Think();
    EXPECT_EQ(m_scene.chosen, "全軍前進");
    m_battle.PlacePiece(2, 1, "P剣士"); // the left side now blocks column 2
    m_battle.GetPiece("T000_雑兵").control->Think();
    EXPECT_EQ(m_scene.chosen, "待機");
}

TEST_F(CBattleTest, SelectionModes) {
    SetupBattle({{"剣士", 2, 1, false}, {"雑兵", 3, 1, true}});
    m_battle.GetPiece("T000_雑兵").wait = 0;
    m_battle.SelectActor();
    CBattlePiece& actor = m_battle.GetPiece("T000_雑兵");
    // Rate mode with scores too small for one draw unit chooses nothing.
    m_database.GetUnit("雑兵").ai = TotalAi("Rate", CategoryWeights({{"対象", 0.00001F}}));
    // The settings were changed after the battle was set up. Transforming the piece into the same
    // unit makes it take them over.
    m_battle.Transform("T000_雑兵", "雑兵");
    CPieceCandidate out;
    // Shows that a candidate does exist, so the refusal on the next line comes from the Rate mode.
    // A score of 0.00001 times 10000 is 0.1, which truncates to no draw units.
    EXPECT_TRUE(ReferenceCandidates(m_battle, actor, 3, 1).size() >= 1);
    EXPECT_FALSE(actor.control->EvaluateCandidates(out, actor, 3, 1));
}

// Total's candidates and its choice against the brute-force reference over
// random sides, weights and evaluation modes.
TEST_F(CBattleTest, TotalMatchesBruteForce) {
    // The fixed seed repeats the same number sequence in each run. Adding, removing or reordering
    // a draw anywhere in the loop changes the rounds that follow it.
    std::mt19937 random(17);
    const char* names[] = {"対象", "前列", "中列", "後列", "準備中", "属性優位", "属性劣位", "現在兵力", "最大兵力", "攻",
                           "防", "速", "運", "揮発憎悪", "累積憎悪", "行動順", "レベル", "ブレイブ"};
    AddState(m_database, "強化", StatusEffect("全", 3, 150.0F), "強");
    int chosen = 0;
    for (int round = 0; round < 120; ++round) {
        std::vector<std::pair<const char*, float>> weights;
        for (const char* name : names) {
            // About half of the weights are left out to cover the defaults. The rest run from
            // -1.25 to 3.75 in quarter steps, which a float holds exactly. The cast to int comes
            // before the subtraction because the generator's result is unsigned and would wrap
            // below zero.
            if (random() % 2) weights.emplace_back(name, static_cast<float>(static_cast<int>(random() % 21) - 5) / 4.0F);
        }
        // One of 0, 0.5, 1 or 1.5. A multiplier of 0 makes all scores 0, so some rounds have no
        // candidate at all.
        weights.emplace_back("倍率", static_cast<float>(random() % 4) * 0.5F);
        const char* modes[] = {"Max", "Random", "Rate"};
        const std::string mode = modes[random() % 3];
        m_database.GetUnit("雑兵").ai = TotalAi(mode, CategoryWeights(weights, random() % 2 == 0));
        m_database.GetUnit("雑兵").initialState.techs = std::list<std::string>{"斬撃", "突き", "治癒", "移動", "全体"};
        std::vector<std::tuple<std::string, int32_t, int32_t, bool>> formation = {{"雑兵", 3 + int32_t(random() % 3), 1, true}};
        std::vector<std::pair<int32_t, int32_t>> free;
        for (int32_t c = 0; c < 6; ++c) {
            for (int32_t r = 0; r < 3; ++r) {
                // Leaves out the thinker's own cell and (4, 0), so 16 of the 18 cells remain, more
                // than the five that can be used. Each one is handed out once, so no two pieces
                // share a cell.
                if (!(c == std::get<1>(formation[0]) && r == 1) && !(c == 4 && r == 0)) free.emplace_back(c, r);
            }
        }
        std::shuffle(free.begin(), free.end(), random);
        const char* others[] = {"剣士", "弓兵", "騎兵", "盗賊", "鎧武者"};
        for (int i = 0; i < 5; ++i) {
            if (random() % 3 == 0) continue;
            const bool player = i < 3;
            auto [c, r] = free[size_t(i)];
            // The first three units are players and belong in columns 0 to 2, the last two are
            // enemies and belong in 3 to 5. A unit that drew a cell in the wrong half is dropped,
            // which also varies the number of pieces.
            if (player != (c <= 2)) continue;
            formation.emplace_back(others[i], c, r, !player);
        }
        SetupBattle(formation);
        for (CBattlePiece* piece : m_battle.GetPieceList()) {
            piece->powerNow = static_cast<int32_t>(random() % (piece->powerMax + 1));
            // Runs from -10 to 39, so that negative hate, which must count as 0, occurs as well.
            piece->volatileHate = static_cast<int32_t>(random() % 50) - 10;
            piece->accumulatedHate = static_cast<int32_t>(random() % 50);
            piece->preparing = random() % 4 == 0;
            if (random() % 3 == 0) m_battle.AddState(0, piece->id, "強化", "", "", "");
            const bool thinker = piece->unitId == "雑兵";
            // The others wait at least 50, so 雑兵 at 0 is the piece SelectActor picks; the
            // assertion further down relies on it.
            piece->wait = thinker ? 0 : 50 + static_cast<int32_t>(random() % 100);
            if (thinker) piece->powerNow = std::max(piece->powerNow, 1);
        }
        m_battle.GetSide(false).brave = static_cast<int32_t>(random() % 11);
        m_battle.SelectActor();
        m_battle.BuildOrder();
        CBattlePiece& actor = *m_battle.GetActingPiece();
        ASSERT_EQ(actor.unitId, "雑兵");
        // Both evaluations read the same battle from the same cell, so nothing may change the
        // battle between the two calls.
        const std::vector<CReferenceCandidate> want = ReferenceCandidates(m_battle, actor, actor.column, actor.row);
        CPieceCandidate got;
        const bool found = actor.control->EvaluateCandidates(got, actor, actor.column, actor.row);
        if (mode == "Rate") {
            double total = 0;
            for (const auto& c : want) total += c.score;
            // Rate mode works in whole units of 1/10000. Candidates whose scores add up to less
            // than one unit count as nothing found, even though the reference lists them.
            ASSERT_EQ(found, static_cast<int64_t>(total * 10000) > 0) << round;
        } else {
            ASSERT_EQ(found, !want.empty()) << round;
        }
        if (!found) continue;
        ++chosen;
        bool listed = false;
        double top = -1e300;
        for (const auto& c : want) {
            top = std::max(top, c.score);
            if (c.tech == got.tech && c.column == got.column && c.row == got.row) {
                listed = true;
                // The tolerance grows with the score, as the two sides may round their sums
                // differently: a score of 1000 may differ by 1e-6, and scores below 1 by 1e-9.
                EXPECT_NEAR(c.score, got.score, 1e-9 * std::max(1.0, std::fabs(c.score))) << round << " " << c.tech;
            }
        }
        EXPECT_TRUE(listed) << round << " " << got.tech;
        if (mode == "Max") {
            // Compares scores and not techs, so either of two equal candidates is accepted. The
            // comparison is exact, so reordering the additions in the reference evaluator can make
            // it fail.
            EXPECT_EQ(got.score, top) << round;
        }
    }
    EXPECT_GT(chosen, 30); // the comparison saw real choices
}

TEST_F(CBattleTest, MoveSearchStaysInColumnsThreeToFive) {
    // Only 斬撃: reaching the player at (2, 1) needs the column 3 (or 4 on
    // rows 0 and 2 through the diagonal cells).
    CUnitDefinition& unit = m_database.GetUnit("雑兵");
    unit.initialState.techs = std::list<std::string>{"斬撃"};
    unit.ai = TotalAi("Max", CategoryWeights({{"対象", 1.0F}}));
    SetupBattle({{"剣士", 1, 1, false}, {"雑兵", 5, 2, true}});
    m_battle.GetPiece("P剣士").wait = 100;
    m_battle.GetPiece("T000_雑兵").wait = 0;
    m_battle.SelectActor();
    m_battle.BuildOrder();
    // The cast is valid because the settings given to the unit above create a Total control;
    // SearchMove is called on that type directly.
    auto& control = static_cast<CPieceControlTotal&>(*m_battle.GetPiece("T000_雑兵").control);
    double score = 0;
    int32_t dc = 0, dr = 0;
    // Out of reach within two steps from (5, 2).
    EXPECT_FALSE(control.SearchMove(score, dc, dr, m_battle.GetPiece("T000_雑兵"), 5, 2, 2, 0));
    m_battle.PlacePiece(4, 1, "T000_雑兵");
    // An assertion that stops the test, since the direction and score checked below mean something
    // only after a successful search.
    ASSERT_TRUE(control.SearchMove(score, dc, dr, m_battle.GetPiece("T000_雑兵"), 4, 1, 2, 0));
    EXPECT_EQ(std::pair(dc, dr), std::pair(-1, 0)); // left is taken whenever it succeeds
    // The score is the target weight of 1.0 alone, with nothing taken off for the step.
    EXPECT_DOUBLE_EQ(score, 1.0);
    m_battle.GetPiece("P剣士").wait = 100;
    m_battle.PlacePiece(1, 1, "P剣士");
    // The field can advance: the control advances before it moves.
    control.Think();
    EXPECT_EQ(m_scene.chosen, "全軍前進");
}

TEST_F(CBattleTest, RandomControlChoosesUsableTechsAndTargets) {
    SetupBattle({{"剣士", 2, 1, false}, {"盗賊", 3, 1, true}});
    m_battle.GetPiece("P剣士").wait = 100;
    m_battle.GetPiece("T000_盗賊").wait = 0;
    m_battle.SelectActor();
    CPieceControl& control = *m_battle.GetPiece("T000_盗賊").control;
    // The choice is random, so it is repeated to cover more of the possible techs and targets.
    for (int i = 0; i < 30; ++i) {
        m_scene.Take();
        control.Think();
        // Has to follow Think: it settles the target cell that is read below for the tech just
        // chosen.
        control.ChooseTarget();
        const std::string command = m_scene.chosen;
        ASSERT_NE(command, "全体"); // costs brave the side lacks
        const CTechDefinition& tech = m_database.GetTech(command);
        std::vector<CFieldPoint> cells;
        // Side false is the side of 盗賊. Just the cells matter here, so null is passed in place of
        // the list of pieces.
        m_battle.ComputeEffectRange(tech, control.GetTargetColumn(), control.GetTargetRow(), false, nullptr, cells);
        EXPECT_FALSE(cells.empty()) << command;
    }
}

// Rates that multiply to infinity make a score that chooses nothing rather
// than everything; the control then falls back to the advance.
TEST_F(CBattleTest, NonFiniteScoresAreDropped) {
    // The weight on 攻 is what brings the target's modified attack, and with it the infinite rate,
    // into the score.
    m_database.GetUnit("雑兵").ai = TotalAi("Max", CategoryWeights({{"対象", 1.0F}, {"攻", 1.0F}}));
    m_database.GetUnit("雑兵").initialState.techs = std::list<std::string>{"斬撃"};
    AddState(m_database, "巨大", StatusEffect("攻", 0, 3e38F), "巨");
    SetupBattle({{"剣士", 1, 1, false}, {"雑兵", 3, 1, true}});
    // A separate source for each addition lets the state count nine times. In double arithmetic
    // eight factors of 3e38 come to about 6.6e307, still below the limit near 1.8e308, so the
    // ninth is needed to reach infinity.
    for (const char* source : {"a", "b", "c", "d", "e", "f", "g", "h", "i"}) {
        m_battle.AddState(1, "P剣士", "巨大", "", source, "");
    }
    m_battle.PlacePiece(2, 1, "P剣士");
    // Secures the premise: with a finite rate, the refusals below would say nothing about how
    // infinite scores are treated.
    ASSERT_TRUE(std::isinf(m_battle.GetModifiers(m_battle.GetPiece("P剣士"))[kModAtk].rate));
    m_battle.GetPiece("P剣士").wait = 100;
    m_battle.GetPiece("T000_雑兵").wait = 0;
    m_battle.SelectActor();
    m_battle.BuildOrder();
    CBattlePiece& actor = m_battle.GetPiece("T000_雑兵");
    CPieceCandidate out;
    EXPECT_FALSE(actor.control->EvaluateCandidates(out, actor, 3, 1));
    EXPECT_TRUE(ReferenceCandidates(m_battle, actor, 3, 1).empty());
    actor.control->Think();
    EXPECT_EQ(m_scene.chosen, "待機"); // the left side stands in column 2: no advance
}
