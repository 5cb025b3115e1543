// Set-up, formation, pieces, power, brave, record and write-back.
#include "BattleFixture.h"
#include "game/battle/BattleControls.h"

// Temporary pieces are named "T", a three-digit number and the unit; campaign pieces are "P" and
// the unit alone. Numbers follow the rows of the field, not the order of this list, so 盗賊 at (4,
// 1) gets 001 although it is named last.
TEST_F(CBattleTest, FormationIdsSidesAndHiddenColumns) {
    m_scene.setup.fieldLength = 6;
    SetupBattle({{"剣士", 2, 1, false}, {"雑兵", 3, 0, true}, {"雑兵", 8, 2, true}, {"盗賊", 4, 1, true}});
    EXPECT_EQ(m_battle.CheckInvariants(), "");
    ASSERT_NE(m_battle.FindPiece("P剣士"), nullptr);
    // side is true for the player's pieces and false for the enemy's; GetSide takes the same flag.
    EXPECT_TRUE(m_battle.GetPiece("P剣士").side);
    EXPECT_FALSE(m_battle.GetPiece("T000_雑兵").side);
    // Row by row: (3, 0), then (4, 1), then (8, 2) beyond the shown columns.
    EXPECT_EQ(m_battle.GetPiece("T001_盗賊").row, 1);
    EXPECT_EQ(m_battle.GetPiece("T002_雑兵").column, 8);
    // The counter stands at the next free number: 000 to 002 are used, and 剣士 takes none.
    EXPECT_EQ(m_battle.temporaryCounter, 3);
    EXPECT_EQ(m_battle.turn, 1);
    EXPECT_EQ(m_battle.turnBrave, 2);
    EXPECT_EQ(m_battle.GetSide(false).countryLevel, 1);
    // Two campaign slots of one unit make one id twice.
    EXPECT_EQ(BoxCodes([&] { SetupBattle({{"剣士", 0, 0, false}, {"剣士", 1, 0, false}}); }), "40035-208");
}

// The two units stay out in different ways. One of another country gets no piece at all, while one
// with power 0 gets a piece that stands off the field and leaves its start cell empty.
TEST_F(CBattleTest, PiecesOfAnotherCountryOrWithoutPowerStayOut) {
    m_play.units["旅人"] = m_database.GetUnit("旅人").initialState; // a campaign unit of 他国
    m_play.units["騎兵"].powerNow = 0;
    SetupBattle({{"旅人", 0, 0, false}, {"騎兵", 1, 1, false}});
    EXPECT_EQ(m_battle.FindPiece("P旅人"), nullptr);
    ASSERT_NE(m_battle.FindPiece("P騎兵"), nullptr);
    EXPECT_FALSE(m_battle.GetPiece("P騎兵").IsOnField());
    EXPECT_EQ(m_battle.GetFieldCell(1, 1).occupant, "");
    // Not in the campaign and not temporary; a taken and a walled start cell.
    EXPECT_EQ(BoxCodes([&] { m_battle.CreatePiece("X", "雑兵", false, 3, 1, false); }), "40035-256");
    // The last argument marks a temporary piece, which needs no campaign unit, so this creation
    // gets as far as the wall at (4, 0).
    EXPECT_EQ(BoxCodes([&] { m_battle.CreatePiece("Y", "雑兵", false, 4, 0, true); }), "40035-287");
    m_battle.CreatePiece("Z", "雑兵", false, 3, 2, true);
    EXPECT_EQ(BoxCodes([&] { m_battle.CreatePiece("Z2", "盗賊", false, 3, 2, true); }), "40035-285");
    // Cell (5, 2) is not the obstacle here: the id Z is in use, and that has its own code, apart
    // from that of a taken cell.
    EXPECT_EQ(BoxCodes([&] { m_battle.CreatePiece("Z", "盗賊", false, 5, 2, true); }), "40035-244");
}

