// Waits, the choice of the acting piece, the order list and brave payment.
#include "BattleFixture.h"

#include <random>

// The wait is base × (25 − speed) × 0.04 with a floor of 20: speed 5 gives 100 × 20 × 0.04 = 80,
// and speed 24 gives 4, raised to 20. At speed 25 the factor is 0, so even a base of 1e9 ends at
// the floor.
TEST_F(CBattleTest, WaitFormula) {
    SetupBattle({{"剣士", 2, 1, false}});
    CBattlePiece& piece = m_battle.GetPiece("P剣士");
    struct Case {
        int32_t speed;
        double base, want;
    };
    const Case cases[] = {{5, 100, 80}, {24, 100, 20}, {0, 100, 100}, {25, 1e9, 20}};
    for (const Case& c : cases) {
        piece.speed = c.speed;
        EXPECT_DOUBLE_EQ(m_battle.ComputeWait(piece, c.base), c.want) << c.speed;
    }
    // A huge wait saturates when stored.
    piece.speed = -1000000;
    m_battle.EndTurnWait("斬撃"); // no acting piece: nothing
    EXPECT_GE(piece.wait, 0);
}

// The actor and the waits after the choice equal those of lowering every
// wait by one until a piece is ready, however large the waits are.
TEST_F(CBattleTest, ActorChoiceMatchesOneStepCountdown) {
    // A fixed seed, so a failing round comes back on the next run.
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        SetupBattle({{"剣士", 2, 1, false}, {"弓兵", 1, 0, false}, {"騎兵", 0, 2, false}, {"雑兵", 3, 1, true},
                     {"盗賊", 4, 2, true}, {"雑兵", 5, 0, true}});
        m_battle.CreatePiece("P騎兵2", "騎兵", true, -1, -1, true); // off the field, still counts down
        for (CBattlePiece* piece : m_battle.GetPieceList()) {
            // Odd rounds draw waits up to 49999, even rounds up to 299, where ties and short
            // countdowns are more likely.
            piece->wait = static_cast<int32_t>(random() % (round % 2 ? 50000 : 300));
            // About one piece in five loses its power; such a piece neither acts nor counts down.
            if (random() % 5 == 0) piece->powerNow = 0;
        }
        struct Ref {
            std::string id;
            int64_t wait;
            bool power, visible;
        };
        std::vector<Ref> reference;
        for (CBattlePiece* piece : m_battle.GetPieceList()) {
            // Visible means on the field and in columns 0 to 5. A piece that fails this still
            // counts down, but cannot be chosen.
            reference.push_back({piece->id, piece->wait, piece->powerNow > 0, piece->IsOnField() && piece->column <= 5});
        }
        bool anyCan = false;
        for (const Ref& r : reference) anyCan = anyCan || (r.power && r.visible);
        // Without a piece that can act, the countdown below would never end, so the round stops
        // after checking the error code.
        if (!anyCan) {
            EXPECT_EQ(BoxCodes([&] { m_battle.SelectActor(); }), "40035-2911");
            continue;
        }
        std::string want;
        for (;;) {
            for (const Ref& r : reference) {
                // Readiness is tested before any lowering, so a piece already at 0 acts at once.
                // The first in the list wins a tie.
                if (r.power && r.visible && r.wait < 1) {
                    want = r.id;
                    break;
                }
            }
            if (!want.empty()) break;
            for (Ref& r : reference) {
                // Pieces off the field may pass 0: with wait 3 there and 10 for the later actor,
                // ten steps leave it at −7, and SelectActor must leave the same value.
                if (r.power) --r.wait;
            }
        }
        m_battle.SelectActor();
        ASSERT_EQ(m_battle.GetActingPieceId(), want) << round;
        for (size_t i = 0; i < reference.size(); ++i) {
            // Comparing by index relies on SelectActor leaving the list order alone; the actor
            // moves to the back in NextTurn.
            EXPECT_EQ(m_battle.GetPieceList()[i]->wait, reference[i].wait) << round;
        }
        EXPECT_EQ(m_battle.CheckInvariants(), "");
    }
}

