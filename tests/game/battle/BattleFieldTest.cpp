// Field cells, placement, the advance, knockback and the range rule.
#include "BattleFixture.h"

#include <random>

// The field is ten columns wide with six on screen, so (10 - 6) / 2 = 2 columns are hidden on the
// left. Screen column c therefore reads definition column c + 2: the 林 stored at row 2, column 3
// is expected at (1, 2), the fence stored at column 6 at (4, 0). GetFieldCell takes the column
// first, while the definition grids are indexed by row first.
TEST_F(CBattleTest, CellsFromTheDefinition) {
    SetupBattle();
    EXPECT_EQ(m_battle.panelOffset, 2);
    EXPECT_EQ(m_battle.GetFieldCell(1, 2).panel, "林");
    EXPECT_EQ(m_battle.GetFieldCell(1, 2).effect, "森"); // the panel's effect
    EXPECT_EQ(m_battle.GetFieldCell(4, 0).wall, "柵");
    EXPECT_EQ(m_battle.GetFieldCell(5, 1).object, "的");
    EXPECT_EQ(m_battle.GetFieldCell(0, 0).effect, "");
    // Valid cells are columns 0 to 5 and rows 0 to 2. One step past either limit raises a message
    // box, and the column and the row each have their own code.
    EXPECT_EQ(BoxCodes([&] { m_battle.GetFieldCell(6, 0); }), "40035-2289");
    EXPECT_EQ(BoxCodes([&] { m_battle.GetFieldCell(0, 3); }), "40035-2291");
    // A grid narrower than six columns misses every lookup.
    CBattleFieldDefinition& field = *m_database.battleFields["草原"];
    field.panelGrid.assign(3, std::vector<std::string>(4, "林"));
    SetupBattle();
    // The grid now has four columns, fewer than the six shown, and the offset becomes the largest
    // int32_t. Column 0 plus that offset is already past the grid, so the base panel 草 is expected
    // although the grid holds nothing but 林.
    EXPECT_EQ(m_battle.panelOffset, 2147483647);
    EXPECT_EQ(m_battle.GetFieldCell(0, 0).panel, "草");
    EXPECT_EQ(m_battle.GetFieldCell(5, 2).panel, "草");
}

// FindFreeCell tries the starting column before it moves back from the front line, towards column
// 0 for the left side and column 5 for the right.
TEST_F(CBattleTest, FreeCellSearch) {
    SetupBattle({{"剣士", 2, 1, false}});
    int32_t c = -1, r = -1;
    m_battle.GetFieldCell(2, 0).occupant.clear();
    ASSERT_TRUE(m_battle.FindFreeCell(true, 2, 1, c, r));
    EXPECT_EQ(std::pair(c, r), std::pair(2, 0));
    m_battle.CreatePiece("A", "雑兵", true, 2, 0, true);
    m_battle.CreatePiece("B", "雑兵", true, 2, 2, true);
    // Column 2 is now full, with 剣士 in row 1 and the new pieces in rows 0 and 2, so the search has
    // to fall back to column 1. It gives row 0 there, not the row it started from.
    ASSERT_TRUE(m_battle.FindFreeCell(true, 2, 1, c, r));
    EXPECT_EQ(std::pair(c, r), std::pair(1, 0));
    // A wall counts as taken: (4, 0) is skipped for the right side.
    m_battle.CreatePiece("C", "雑兵", false, 3, 0, true);
    ASSERT_TRUE(m_battle.FindFreeCell(false, 3, 0, c, r));
    EXPECT_EQ(std::pair(c, r), std::pair(3, 1));
    m_battle.CreatePiece("D", "雑兵", false, 3, 1, true);
    m_battle.CreatePiece("E", "雑兵", false, 3, 2, true);
    // Column 3 is full here. The answer (5, 0) comes ahead of (4, 1), which has neither piece nor
    // wall, so row 0 is followed to its end before row 1 is tried.
    ASSERT_TRUE(m_battle.FindFreeCell(false, 3, 0, c, r));
    EXPECT_EQ(std::pair(c, r), std::pair(5, 0));
}