// 雑兵 has 40 power by definition. Mode 1 gives 40 × 2.0 = 80, mode 2 leaves 40 in spite of the rate
// 2.0, mode 3 gives 40 × 0.08 = 3.2, stored as 3, and mode 4 gives 40 × 0.5 = 20.
TEST_F(CBattleTest, PowerModesScaleEnemyPieces) {
    struct Case {
        int32_t mode;
        double modeRate;
        int32_t want;
    };
    // Player units hold 100 + 60 + 80 = 240 over 3: 80 × 0.001 × rate.
    const Case cases[] = {{1, 2.0, 80}, {2, 2.0, 40}, {3, 1.0, 3}, {4, 0.5, 20}};
    for (const Case& c : cases) {
        // Rate and mode must be in place before the set-up, because the power of a piece is scaled
        // when it is created.
        m_play.modeRate = c.modeRate;
        m_scene.setup.powerMode = c.mode;
        SetupBattle({{"雑兵", 3, 0, true}});
        EXPECT_EQ(m_battle.GetPiece("T000_雑兵").powerMax, c.want) << c.mode;
        EXPECT_EQ(m_battle.GetPiece("T000_雑兵").powerNow, c.want) << c.mode;
    }
    // 6,000 power over 3 units at mode rate 1: the factor is 2.
    m_play.units["剣士"].powerNow = 3000;
    m_play.units["弓兵"].powerNow = 2000;
    m_play.units["騎兵"].powerNow = 1000;
    m_play.modeRate = 1.0;
    m_scene.setup.powerMode = 3;
    SetupBattle({{"雑兵", 3, 0, true}});
    // 6,000 / 3 × 0.001 × 1 = 2, and 40 × 2 = 80.
    EXPECT_EQ(m_battle.GetPiece("T000_雑兵").powerMax, 80);
    // A mode outside the known ones stops the set-up with an error code instead of falling back to
    // an unscaled power.
    m_scene.setup.powerMode = 9;
    EXPECT_EQ(BoxCodes([&] { SetupBattle({{"雑兵", 3, 0, true}}); }), "40035-363");
    // A factor beyond the int range saturates instead of wrapping.
    m_scene.setup.powerMode = 4;
    m_play.modeRate = 1e300;
    SetupBattle({{"雑兵", 3, 0, true}});
    EXPECT_EQ(m_battle.GetPiece("T000_雑兵").powerMax, INT32_MAX);
    EXPECT_EQ(m_battle.CheckInvariants(), "");
}

// Ten balls make one brave, brave ends at 10, and balls left over at that cap are dropped.
TEST_F(CBattleTest, BraveAndBraveBall) {
    SetupBattle();
    struct Case {
        int32_t brave, ball, add, wantBrave, wantBall;
    };
    // Traced: 3 brave and 25 balls give 3 + 2 = 5 with 5 balls left. 9 brave with 6 + 15 = 21
    // balls would give 11, so brave stops at 10 and the odd ball goes. 3 − 5 balls end at 0 and
    // take no brave away.
    const Case cases[] = {{3, 0, 25, 5, 5}, {10, 0, 1, 10, 0}, {9, 6, 15, 10, 0}, {0, 9, 1, 1, 0}, {0, 3, -5, 0, 0},
                          {2, 0, INT32_MAX, 10, 0}};
    for (const Case& c : cases) {
        CBattleSide& side = m_battle.GetSide(true);
        side.brave = c.brave;
        side.braveBall = c.ball;
        m_battle.AddBraveBall(true, c.add);
        EXPECT_EQ(side.brave, c.wantBrave) << c.brave << "+" << c.add;
        EXPECT_EQ(side.braveBall, c.wantBall) << c.brave << "+" << c.add;
    }
    m_battle.GetSide(false).brave = 2;
    // AddBrave floors at 0, here for 2 − 7. UseBrave below does not: spending more than the side
    // has is an error.
    m_battle.AddBrave(false, -7);
    EXPECT_EQ(m_battle.GetSide(false).brave, 0);
    EXPECT_EQ(BoxCodes([&] { m_battle.UseBrave(false, 1); }), "40035-1854");
}