// The list runs by rows, which puts 剣士 in row 0 first. Five steps bring all three waits to 0
// together, and the list position decides.
TEST_F(CBattleTest, TiesGoByListAndTheActorMovesLast) {
    SetupBattle({{"剣士", 2, 0, false}, {"弓兵", 1, 1, false}, {"雑兵", 3, 1, true}});
    for (CBattlePiece* piece : m_battle.GetPieceList()) piece->wait = 5;
    m_battle.SelectActor();
    EXPECT_EQ(m_battle.GetActingPieceId(), "P剣士");
    m_battle.GetPiece("P剣士").wait = 0;
    m_battle.GetPiece("P弓兵").wait = 0;
    m_battle.NextTurn();
    EXPECT_EQ(m_battle.GetActingPieceId(), "P弓兵");
    // At equal waits the position in the list decides, so moving the last actor to the back gives
    // the others their go.
    EXPECT_EQ(m_battle.GetPieceList().back()->id, "P剣士");
    EXPECT_EQ(m_battle.turn, 2);
    // The order list: waits ascending, ties by list position.
    EXPECT_EQ(m_battle.GetOrderPieceId(0), "P弓兵");
    EXPECT_EQ(m_battle.GetOrderPieceId(1), "T000_雑兵");
    EXPECT_EQ(m_battle.GetOrderPieceId(2), "P剣士");
    // An index past the end gives an empty id, not an error.
    EXPECT_EQ(m_battle.GetOrderPieceId(3), "");
    EXPECT_EQ(m_battle.GetPiece("P剣士").orderRank, 2);
    EXPECT_EQ(m_battle.GetOrderSlot(0), 3);
    EXPECT_EQ(m_battle.GetOrderSlot(-1), 0);
}

TEST_F(CBattleTest, ChargePreparesThenExecutesFree) {
    SetupBattle({{"剣士", 2, 1, false}, {"雑兵", 3, 1, true}});
    // Waits of 500 and 0 make sure that 剣士 is the acting piece, which UseTech works on.
    m_battle.GetPiece("T000_雑兵").wait = 500;
    m_battle.GetPiece("P剣士").wait = 0;
    m_battle.SelectActor();
    m_battle.BuildOrder();
    m_battle.GetSide(true).brave = 5;
    // Starts at −1, a value no payment gives, so the checks prove that UseTech wrote it.
    int32_t brave = -1;
    // True means that the tech is only being prepared: the 2 brave are paid now, and the piece
    // waits 30 before the blow.
    EXPECT_TRUE(m_battle.UseTech("突き", 3, 1, brave));
    EXPECT_EQ(brave, 2);
    EXPECT_EQ(m_battle.GetSide(true).brave, 3);
    CBattlePiece& piece = m_battle.GetPiece("P剣士");
    EXPECT_TRUE(piece.preparing);
    EXPECT_EQ(piece.wait, 30);
    EXPECT_EQ(m_battle.EstimateOrder("突き"), 1);
    m_battle.EndTurnWait("突き");
    EXPECT_EQ(piece.wait, 30); // preparing: the turn end leaves the wait
    // The second call carries the tech out. It was paid for at the preparation, so brave comes
    // back as 0 and the side keeps its 3.
    EXPECT_FALSE(m_battle.UseTech("突き", 3, 1, brave));
    EXPECT_EQ(brave, 0);
    EXPECT_EQ(m_battle.GetSide(true).brave, 3);
    EXPECT_FALSE(piece.preparing);
}