// ShiftField(true) advances the left side: the terrain and the right side's pieces move one column
// left, while the left side's pieces keep their screen columns. The offset grows by one, from 2 to
// 3.
TEST_F(CBattleTest, AdvanceRevealsHiddenColumns) {
    m_scene.setup.fieldLength = 6;
    SetupBattle({{"剣士", 2, 1, false}, {"雑兵", 6, 2, true}, {"雑兵", 4, 1, true}});
    EXPECT_TRUE(m_battle.CanShiftField(true));
    // Drops what Setup sent to the scene, so that the later Take returns only what the shift
    // itself reported.
    m_scene.Take();
    m_battle.ShiftField(true);
    EXPECT_EQ(m_battle.CheckInvariants(), "");
    EXPECT_EQ(m_battle.GetPiece("T000_雑兵").column, 3); // placed first: row 1 before row 2
    EXPECT_EQ(m_battle.GetPiece("T001_雑兵").column, 5);
    EXPECT_EQ(m_battle.GetPiece("P剣士").column, 2);
    EXPECT_EQ(m_battle.panelOffset, 3);
    // Just the piece that came into view, from hidden column 6 to 5, gets a display command. The
    // one that went from 4 to 3 was on screen already, and an extra report for it would break this
    // exact match.
    EXPECT_EQ(m_scene.Take(), "field @戦闘_ユニット表示(piece=\"T001_雑兵\", x=5, y=2)");
    // Now a right piece stands in column 3: refused.
    EXPECT_FALSE(m_battle.CanShiftField(true));
    // A left piece whose right neighbour is a wall cannot advance.
    SetupBattle({{"剣士", 2, 0, false}});
    m_battle.ShiftField(true); // the wall (4, 0) comes to (3, 0)
    EXPECT_FALSE(m_battle.CanShiftField(true));
    EXPECT_EQ(m_battle.CheckInvariants(), "");
}

// The strip after random advances equals a strip rebuilt from the offsets:
// every shown cell's terrain is the definition's at column + offset.
TEST_F(CBattleTest, AdvanceMatchesRebuildFromOffsets) {
    // With a fixed seed the same terrains and shifts come up on each run, so a round and step
    // printed by a failure can be replayed.
    std::mt19937 random(5);
    CBattleFieldDefinition& field = *m_database.battleFields["草原"];
    for (int round = 0; round < 20; ++round) {
        for (auto& row : field.panelGrid) {
            for (auto& cell : row) cell = random() % 3 == 0 ? "林" : "草";
        }
        for (auto& row : field.wallGrid) {
            for (auto& cell : row) cell = random() % 6 == 0 ? "柵" : "";
        }
        // Field lengths run from 3 to 7, which covers values below, at and above the six shown
        // columns.
        m_scene.setup.fieldLength = 3 + static_cast<int32_t>(random() % 5);
        SetupBattle();
        for (int step = 0; step < 6; ++step) {
            // CanShiftField is not asked first, so a step may be refused. The checks below must
            // hold either way, since a refused shift has to leave cells and offset in agreement.
            m_battle.ShiftField(random() % 2 == 0);
            ASSERT_EQ(m_battle.CheckInvariants(), "");
            for (int32_t r = 0; r < 3; ++r) {
                for (int32_t c = 0; c < 6; ++c) {
                    const CFieldCell& cell = m_battle.GetFieldCell(c, r);
                    // Mind the argument order: GetFieldPanelId and GetFieldWallId take the row
                    // first, GetFieldCell the column first.
                    EXPECT_EQ(cell.panel, m_battle.GetFieldPanelId(r, c)) << round << " " << step << " " << c;
                    EXPECT_EQ(cell.wall, m_battle.GetFieldWallId(r, c)) << round << " " << step << " " << c;
                    // Summed in 64 bits because the offset can be as large as 2147483647, as the
                    // narrow grid above shows, and adding a column to that would overflow int32_t.
                    // Columns outside 0 to 9 fall back to the base panel.
                    const int64_t column = int64_t{c} + m_battle.panelOffset;
                    const std::string want = column >= 0 && column < 10 ? field.panelGrid[size_t(r)][size_t(column)] : "草";
                    EXPECT_EQ(cell.panel, want);
                }
            }
        }
    }
}