TEST_F(CBattleTest, PowerOperationsClampAndWriteBackSkipsTemporary) {
    SetupBattle({{"剣士", 2, 1, false}, {"雑兵", 3, 1, true}});
    m_battle.AddPiecePowerMax("P剣士", -30);
    // Lowering the maximum pulls the current power down with it: 100 − 30 = 70 for both.
    EXPECT_EQ(m_battle.GetPiece("P剣士").powerMax, 70);
    EXPECT_EQ(m_battle.GetPiece("P剣士").powerNow, 70);
    // The amount is 64 bits wide, so the sum with 70 neither wraps nor turns positive before it is
    // clamped to 0.
    m_battle.AddPiecePower("P剣士", INT64_MIN / 2);
    EXPECT_EQ(m_battle.GetPiece("P剣士").powerNow, 0);
    m_battle.SetPiecePower("P剣士", 55);
    // 2^40 does not fit the 32-bit wait; the sum has to be cut to the cap of 10000 before it is
    // stored.
    m_battle.AddPieceWait("P剣士", 1LL << 40);
    EXPECT_EQ(m_battle.GetPiece("P剣士").wait, 10000);
    // The temporary piece is changed as well, so that a write-back that failed to skip it would
    // show.
    m_battle.SetPiecePower("T000_雑兵", 1);
    m_battle.WriteBackPower();
    EXPECT_EQ(m_play.units["剣士"].powerNow, 55);
    // count asks without inserting; operator[] would create the very entry that must be absent.
    EXPECT_EQ(m_play.units.count("雑兵"), 0u);
    // Each access by id reports a missing piece under its own code, so the code tells which call
    // went wrong.
    EXPECT_EQ(BoxCodes([&] { m_battle.SetPiecePower("none", 1); }), "40035-476");
    EXPECT_EQ(BoxCodes([&] { m_battle.GetPiece("none"); }), "40035-468");
    EXPECT_EQ(BoxCodes([&] { m_battle.DeletePiece("none"); }), "40035-452");
    int32_t c = 0, r = 0;
    EXPECT_EQ(BoxCodes([&] { m_battle.GetPiecePosition("none", c, r); }), "40035-2318");
}

TEST_F(CBattleTest, RecordsAndStatistics) {
    SetupBattle({{"剣士", 2, 1, false}, {"弓兵", 0, 0, false}, {"雑兵", 3, 1, true}});
    m_battle.CreatePiece("P騎兵", "騎兵", true, -1, -1, false); // off the field: not recorded
    // Empties the log of the set-up messages, so that the comparison below sees just those of
    // RecordTurnStart.
    m_scene.Take();
    m_battle.RecordTurnStart();
    EXPECT_EQ(m_scene.Take(), "stats 弓兵\nstats 剣士"); // piece-list order
    // The loss falls between the two recordings: the start list keeps 40, the end list shows 40 −
    // 15 = 25.
    m_battle.AddPiecePower("T000_雑兵", -15);
    m_battle.turn = 17;
    m_battle.RecordResult(1);
    const CBattleResult& record = m_battle.GetRecord();
    EXPECT_EQ(record.end, 1);
    // spare takes the turn number at the moment the result is recorded.
    EXPECT_EQ(record.spare, 17);
    // Index 0 of the record is the player's side and index 1 the enemy's.
    EXPECT_EQ(record.side[0].country, "自国");
    ASSERT_EQ(record.side[0].startUnits.size(), 2u);
    ASSERT_EQ(record.side[1].endUnits.size(), 1u);
    EXPECT_EQ(record.side[1].startUnits[0].power, 40);
    EXPECT_EQ(record.side[1].endUnits[0].power, 25);
}