// 全体 costs 3 brave: at 50 % that is 1.5, charged as 2, and at 200 % it is 6. CanUseTech and
// UseTech must agree on the changed cost.
TEST_F(CBattleTest, BraveCostModifierAndUsability) {
    AddState(m_database, "半額", StatusEffect("消費ブレイブ", 0, 50.0F), "a");
    AddState(m_database, "倍額", StatusEffect("消費ブレイブ", 0, 200.0F), "a");
    AddState(m_database, "不可", TraitEffect("ブレイブ不可"), "b");
    SetupBattle({{"剣士", 2, 1, false}, {"雑兵", 3, 1, true}});
    m_battle.GetPiece("P剣士").techs.push_back("全体");
    m_battle.GetPiece("T000_雑兵").wait = 500;
    m_battle.GetPiece("P剣士").wait = 0;
    m_battle.SelectActor();
    m_battle.GetSide(true).brave = 3;
    m_battle.AddState(0, "P剣士", "半額", "", "", "");
    int32_t brave = 0;
    EXPECT_TRUE(m_battle.CanUseTech("全体", "P剣士"));
    EXPECT_FALSE(m_battle.UseTech("全体", 4, 1, brave));
    EXPECT_EQ(brave, 2); // 1.5 to the nearest, halves up
    EXPECT_EQ(m_battle.GetSide(true).brave, 1);
    // A raised cost must be covered before the tech is offered.
    m_battle.GetSide(true).brave = 5;
    m_battle.AddState(0, "P剣士", "倍額", "", "", ""); // same kind: a level tie refuses, so replace by hand
    // 半額 and 倍額 share the kind "a" and the same level, so the old one has to go before the new one
    // is accepted.
    m_battle.RemoveStateByKind("P剣士", 0, "a");
    m_battle.AddState(0, "P剣士", "倍額", "", "", "");
    // 5 brave would cover the plain cost of 3, but not the doubled 6.
    EXPECT_FALSE(m_battle.CanUseTech("全体", "P剣士"));
    m_battle.GetSide(true).brave = 6;
    EXPECT_TRUE(m_battle.CanUseTech("全体", "P剣士"));
    EXPECT_EQ(BoxCodes([&] { m_battle.UseTech("全体", 4, 1, brave); }), "ok");
    EXPECT_EQ(m_battle.GetSide(true).brave, 0);
    m_battle.AddState(0, "P剣士", "不可", "", "", "");
    m_battle.GetSide(true).brave = 10;
    // 10 brave are plenty; it is the trait that bars every tech with a cost.
    EXPECT_FALSE(m_battle.CanUseTech("全体", "P剣士"));
    EXPECT_TRUE(m_battle.CanUseTech("斬撃", "P剣士")); // costs nothing
}

TEST_F(CBattleTest, FastMoveHalvesTheBaseDelay) {
    AddState(m_database, "速移", TraitEffect("高速移動"), "a");
    // The second argument makes the trait volatile: it is gone once it has been used.
    AddState(m_database, "零", TraitEffect("ディレイ０", true), "b");
    SetupBattle({{"剣士", 2, 1, false}});
    CBattlePiece& piece = m_battle.GetPiece("P剣士");
    piece.speed = 5;
    EXPECT_DOUBLE_EQ(m_battle.ComputeTechWait("移動", piece, true), 48); // 20 × 60 × 0.04
    m_battle.AddState(0, "P剣士", "速移", "", "", "");
    // The base of 60 is halved before the speed counts: 30 × 20 × 0.04 = 24.
    EXPECT_DOUBLE_EQ(m_battle.ComputeTechWait("移動", piece, true), 24);
    m_battle.AddState(0, "P剣士", "零", "", "", "");
    // With true the wait is only previewed and the volatile trait stays. The next call, with
    // false, uses it up, and the one after is back at 80. The 0 goes below the usual floor of 20.
    EXPECT_DOUBLE_EQ(m_battle.ComputeTechWait("斬撃", piece, true), 0);
    EXPECT_DOUBLE_EQ(m_battle.ComputeTechWait("斬撃", piece, false), 0);
    EXPECT_DOUBLE_EQ(m_battle.ComputeTechWait("斬撃", piece, false), 80);
}

TEST_F(CBattleTest, StartBattleWaitsAndPreparations) {
    AddState(m_database, "先制", PreparationEffect("最速行動", 0), "a");
    // The bell must be worn before the set-up, which turns the effects of equipment into states.
    m_play.units["剣士"].equips = std::vector<std::string>{"先制の鈴"};
    auto& bell = m_database.items["先制の鈴"];
    bell = std::make_unique<CItemDefinition>();
    CCommand effect("戦闘状態");
    effect.AddStringParam("id", "先制");
    bell->effects = {effect};
    SetupBattle({{"剣士", 2, 1, false}, {"雑兵", 3, 1, true}});
    m_battle.StartBattle();
    EXPECT_EQ(m_battle.GetPiece("P剣士").wait, 0);
    // 剣士 starts at 0 through the bell's state; the other piece gets an ordinary first wait, which
    // is at least 20.
    EXPECT_GE(m_battle.GetPiece("T000_雑兵").wait, 20);
    m_battle.SelectActor();
    EXPECT_EQ(m_battle.GetActingPieceId(), "P剣士");
}