// The word is read from the attacker's side: 右 moves a piece one column up for a left attacker,
// (4, 1) to (5, 1), and one column down for a right attacker, (0, 1) to (-1, 1). 上 and 下 change
// the row by -1 and +1 in the cases here.
TEST_F(CBattleTest, KnockBackTable) {
    struct Case {
        int32_t column, row;
        bool pieceSide, attackerSide;
        const char* word;
        bool moved;
        int32_t newColumn, newRow;
    };
    // newColumn and newRow name the cell aimed at, even when the push is refused, so (6, 1), (-1,
    // 1) and (3, 3) lie off the field on purpose. The first case ends on the 的 object's cell, so
    // an object does not stop a push.
    const Case cases[] = {
        {4, 1, false, true, "右", true, 5, 1}, {5, 1, false, true, "右", false, 6, 1},
        {4, 1, false, true, "左", false, 3, 1} /* occupied */, {4, 2, false, true, "上", true, 4, 1},
        {0, 1, true, false, "右", false, -1, 1}, {1, 1, true, false, "押", true, 0, 1},
        {4, 1, false, true, "下", true, 4, 2}, {3, 2, false, true, "下", false, 3, 3},
    };
    for (const Case& c : cases) {
        SetupBattle();
        m_battle.CreatePiece("X", "雑兵", c.pieceSide, c.column, c.row, true);
        // Y is the blocker for the 左 case, where X at (4, 1) is pushed towards (3, 1). The other
        // right-side cases never aim at that cell.
        if (c.pieceSide == false) m_battle.CreatePiece("Y", "雑兵", false, 3, 1, true);
        m_scene.Take();
        EXPECT_EQ(m_battle.KnockBack("X", c.attackerSide, c.word), c.moved) << c.word << c.column;
        const std::string report = m_scene.Take();
        EXPECT_NE(report.find("x=" + std::to_string(c.newColumn) + ", y=" + std::to_string(c.newRow)), std::string::npos)
            << report;
        EXPECT_NE(report.find(c.moved ? "put=true" : "put=false"), std::string::npos) << report;
        EXPECT_EQ(m_battle.CheckInvariants(), "");
    }
}

TEST_F(CBattleTest, RangeRule) {
    SetupBattle({{"剣士", 2, 1, false}, {"雑兵", 3, 1, true}});
    CTechDefinition tech;
    tech.id = "試し";
    tech.selectionSide = kSideAll;
    // The flag marks a point as an offset from the user; without it the point is a fixed field
    // cell. From (2, 1) these give (3, 1), (4, 0) and (11, 1), and the last is dropped for being
    // off the field.
    tech.selectionRange.points = {{true, 1, 0}, {false, 4, 0}, {true, 9, 0}};
    std::vector<CFieldPoint> cells;
    m_battle.ComputeSelectRange(tech, 2, 1, true, cells);
    EXPECT_EQ(cells, (std::vector<CFieldPoint>{{3, 1}, {4, 0}}));
    // The right side sees the field mirrored. Offsets are subtracted, 2 - 1 = 1, and fixed columns
    // count from the other edge, 5 - 4 = 1; rows stay as they are. The call also replaces what the
    // vector held before.
    m_battle.ComputeSelectRange(tech, 2, 1, false, cells);
    EXPECT_EQ(cells, (std::vector<CFieldPoint>{{1, 1}, {1, 0}}));
    tech.id = "移動"; // moving never selects a wall cell, nor one a piece holds
    m_battle.ComputeSelectRange(tech, 2, 1, true, cells);
    EXPECT_TRUE(cells.empty()); // (3, 1) holds the enemy's piece, (4, 0) a fence
    // The results below keep the order of these points, so changing the order here means changing
    // the expected lists too.
    tech.selectionRange.points = {{true, 0, -1}, {true, 0, 1}, {true, -1, 0}, {true, 1, 0}};
    for (const char* id : {"移動", "自由移動"}) {
        tech.id = id;
        // Around (2, 1): (2, 0) free, (2, 2) free, (1, 1) free, (3, 1) the enemy's piece.
        m_battle.ComputeSelectRange(tech, 2, 1, true, cells);
        EXPECT_EQ(cells, (std::vector<CFieldPoint>{{2, 0}, {2, 2}, {1, 1}})) << id;
        // Around the enemy's (3, 1): the player's piece at (2, 1) is no place to step to either.
        m_battle.ComputeSelectRange(tech, 3, 1, false, cells);
        EXPECT_EQ(cells, (std::vector<CFieldPoint>{{3, 0}, {3, 2}, {4, 1}})) << id;
    }
    tech.id = "試し"; // any other tech still selects the pieces' cells
    m_battle.ComputeSelectRange(tech, 2, 1, true, cells);
    EXPECT_EQ(cells, (std::vector<CFieldPoint>{{2, 0}, {2, 2}, {1, 1}, {3, 1}}));
    tech.selectionRange.points = {{true, 1, 0}, {false, 4, 0}, {true, 9, 0}};
    tech.selectionSide = kSideFriend;
    // Both cells the points reach, (3, 1) and (4, 0), are in the right half, so a friend-side
    // selection leaves the player nothing.
    m_battle.ComputeSelectRange(tech, 2, 1, true, cells);
    EXPECT_TRUE(cells.empty());
    tech.effectRange.points = {{true, 0, 0}, {true, 1, 0}, {true, 0, 1}};
    std::vector<std::string> pieces;
    struct Case {
        int32_t target;
        size_t cells, pieces;
    };
    // From (2, 1) for the player: (2, 1) own piece, (3, 1) enemy, (2, 2) empty.
    const Case cases[] = {{kTargetNone, 0, 0}, {kTargetAll, 2, 2}, {kTargetExist, 2, 2}, {kTargetUnExist, 1, 0},
                          {kTargetFriend, 1, 1}, {kTargetEnemy, 1, 1}};
    for (const Case& c : cases) {
        tech.target = c.target;
        m_battle.ComputeEffectRange(tech, 2, 1, true, &pieces, cells);
        EXPECT_EQ(cells.size(), c.cells) << c.target;
        EXPECT_EQ(pieces.size(), c.pieces) << c.target;
    }
    // An unknown side or target value must raise a message box, each with its own code.
    tech.selectionSide = 7;
    EXPECT_EQ(BoxCodes([&] { m_battle.ComputeSelectRange(tech, 2, 1, true, cells); }), "40219-2582");
    tech.target = 7;
    EXPECT_EQ(BoxCodes([&] { m_battle.ComputeEffectRange(tech, 2, 1, true, &pieces, cells); }), "40219-2786");
}