TEST_F(CBattleTest, DeletePieceDropsEveryReference) {
    SetupBattle({{"剣士", 2, 1, false}, {"弓兵", 1, 0, false}, {"雑兵", 3, 1, true}});
    m_battle.StartBattle();
    m_battle.SelectActor();
    m_battle.BuildOrder();
    // A copy of the id, since the piece that carries it is about to be destroyed.
    const std::string acting = m_battle.GetActingPieceId();
    // The id is put into both lists by hand, so that the deletion has a reference to clear in
    // each.
    m_battle.GetSide(true).standBy.push_back(acting);
    m_battle.GetSide(true).freedIds.push_back(acting);
    m_battle.DeletePiece(acting);
    EXPECT_EQ(m_battle.CheckInvariants(), "");
    EXPECT_EQ(m_battle.GetActingPiece(), nullptr);
    EXPECT_EQ(m_battle.GetActingPieceId(), "");
    EXPECT_EQ(m_battle.GetOrderIndex(acting), -1);
    EXPECT_EQ(m_battle.GetOrder().size(), 2u);
    m_battle.NextTurn(); // no acting piece to move, and no stale pointer
    EXPECT_EQ(m_battle.CheckInvariants(), "");
    // Removing the off-field pieces drops them from the stand-by list too.
    m_battle.CreatePiece("P騎兵", "騎兵", true, -1, -1, false);
    m_battle.GetSide(true).standBy.push_back("P騎兵");
    m_battle.RemoveOffFieldPieces();
    EXPECT_TRUE(m_battle.GetSide(true).standBy.empty());
    EXPECT_EQ(m_battle.CheckInvariants(), "");
}

TEST_F(CBattleTest, TransformationAndCompanion) {
    CUnitDefinition& giant = AddUnit(m_database, "巨人", "敵国", 200, CCommand("Random"));
    // The values of the definition and of its level 0 clear actions add up in the new piece:
    // attack 30 + 5 = 35, with 全体 appended to the techs.
    giant.initialState.attack = 30;
    auto group = std::make_unique<CClearActionGroup>();
    CCommand param("Param");
    param.AddStringParam("kind", "Attack");
    param.AddIntParam("value", 5);
    group->actions.push_back(param);
    CCommand tech("Tech");
    tech.AddStringParam("id", "全体");
    group->actions.push_back(tech);
    giant.EditClearActions()[0] = std::move(group);
    AddUnit(m_database, "小人", "敵国", 50);
    SetupBattle({{"剣士", 2, 1, false}, {"雑兵", 3, 1, true}});
    m_battle.AddPiecePower("P剣士", -50);
    m_battle.Transform("P剣士", "巨人");
    CBattlePiece& piece = m_battle.GetPiece("P剣士");
    EXPECT_EQ(piece.ShownUnit(), "巨人");
    EXPECT_EQ(piece.powerMax, 200);
    // The share of power is kept, not the amount: 50 of 100 becomes 100 of 200.
    EXPECT_EQ(piece.powerNow, 100);
    EXPECT_EQ(piece.attack, 35); // the like reward of level 0 on top
    EXPECT_EQ(piece.techs.back(), "全体");
    // The AI of 巨人 is Random, yet a piece of the player stays under manual control.
    EXPECT_TRUE(piece.control->IsManual());
    ASSERT_NE(m_battle.FindPiece("巨人"), nullptr);
    // The companion is a second piece under the bare unit name, without "P" or number, kept off
    // the field.
    CBattlePiece* companion = m_battle.FindPiece("巨人");
    EXPECT_FALSE(companion->IsOnField());
    // A second transformation into the same unit reuses the companion.
    m_battle.GetSide(true).standBy.push_back("巨人");
    m_battle.Transform("T000_雑兵", "巨人");
    EXPECT_EQ(m_battle.FindPiece("巨人"), companion);
    // The companion goes over to the side of the piece that transformed last.
    EXPECT_FALSE(companion->side);
    EXPECT_EQ(m_battle.CheckInvariants(), "");
    // Into a smaller unit: power stays.
    m_battle.Transform("P剣士", "小人");
    EXPECT_EQ(piece.powerMax, 200);
    EXPECT_EQ(piece.powerNow, 100);
    // An enemy turning into a unit whose AI is neither Random nor Total.
    m_database.GetUnit("小人").ai = CCommand("Think");
    // The same piece would pass with an AI of Random or Total; the player's piece took on 小人 above
    // while its AI was still unchanged.
    EXPECT_EQ(BoxCodes([&] { m_battle.Transform("T000_雑兵", "小人"); }), "40035-587");
}

TEST_F(CBattleTest, RewardCommands) {
    SetupBattle({{"剣士", 2, 1, false}});
    CBattlePiece& piece = m_battle.GetPiece("P剣士");
    CCommand power("Param");
    power.AddStringParam("kind", "PowerMax");
    power.AddIntParam("value", 20);
    CBattle::ApplyRewardCommand(piece, power);
    // A reward on the maximum raises the current power by the same 20.
    EXPECT_EQ(piece.powerMax, 120);
    EXPECT_EQ(piece.powerNow, 120);
    CBattle::ApplyRewardCommand(piece, CCommand("Skill"));
    CCommand bad("Param");
    bad.AddStringParam("kind", "Luck");
    // A known command with an unknown kind and an unknown command have separate codes.
    EXPECT_EQ(BoxCodes([&] { CBattle::ApplyRewardCommand(piece, bad); }), "40035-746");
    EXPECT_EQ(BoxCodes([&] { CBattle::ApplyRewardCommand(piece, CCommand("Gold")); }), "40035-803");
}

// Creation checks the AI of an enemy unit just as Transform does, under a code of its own.
TEST_F(CBattleTest, UnknownAiAtCreation) {
    m_database.GetUnit("雑兵").ai = CCommand("Think");
    EXPECT_EQ(BoxCodes([&] { SetupBattle({{"雑兵", 3, 1, true}}); }), "40035-394");
}

TEST_F(CBattleTest, OneSeedReplaysTheBattleAndPiecesDiffer) {
    SetupBattle({{"剣士", 2, 1, false}, {"弓兵", 1, 0, false}, {"騎兵", 0, 2, false}, {"雑兵", 3, 1, true},
                 {"雑兵", 4, 2, true}, {"盗賊", 5, 1, true}});
    std::vector<int32_t> first;
    for (CBattlePiece* piece : m_battle.GetPieceList()) first.push_back(piece->wait);
    SetupBattle({{"剣士", 2, 1, false}, {"弓兵", 1, 0, false}, {"騎兵", 0, 2, false}, {"雑兵", 3, 1, true},
                 {"雑兵", 4, 2, true}, {"盗賊", 5, 1, true}});
    std::vector<int32_t> again;
    for (CBattlePiece* piece : m_battle.GetPieceList()) again.push_back(piece->wait);
    // Both set-ups start from the same seed, so every first wait must come out the same, in the
    // same list order.
    EXPECT_EQ(first, again);
    // The two 雑兵 have the same speed; their first waits come from
    // different sequences (a shared sequence gives equal draws often).
    static uint32_t counter = 0;
    // Gives a new seed on every call and ignores the argument. counter is static, so the lambda
    // can use it without a capture.
    m_battle.SetSeedSource([](uint32_t) { return ++counter; });
    std::vector<int32_t> draws;
    for (int i = 0; i < 20; ++i) {
        m_battle.Setup(&m_play, &m_database, &m_scene);
        // 盗賊 stands in row 1 and takes T001, which makes the 雑兵 of row 2 T002.
        draws.push_back(m_battle.GetPiece("T000_雑兵").wait - m_battle.GetPiece("T002_雑兵").wait);
    }
    // Single equal draws are allowed; the test fails just when all 20 pairs are equal.
    EXPECT_NE(std::count(draws.begin(), draws.end(), 0), 20);
}