// Random operations keep the model's invariants (run under the sanitizers).
TEST_F(CBattleTest, RandomOperationsKeepInvariants) {
    // These go into the definitions, before any battle is set up; the AddState calls on m_battle
    // further down name them by id.
    AddState(m_database, "毒", StatusEffect("全", -2), "毒");
    AddState(m_database, "速", TraitEffect("高速移動", true), "速");
    std::mt19937 random(3);
    const char* units[] = {"剣士", "弓兵", "騎兵"};
    for (int round = 0; round < 15; ++round) {
        // 鎧武者 starts in column 7, outside the six shown, so the shifts also have a hidden piece to
        // bring in.
        SetupBattle({{"剣士", 2, 1, false}, {"弓兵", 1, 0, false}, {"雑兵", 3, 1, true}, {"盗賊", 4, 2, true},
                     {"鎧武者", 7, 0, true}});
        m_battle.StartBattle();
        m_battle.SelectActor();
        m_battle.BuildOrder();
        for (int step = 0; step < 300; ++step) {
            const int op = static_cast<int>(random() % 14);
            const auto& list = m_battle.GetPieceList();
            if (list.empty()) break;
            CBattlePiece* piece = list[random() % list.size()];
            // A copy, because DeletePiece can destroy the piece while its id is still in use.
            const std::string id = piece->id;
            const int32_t c = static_cast<int32_t>(random() % 6), r = static_cast<int32_t>(random() % 3);
            switch (op) {
            case 0: if (m_battle.IsCellFree(c, r)) m_battle.PlacePiece(c, r, id); break;
            case 1: m_battle.ClearCell(c, r); break;
            case 2: m_battle.SwapCells(c, r, static_cast<int32_t>(random() % 6), static_cast<int32_t>(random() % 3)); break;
            case 3: m_battle.ShiftField(random() % 2 == 0); break;
            // A piece can count as on the field while it waits in a hidden column, hence the extra
            // column test before the push.
            case 4: if (piece->IsOnField() && piece->column <= 5) m_battle.KnockBack(id, random() % 2 == 0, "右"); break;
            // The cast comes before the subtraction because the generator's result is unsigned and
            // would wrap instead of going negative. The change lies between -100 and 99.
            case 5: m_battle.AddPiecePower(id, static_cast<int64_t>(random() % 200) - 100); break;
            case 6: m_battle.AddState(static_cast<int>(random() % 4), id, random() % 2 ? "毒" : "速", "", "x", ""); break;
            case 7: if (list.size() > 2) m_battle.DeletePiece(id); break;
            case 8: {
                const std::string unit = units[random() % 3];
                // Setup names player pieces the same way, "P" plus the unit id, so this lookup
                // prevents a duplicate. Column and row -1 create the piece without a cell.
                if (!m_battle.FindPiece("P" + unit)) m_battle.CreatePiece("P" + unit, unit, true, -1, -1, false);
                break;
            }
            case 9: m_battle.AddBraveBall(random() % 2 == 0, static_cast<int64_t>(random() % 40) - 10); break;
            case 10: m_battle.Transform(id, random() % 2 ? "雑兵" : "盗賊"); break;
            case 11: m_battle.CountDownStates(id, false); break;
            case 12: {
                bool any = false;
                // The turn advances only while some piece has power left and stands in a shown
                // column.
                for (const CBattlePiece* each : list) any = any || (each->powerNow > 0 && each->IsOnField() && each->column <= 5);
                if (any) m_battle.NextTurn();
                break;
            }
            default: m_battle.RemoveOffFieldPieces(); break;
            }
            // Checked after each operation, so the message names the very one that broke the
            // model.
            ASSERT_EQ(m_battle.CheckInvariants(), "") << round << " " << step << " op " << op;
        }
    }
}
