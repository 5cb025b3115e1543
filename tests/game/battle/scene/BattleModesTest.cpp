#include "BattleSceneFixture.h"

#include "core/KeyState.h"
#include "decor/CDecor.h"
#include "decor/kinds/CDecorColor.h"
#include "core/BaseFolder.h"
#include "core/NativePath.h"
#include "game/battle/scene/DefinitionSources.h"
#include "game/campaign/PlayDump.h"
#include "game/defs/ProgressDeclarations.h"
#include "game/campaign/UserData.h"
#include "game/defs/BattleDefinitions.h"
#include "game/defs/CampaignDefinitions.h"
#include "graphics/image/CDisplay.h"
#include "platform/PlatformVideo.h"
#include "platform/WindowMessages.h"

#include <functional>
#include <random>

namespace {

// The battle's modes over the model's small world: the techs the command
// menu always offers ("待機", "全軍前進"), the field's panels as decors, and
// helpers that send the script's events and the window's input.
class BattleModeTest : public BattleSceneTest {
public:
    void SetUp() override {
        BattleSceneTest::SetUp();
        // The stages take the off-screen picture's size: hit tests need one.
        m_video = std::make_unique<CHeadlessVideo>();
        m_video->OpenWindow(1280, 720, "battle");
        m_video->SetClientSize(1280, 720);
        m_display = std::make_unique<CDisplay>(m_video.get());
        m_display->SetOffscreenSize(1280, 720);
        m_display->SetCooperativeNormal();
        data.user.current.play.shareCollection = &data.GetCollection();
        data.GetCollection().definitions = &data.definitions;
        // An event script that runs until its layer is told to end.
        WriteNative("ZELSysGame\\Script\\Retreat.txt", WithCrLf("method Main() { wait 100000; }\n"));
        std::string error;
        EXPECT_TRUE(PackFolder(Native("ZELSysGame/Script").string(), error)) << error;
        AddPlainTech("待機", "Wait");
        AddPlainTech("全軍前進", "Shift");
        data.user.config.IsCautionGoTitle = true;
    }

    void TearDown() override {
        manager.Stop();
        m_display.reset();
        m_video.reset();
        BattleSceneTest::TearDown();
    }

    void AddPlainTech(const std::string& id, const char* effect) {
        auto& slot = data.definitions.techs[id];
        slot = std::make_unique<CTechDefinition>();
        slot->id = slot->name = id;
        slot->techKind = "移";
        slot->effect = CCommand(effect);
        slot->target = kTargetNone;
        slot->selectionSide = slot->effectSide = kSideNone;
    }

    // The field's cell panels at 100 × 100 pixels from (100, 100), and the
    // stand-by list beside them.
    // 剣士 (full power 100) alone against a foe out of reach, from `start`
    // power, `before` run as the battle begins: its power at the first
    // `turns` of its turns, each waited through.
    void WaitTurns(int32_t start, size_t turns, const std::function<void()>& before, std::vector<int32_t>& seen) {
        StartBattle({{"剣士", 0, 0, false}, {"鎧武者", 5, 2, false}}, [](BattleSetup& setup) {
            setup.turnLimit = 40;
            setup.attackBattle = false;
            setup.freeTeam = false;
        });
        ASSERT_EQ(Battle().GetPiece("P剣士").powerMax, 100);
        Battle().SetPiecePower("P剣士", start);
        before();
        m_scene->ExecuteSystemOrder(CCommand("MenuStart"));
        int guard = 0;
        while (seen.size() < turns && ++guard < 200) {
            ASSERT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeCommand);
            ASSERT_EQ(Battle().GetActingPieceId(), "P剣士");
            seen.push_back(Battle().GetPiece("P剣士").powerNow);
            m_scene->ExecuteSystemOrder(IdEvent("SelectCommand", "待機"));
        }
    }
    void BuildPanels() {
        CDecor& root = m_scene->GetRoot();
        auto add = [&](const std::string& path, int32_t x, int32_t y, int32_t w, int32_t h) {
            auto* decor = new CDecorColor(x, y, 1, w, h, 0xFF304060u, 1);
            root.AddChild(path, decor);
            decor->Activate();
            decor->Show();
        };
        add("Field", 0, 0, 0, 0);
        add("Field/Stage", 0, 0, 0, 0);
        add("Field/Stage/Field", 100, 100, 0, 0);
        for (int32_t y = 0; y < kFieldRows; ++y) {
            for (int32_t x = 0; x < kVisibleColumns; ++x) {
                add("Field/Stage/Field/P" + std::to_string(y) + std::to_string(x), x * 100, y * 100, 100, 100);
            }
        }
        add("PieceList", 900, 0, 200, 600);
    }
    static LPARAM CellPoint(int32_t x, int32_t y) { return MakePointLParam(150 + x * 100, 150 + y * 100); }
    static CCommand Event(const char* name, int32_t x = -1, int32_t y = -1) {
        CCommand event(name);
        if (x >= 0) {
            event.AddIntParam("x", x);
            event.AddIntParam("y", y);
        }
        return event;
    }
    static CCommand IdEvent(const char* name, const std::string& id) {
        CCommand event(name);
        event.AddStringParam("id", id);
        return event;
    }
    bool Result() { return m_scene->GetSystemResult().GetBool(); }
    void Input(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { m_scene->OnMessage(nullptr, message, wParam, lParam); }
    // A wall at a player cell (the field's grid starts two columns left).
    void Wall(int32_t x, int32_t y) { data.definitions.battleFields["草原"]->wallGrid[static_cast<size_t>(y)][static_cast<size_t>(x + 2)] = "柵"; }
    std::string At(int32_t x, int32_t y) {
        const CBattlePiece* piece = Battle().GetPieceAt(x, y);
        return piece ? piece->id : std::string();
    }
    std::unique_ptr<CHeadlessVideo> m_video;
    std::unique_ptr<CDisplay> m_display;

    // One input of random play in the scene's current mode, drawn by `pick`
    // from what the player could do there.
    void RandomStep(const std::function<int32_t(int32_t)>& pick) {
        const int32_t mode = m_scene->GetCurrentMode();
        const CBattlePiece* acting = Battle().GetActingPiece();
        switch (mode) {
        case CBattleScene::kModeFormation: {
            const int32_t r = pick(8);
            if (r == 0) m_scene->ExecuteSystemOrder(Event("SelectPanel", pick(4), pick(3)));
            else if (r == 1) m_scene->ExecuteSystemOrder(IdEvent("PieceSelectUp", pick(2) ? "P騎兵" : "P弓兵"));
            else if (r == 2) Input(WM_MOUSEWHEEL, static_cast<WPARAM>(pick(2) ? 120 : 0xFF88) << 16);
            else if (r == 3 || r == 4) {
                // A drag from the stand-by list or the field, dropped on a
                // cell, outside, or cancelled by the right button.
                if (r == 3) m_scene->ExecuteSystemOrder(IdEvent("PieceSelectDown", pick(2) ? "P騎兵" : "P弓兵"));
                else m_scene->ExecuteSystemOrder(Event("SelectPanel", pick(3), pick(3)));
                const LPARAM drop = pick(5) == 0 ? MakePointLParam(20, 20) : CellPoint(pick(6), pick(3));
                Input(WM_MOUSEMOVE, 0, MakePointLParam(950, 50));
                Input(WM_MOUSEMOVE, 0, drop);
                Input(pick(4) == 0 ? WM_RBUTTONDOWN : WM_LBUTTONUP, 0, drop);
            } else if (r == 5) m_scene->ExecuteSystemOrder(CCommand("MenuSystem"));
            else {
                m_scene->ExecuteSystemOrder(CCommand("MenuStart"));
                // Refused with nobody placed: the player puts a piece on
                // the cursor's cell, as the note asks.
                if (m_scene->GetCurrentMode() == CBattleScene::kModeFormation) {
                    EXPECT_EQ(Battle().CountFieldPieces(true, false), 0);
                    Input(WM_LBUTTONUP, 0, MakePointLParam(20, 20)); // a drag still held ends outside
                    m_scene->ExecuteSystemOrder(Event("SelectPanel", pick(3), pick(3)));
                    for (const CBattlePiece* piece : Battle().GetPieceList()) {
                        if (!piece->side || piece->IsOnField()) continue;
                        m_scene->ExecuteSystemOrder(IdEvent("PieceSelectDown", piece->id));
                        m_scene->ExecuteSystemOrder(IdEvent("PieceSelectUp", piece->id));
                        break;
                    }
                }
            }
            break;
        }
        case CBattleScene::kModeSystemMenu:
            // Closed by the right button or by a click outside it.
            if (pick(2) == 0) Input(WM_RBUTTONDOWN);
            else Input(WM_LBUTTONDOWN, 0, MakePointLParam(5, 5));
            break;
        case CBattleScene::kModeCommand: {
            const int32_t r = pick(8);
            if (r == 0) Input(WM_RBUTTONDOWN);
            else if (r == 1) m_scene->ExecuteSystemOrder(IdEvent("SelectCommand", "待機"));
            else if (r == 2) m_scene->ExecuteSystemOrder(CCommand(pick(2) ? "MenuRetry" : "MenuSystem"));
            else if (acting && !acting->techs.empty()) {
                const std::string tech = acting->techs[static_cast<size_t>(pick(static_cast<int32_t>(acting->techs.size())))];
                if (Battle().CanUseTech(tech, acting->id)) m_scene->ExecuteSystemOrder(IdEvent("SelectCommand", tech));
                else m_scene->ExecuteSystemOrder(IdEvent("SelectCommand", "待機"));
            }
            break;
        }
        case CBattleScene::kModeTarget: {
            const int32_t r = pick(6);
            if (r == 0) m_scene->ExecuteSystemOrder(CCommand("CommandCancel"));
            else if (r == 1) Input(WM_MOUSEWHEEL, WPARAM{120} << 16);
            else if (!m_scene->GetSelectRange().empty() && r < 5) {
                const CFieldPoint cell = m_scene->GetSelectRange()[static_cast<size_t>(
                    pick(static_cast<int32_t>(m_scene->GetSelectRange().size())))];
                m_scene->ExecuteSystemOrder(Event("SelectPanel", cell.column, cell.row));
            } else {
                m_scene->ExecuteSystemOrder(IdEvent("SelectCommand", "待機"));
                m_scene->ExecuteSystemOrder(CCommand("CommandCancel"));
            }
            break;
        }
        case CBattleScene::kModeResult: {
            const int32_t r = pick(3);
            if (r == 0) m_scene->ExecuteSystemOrder(CCommand("LoseRetry"));
            else m_scene->ExecuteSystemOrder(CCommand("LoseEscape"));
            break;
        }
        case CBattleScene::kModeRetryDialog:
        case CBattleScene::kModeEscapeDialog:
            m_scene->ExecuteSystemOrder(CCommand(pick(3) == 0 ? "Yes" : "No"));
            break;
        default: FAIL() << "the battle waits in mode " << mode;
        }
    }

    bool Traced(const Lines& trace, const std::string& text) {
        for (const std::string& line : trace) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

// Every drop of the formation: list and field drags onto empty, occupied,
// locked, walled and outside cells, and the right button during a drag.
TEST_F(BattleModeTest, FormationDrops) {
    struct Case {
        const char* what;
        bool fromList; // else a field drag of 剣士 from (1, 1)
        int32_t x, y;  // the drop; x = -1: outside the field
        bool right;    // the right button instead of the drop
        const char* expect11;
        const char* expectDrop;
        const char* transition;
    };
    const Case cases[] = {
        {"list onto empty", true, 0, 0, false, "P剣士", "P騎兵", "Action_SetupForm_Set"},
        {"list onto occupied", true, 1, 1, false, "P騎兵", "P騎兵", "Action_SetupForm_Set"},
        {"list onto locked", true, 2, 2, false, "P剣士", "P弓兵", "MovePiece(piece_id=\"Dummy\""},
        {"list onto wall", true, 0, 2, false, "P剣士", "", "MovePiece"},
        {"list outside", true, -1, 0, false, "P剣士", "", "MovePiece"},
        {"list, right button", true, 0, 0, true, "P剣士", "", "OnBattleEffect_PieceSelectingCancel"},
        {"field onto empty", false, 0, 0, false, "", "P剣士", "Action_SetupForm_Move"},
        {"field onto locked", false, 2, 2, false, "P剣士", "P弓兵", "Action_SetupForm_Move(time=100, old_x=2"},
        {"field onto wall", false, 0, 2, false, "", "", "Action_SetupForm_Remove(id=\"P剣士\", move=true)"},
        {"field outside", false, -1, 0, false, "", "", "Action_SetupForm_Remove(id=\"P剣士\", move=true)"},
        {"field, right button", false, 0, 0, true, "P剣士", "", "time=300"},
    };
    Wall(0, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartBattle({{"剣士", 1, 1, false}, {"弓兵", 2, 2, false}, {"雑兵", 3, 1, false}});
        Battle().GetPiece("P弓兵").fieldLock = true;
        BuildPanels();
        ASSERT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeFormation);
        if (c.fromList) {
            m_scene->ExecuteSystemOrder(IdEvent("PieceSelectDown", "P騎兵"));
            Input(WM_MOUSEMOVE, 0, MakePointLParam(950, 50));
            EXPECT_TRUE(m_scene->GetFormation().dragging);
            EXPECT_TRUE(m_scene->GetFormation().listDrag);
        } else {
            m_scene->ExecuteSystemOrder(Event("SelectPanel", 1, 1));
            EXPECT_TRUE(Result());
            EXPECT_TRUE(m_scene->GetFormation().dragging);
        }
        const LPARAM drop = c.x < 0 ? MakePointLParam(20, 20) : CellPoint(c.x, c.y);
        Input(WM_MOUSEMOVE, 0, drop);
        (void)TakeTrace();
        if (c.right) Input(WM_RBUTTONDOWN, 0, drop);
        else Input(WM_LBUTTONUP, 0, drop);
        const Lines trace = TakeTrace();
        EXPECT_FALSE(m_scene->GetFormation().dragging);
        EXPECT_EQ(At(1, 1), c.expect11);
        if (c.x >= 0) { EXPECT_EQ(At(c.x, c.y), c.expectDrop); }
        EXPECT_TRUE(Traced(trace, c.transition)) << ::testing::PrintToString(trace);
        EXPECT_EQ(Battle().CheckInvariants(), "");
        manager.Stop();
    }
}

// The cursor: Shift while placing steps it to the next cell without a wall;
// the wheel skips walls and wraps; with all nine walled it stays (and
// returns) where it was.
TEST_F(BattleModeTest, FormationCursorShiftWheelAndWalls) {
    Wall(1, 2);
    StartBattle({{"雑兵", 3, 1, false}});
    BuildPanels();
    SetAsyncKeyDown(0x10, true);
    m_scene->ExecuteSystemOrder(IdEvent("PieceSelectDown", "P騎兵"));
    m_scene->ExecuteSystemOrder(IdEvent("PieceSelectUp", "P騎兵"));
    SetAsyncKeyDown(0x10, false);
    EXPECT_EQ(At(1, 1), "P騎兵");
    // (1, 2) is a wall: the step goes on to the next column's top.
    EXPECT_EQ(m_scene->GetFormation().cursor, (CFieldPoint{2, 0}));
    // The same piece clicked on its own cell comes off.
    m_scene->ExecuteSystemOrder(Event("SelectPanel", 1, 1));
    m_scene->ExecuteSystemOrder(IdEvent("PieceSelectUp", "P騎兵"));
    EXPECT_EQ(At(1, 1), "");
    const WPARAM down = static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16, up = WPARAM{120} << 16;
    Input(WM_MOUSEWHEEL, down);
    EXPECT_EQ(m_scene->GetFormation().cursor, (CFieldPoint{2, 0})); // (1, 2) is walled
    manager.Stop();

    // Backward from (0, 0) wraps to the last player cell.
    StartBattle({{"雑兵", 3, 1, false}});
    m_scene->ExecuteSystemOrder(Event("SelectPanel", 0, 0));
    Input(WM_MOUSEWHEEL, up);
    EXPECT_EQ(m_scene->GetFormation().cursor, (CFieldPoint{2, 2}));
    manager.Stop();

    for (int32_t x = 0; x < 3; ++x) {
        for (int32_t y = 0; y < 3; ++y) Wall(x, y);
    }
    StartBattle({{"雑兵", 3, 1, false}});
    const CFieldPoint before = m_scene->GetFormation().cursor;
    m_scene->StepFormationCursor(true);
    m_scene->StepFormationCursor(false);
    EXPECT_EQ(m_scene->GetFormation().cursor, before);
    m_scene->ExecuteSystemOrder(Event("IsSelectPanel", 1, 1));
    EXPECT_FALSE(Result());
}

// Mode 102: no enemy is a win, no player piece and nothing to place a
// loss; both go to the report and the result ends the battle.
TEST_F(BattleModeTest, SetupEndsAtOnceWhenASideIsEmpty) {
    StartBattle({{"剣士", 1, 1, false}});
    EXPECT_EQ(data.user.current.play.battleResult.end, 1);
    EXPECT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeEnd);
    manager.Stop();
    StartBattle({{"雑兵", 3, 1, false}}, [](BattleSetup& setup) { setup.freeTeam = false; });
    // A loss waits in the lose menu unless losing is allowed.
    EXPECT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeResult);
    EXPECT_EQ(Battle().GetRecord().end, 2);
    m_scene->ExecuteSystemOrder(CCommand("LoseEscape"));
    EXPECT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeEscapeDialog);
    m_scene->ExecuteSystemOrder(CCommand("Yes"));
    EXPECT_EQ(data.user.current.play.battleResult.end, 3);
    EXPECT_EQ(data.user.current.play.withdrawalCount, 1);
    EXPECT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeEnd);
}

// The turn cycle: the player's piece waits for its command; a tech with
// an empty effect range is refused; "待機" ends the turn; the enemy's
// controls choose by themselves; the turn limit ends the battle as a win of
// a defence battle, and the write-back equals the last powers.
TEST_F(BattleModeTest, TurnsRunToTheLimit) {
    StartBattle({{"剣士", 1, 1, false}, {"鎧武者", 5, 2, false}}, [](BattleSetup& setup) {
        setup.turnLimit = 3;
        setup.attackBattle = false;
        setup.freeTeam = false;
    });
    m_scene->ExecuteSystemOrder(CCommand("MenuStart"));
    int guard = 0;
    while (m_scene->GetCurrentMode() != CBattleScene::kModeEnd && ++guard < 200) {
        const int32_t mode = m_scene->GetCurrentMode();
        ASSERT_TRUE(mode == CBattleScene::kModeCommand || mode == CBattleScene::kModeTarget) << mode;
        if (mode == CBattleScene::kModeTarget) {
            m_scene->ExecuteSystemOrder(Event("SelectPanel", 5, 0));
            EXPECT_FALSE(Result());
            m_scene->ExecuteSystemOrder(CCommand("CommandCancel"));
            continue;
        }
        EXPECT_EQ(Battle().GetActingPieceId(), "P剣士");
        if (guard == 1) m_scene->ExecuteSystemOrder(IdEvent("SelectCommand", "斬撃"));
        else m_scene->ExecuteSystemOrder(IdEvent("SelectCommand", "待機"));
        EXPECT_EQ(Battle().CheckInvariants(), "");
    }
    EXPECT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeEnd);
    const CBattleResult& result = data.user.current.play.battleResult;
    EXPECT_EQ(result.end, 1);
    EXPECT_EQ(data.user.current.play.units.at("剣士").powerNow, Battle().GetPiece("P剣士").powerNow);
}

// The victory terms per kind, on the turn counter and the target's power.
TEST_F(BattleModeTest, VictoryTermsPerKind) {
    auto terms = [](const char* kind, int32_t turn, const char* target) {
        CCommand command(kind);
        if (turn >= 0) command.AddIntParam("turn", turn);
        if (target) command.AddStringParam("target", target);
        return command;
    };
    struct Case {
        CCommand terms;
        int32_t turn;
        int32_t targetPower;
        bool win, lose;
    };
    const Case cases[] = {
        {terms("撃破戦", -1, "雑兵"), 1, 0, true, false},
        {terms("撃破戦", -1, "雑兵"), 1, 10, false, false},
        {terms("電撃戦", 5, "雑兵"), 4, 10, false, false},
        {terms("電撃戦", 5, "雑兵"), 5, 10, false, true}, // the limit's last turn ended: lost there
        {terms("電撃戦", 5, "雑兵"), 5, 0, true, false},
        {terms("電撃戦", 5, "雑兵"), 6, 10, false, true},
        {terms("防衛戦", 4, nullptr), 4, 10, true, false},
        {terms("防衛戦", 4, nullptr), 3, 10, false, false},
        {terms("防衛戦", -1, nullptr), 99, 10, false, false},
        {terms("護衛戦", 3, "剣士"), 3, 10, true, false},
        {terms("護衛戦", 3, "剣士"), 2, 10, false, false},
        {terms("護衛戦", 3, "剣士"), 3, 0, false, true},
        {terms("野戦", 3, "剣士"), 9, 0, false, false},
    };
    StartBattle({{"剣士", 1, 1, false}, {"雑兵", 3, 1, false}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terms.ToText() + " at turn " + std::to_string(c.turn));
        Battle().turn = c.turn;
        const bool escort = c.terms.GetName() == "護衛戦";
        Battle().GetPiece(escort ? "P剣士" : "P雑兵").powerNow = c.targetPower;
        Battle().GetPiece(escort ? "P雑兵" : "P剣士").powerNow = 10;
        bool lose = false;
        std::string kind;
        EXPECT_EQ(m_scene->CheckVictoryTerms(c.terms, lose, kind), c.win);
        EXPECT_EQ(lose, c.lose);
        EXPECT_EQ(kind, c.terms.GetName());
    }
    // 制圧戦: a player piece on the 的 cell (5, 1) wins.
    bool lose = false;
    std::string kind;
    EXPECT_FALSE(m_scene->CheckVictoryTerms(CCommand("制圧戦"), lose, kind));
    Battle().ClearCell(3, 1);
    Battle().PlacePiece(5, 1, "P剣士");
    EXPECT_TRUE(m_scene->CheckVictoryTerms(CCommand("制圧戦"), lose, kind));
    // A target without a piece is the "Internal Error".
    EXPECT_EQ(BoxCodes([&] { m_scene->CheckVictoryTerms(terms("撃破戦", -1, "盗賊"), lose, kind); }), "40223-3185");
    EXPECT_EQ(BoxCodes([&] { m_scene->CheckVictoryTerms(terms("護衛戦", 1, "無名"), lose, kind); }), "40223-3236");
}

// Dialogs under both caution switches: "GoTitle" asks only with the switch
// on, "No" goes back to the menu; the system menu closes on a click
// outside; a save is refused as a fault; retry's "Yes" re-enters the mode
// below before it leaves.
TEST_F(BattleModeTest, DialogsAndSystemMenu) {
    for (const bool caution : {true, false}) {
        data.user.config.IsCautionGoTitle = caution;
        data.user.config.IsCautionEndGame = caution;
        StartBattle({{"剣士", 1, 1, false}, {"雑兵", 3, 1, false}});
        m_scene->ExecuteSystemOrder(CCommand("MenuSystem"));
        EXPECT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeSystemMenu);
        (void)TakeTrace();
        m_scene->ExecuteSystemOrder(CCommand("EndGame"));
        const Lines trace = TakeTrace();
        if (caution) {
            EXPECT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeEndGameDialog);
            m_scene->ExecuteSystemOrder(CCommand("No"));
            EXPECT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeSystemMenu);
        } else {
            EXPECT_TRUE(Traced(trace, "Action_System_EndGameInstant"));
            EXPECT_TRUE(Traced(trace, "posts the close"));
        }
        manager.Stop();
        // To the title from the system menu and from the lose menu: with the
        // switch on, a dialog whose "No" goes back where it came from (the
        // instant way leaves for a title this test has none of).
        for (const bool lost : {false, true}) {
            if (!caution) break;
            SCOPED_TRACE(std::string(lost ? "lose menu" : "system menu") + (caution ? ", caution" : ""));
            if (lost) {
                StartBattle({{"雑兵", 3, 1, false}}, [](BattleSetup& setup) { setup.freeTeam = false; });
                ASSERT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeResult);
            } else {
                StartBattle({{"剣士", 1, 1, false}, {"雑兵", 3, 1, false}});
                m_scene->ExecuteSystemOrder(CCommand("MenuSystem"));
            }
            const int32_t from = m_scene->GetCurrentMode();
            (void)TakeTrace();
            m_scene->ExecuteSystemOrder(CCommand(lost ? "LoseGoTitle" : "GoTitle"));
            const Lines asked = TakeTrace();
            if (caution) {
                EXPECT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeGoTitleDialog);
                EXPECT_TRUE(Traced(asked, "Action_Dialog_GoTitleBegin"));
                m_scene->ExecuteSystemOrder(CCommand("No"));
                EXPECT_EQ(m_scene->GetCurrentMode(), from);
                EXPECT_TRUE(Traced(TakeTrace(), "Action_Dialog_GoTitleCancel"));
            }
            manager.Stop();
        }
    }
    StartBattle({{"剣士", 1, 1, false}, {"雑兵", 3, 1, false}});
    m_scene->ExecuteSystemOrder(CCommand("MenuSystem"));
    Input(WM_LBUTTONDOWN, 0, MakePointLParam(5, 5));
    EXPECT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeFormation);
    m_scene->ExecuteSystemOrder(CCommand("MenuSystem"));
    EXPECT_EQ(BoxCodes([&] { m_scene->ExecuteSystemOrder(CCommand("Save")); }), "40223-4177");
    manager.Stop();

    StartBattle({{"剣士", 1, 1, false}, {"雑兵", 3, 1, false}});
    m_scene->ExecuteSystemOrder(CCommand("MenuRetry"));
    EXPECT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeRetryDialog);
    // Any key with an action answers "No" through the dialog's back button.
    (void)TakeTrace();
    Input(WM_RBUTTONDOWN);
    EXPECT_TRUE(Traced(TakeTrace(), "Caution/Back/No"));
    m_scene->ExecuteSystemOrder(CCommand("Yes"));
    const Lines trace = TakeTrace();
    EXPECT_TRUE(Traced(trace, "Battle mode 128 -> 103"));
    EXPECT_TRUE(Traced(trace, "Action_Dialog_RetryOK"));
    EXPECT_TRUE(Traced(trace, "Action_Retry"));
    EXPECT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeFormation);
}

// Events at the battle timings: one at BattleBegin runs before the first
// turn and the step runs again without looking; a critical one may follow
// at once; a reserved "Escape" leaves through "Action_Escape".
TEST_F(BattleModeTest, EventsChainAndReservedResults) {
    auto addEvent = [&](const char* id, int32_t timing, bool critical, int32_t priority) {
        auto& slot = data.definitions.events[id];
        slot = std::make_unique<CEventDefinition>();
        slot->id = id;
        slot->timing = timing;
        slot->critical = critical;
        slot->priority = priority;
    };
    addEvent("開幕", 1002, true, 2);
    addEvent("続幕", 1002, true, 1);
    addEvent("計画", 1001, false, 0);
    StartBattle({{"剣士", 1, 1, false}, {"雑兵", 3, 1, false}});
    Lines trace = TakeTrace();
    EXPECT_TRUE(Traced(trace, "event 計画 at BattlePlan"));
    EXPECT_TRUE(data.user.current.play.IsEventClear("計画"));
    EXPECT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeFormation);
    m_scene->ExecuteSystemOrder(CCommand("MenuStart"));
    trace = TakeTrace();
    EXPECT_TRUE(Traced(trace, "event 開幕 at BattleBegin"));
    EXPECT_TRUE(Traced(trace, "event 続幕 at BattleBegin"));
    EXPECT_TRUE(Traced(trace, "Action_EventEndAll"));
    EXPECT_TRUE(data.user.current.play.IsEventClear("続幕"));
    manager.Stop();

    // An event without a script ends at once; one with a reservation leaves.
    data.definitions.events.clear();
    addEvent("退却", 1000, false, 0);
    data.definitions.events["退却"]->script = CPath("ZELSysGame\\Script\\Retreat.txt");
    StartBattle({{"剣士", 1, 1, false}, {"雑兵", 3, 1, false}});
    ASSERT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeEvent);
    CCommand reserve("Battle_FinishReserve");
    reserve.AddStringParam("result", "Escape");
    m_scene->ExecuteSystemOrder(reserve);
    m_scene->ExecuteSystemOrder(CCommand("AdvEnd"));
    EXPECT_TRUE(Traced(TakeTrace(), "Action_Escape"));
    EXPECT_EQ(data.user.current.play.battleResult.end, 3);
    // A reserved stop ends the battle as stopped through the report and the
    // result, and counts no withdrawal; a reserved win reaches the report
    // with its result already set.
    for (const char* word : {"Stop", "Win"}) {
        SCOPED_TRACE(word);
        manager.Stop();
        data.user.current.play.withdrawalCount = 0;
        // An event of its own each time: a cleared one does not come again.
        const std::string id = std::string("中断_") + word;
        data.definitions.events.clear();
        addEvent(id.c_str(), 1000, false, 0);
        data.definitions.events[id]->script = CPath("ZELSysGame\\Script\\Retreat.txt");
        StartBattle({{"剣士", 1, 1, false}, {"雑兵", 3, 1, false}});
        ASSERT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeEvent);
        CCommand finish("Battle_FinishReserve");
        finish.AddStringParam("result", word);
        m_scene->ExecuteSystemOrder(finish);
        (void)TakeTrace();
        m_scene->ExecuteSystemOrder(CCommand("AdvEnd"));
        const Lines ended = TakeTrace();
        EXPECT_TRUE(Traced(ended, "Action_BattleEnd"));
        EXPECT_FALSE(Traced(ended, "Action_Escape"));
        EXPECT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeEnd);
        EXPECT_EQ(data.user.current.play.battleResult.end, std::string(word) == "Stop" ? 4 : 1);
        EXPECT_EQ(data.user.current.play.withdrawalCount, 0);
    }
    reserve = CCommand("Battle_FinishReserve");
    reserve.AddStringParam("result", "Draw");
    EXPECT_EQ(BoxCodes([&] { m_scene->HandleModeEvent(reserve); }), "ok");
}

// Random play: inputs drawn from what each mode offers (commands, panels,
// drags, cancels, the system menu, dialog answers, the right button and the
// wheel) over many
// seeds; the model's invariants hold after every step; every battle ends
// by its turn limit at the latest.
TEST_F(BattleModeTest, RandomPlayEndsEveryBattle) {
    int64_t steps = 0;
    for (uint32_t seed = 1; steps < 5000 && seed < 2000; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 draw(seed);
        auto pick = [&](int32_t n) { return static_cast<int32_t>(draw() % static_cast<uint32_t>(n)); };
        StartBattle({{"剣士", 1, 1, false}, {"弓兵", 0, 0, false}, {"雑兵", 3, 1, false}, {"盗賊", 4, 1, false},
                     {"鎧武者", 5, 2, false}},
                    [&](BattleSetup& setup) {
                        setup.turnLimit = 4;
                        setup.loseContinue = seed % 2 == 0;
                    });
        BuildPanels();
        int32_t local = 0;
        while (m_scene->GetCurrentMode() != CBattleScene::kModeEnd && local < 400) {
            ++local;
            ++steps;
            ASSERT_NO_FATAL_FAILURE(RandomStep(pick));
            ASSERT_EQ(Battle().CheckInvariants(), "");
        }
        EXPECT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeEnd);
        const int32_t result = data.user.current.play.battleResult.end;
        EXPECT_TRUE(result >= 1 && result <= 4) << result;
        EXPECT_LE(Battle().turn, 5);
        for (const CBattlePiece* piece : Battle().GetPieceList()) {
            if (piece->temporary || !piece->side) continue;
            EXPECT_EQ(data.user.current.play.units.at(piece->unitId).powerNow, piece->powerNow) << piece->id;
        }
        manager.Stop();
    }
    EXPECT_GE(steps, 5000);
}

// Undo and retry after random play: an undo (from the command menu or the
// lose menu, confirmed) leaves the campaign as the map's snapshot, whatever
// the play held when the battle began; a retry (confirmed, then the
// script's "RetryData") leaves it as it was at the battle's start. The
// dumps of the whole play are compared.
TEST_F(BattleModeTest, UndoAndRetryRestoreTheirPlays) {
    int32_t undone = 0, retried = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 draw(seed);
        auto pick = [&](int32_t n) { return static_cast<int32_t>(draw() % static_cast<uint32_t>(n)); };
        const bool undo = seed % 2 == 1;
        // The map's snapshot, then what the player did on the map since.
        data.user.snapshot.Assign(data.user.current);
        const std::string mapDump = DumpPlay(data.user.snapshot.play);
        data.user.current.play.AddMoney(100 + pick(900));
        const std::string startDump = DumpPlay(data.user.current.play);
        ASSERT_NE(startDump, mapDump);
        StartBattle({{"剣士", 1, 1, false}, {"弓兵", 0, 0, false}, {"雑兵", 3, 1, false}, {"盗賊", 4, 1, false},
                     {"鎧武者", 5, 2, false}},
                    [&](BattleSetup& setup) {
                        setup.turnLimit = 4;
                        setup.loseContinue = seed % 4 < 2;
                    });
        BuildPanels();
        // Random play until the player has a menu to undo or retry from.
        const int32_t least = pick(12);
        for (int32_t step = 0; step < 400; ++step) {
            const int32_t mode = m_scene->GetCurrentMode();
            const bool menu = mode == CBattleScene::kModeCommand || mode == CBattleScene::kModeResult;
            if ((step >= least && menu) || mode == CBattleScene::kModeEnd) break;
            ASSERT_NO_FATAL_FAILURE(RandomStep(pick));
        }
        const int32_t mode = m_scene->GetCurrentMode();
        if (mode != CBattleScene::kModeCommand && mode != CBattleScene::kModeResult) {
            manager.Stop();
            continue;
        }
        // What a battle leaves in the play: powers written back, money.
        Battle().WriteBackPower();
        data.user.current.play.AddMoney(1 + pick(50));
        ASSERT_NE(DumpPlay(data.user.current.play), startDump);
        const bool fromResult = mode == CBattleScene::kModeResult;
        if (undo) {
            m_scene->ExecuteSystemOrder(CCommand(fromResult ? "LoseUndo" : "MenuUndo"));
            ASSERT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeUndoDialog);
            m_scene->ExecuteSystemOrder(CCommand("Yes"));
            EXPECT_EQ(DumpPlay(data.user.current.play), mapDump);
            EXPECT_TRUE(data.user.current.play.backFromBattle);
            ++undone;
        } else {
            m_scene->ExecuteSystemOrder(CCommand(fromResult ? "LoseRetry" : "MenuRetry"));
            if (!fromResult) {
                ASSERT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeRetryDialog);
                m_scene->ExecuteSystemOrder(CCommand("Yes"));
            }
            m_scene->ExecuteSystemOrder(CCommand("RetryData"));
            EXPECT_EQ(DumpPlay(data.user.current.play), startDump);
            ++retried;
        }
        manager.Stop();
    }
    EXPECT_GE(undone, 10);
    EXPECT_GE(retried, 10);
}

// What a piece wears works at each of its own turns: a cure (ターン兵力回復,
// a percent of full power) gives power back as the turn begins, two cures
// worn add up, power never passes full, and a loss (ターン兵力減少 by rate)
// takes its share of the power left. The foe stands out of reach, so the
// row without an effect keeps its power, and each turn's power is the one
// before it, changed by that rule alone.
TEST_F(BattleModeTest, WornEffectsActAtTheWearersOwnTurns) {
    struct Case {
        std::vector<std::pair<const char*, float>> worn; // the kind of each item's state, its percent
        int32_t start;
        std::vector<int32_t> powers; // at the first three of its turns
    };
    const Case cases[] = {
        {{}, 50, {50, 50, 50}},
        {{{"ターン兵力回復", 5.0F}}, 50, {55, 60, 65}},
        {{{"ターン兵力回復", 3.0F}, {"ターン兵力回復", 8.0F}}, 50, {61, 72, 83}},
        {{{"ターン兵力回復", 12.0F}}, 80, {92, 100, 100}},
        {{{"ターン兵力減少", 90.0F}}, 50, {45, 40, 36}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> equips;
        for (size_t i = 0; i < c.worn.size(); ++i) {
            const std::string id = "効" + std::to_string(i);
            CCommand effect("戦闘計算");
            effect.AddStringParam("kind", c.worn[i].first);
            // A cure adds its share; a loss keeps the rest by rate.
            if (std::string(c.worn[i].first) == "ターン兵力回復") effect.AddPercentParam("add", c.worn[i].second);
            else effect.AddPercentParam("rate", c.worn[i].second);
            AddState(data.definitions, id, effect, id);
            auto& item = data.definitions.items["薬" + std::to_string(i)];
            item = std::make_unique<CItemDefinition>();
            item->id = "薬" + std::to_string(i);
            CCommand state("戦闘状態");
            state.AddStringParam("id", id);
            item->effects = {state};
            equips.push_back(item->id);
        }
        data.user.current.play.units["剣士"].equips = equips;
        std::vector<int32_t> seen;
        ASSERT_NO_FATAL_FAILURE(WaitTurns(c.start, c.powers.size(), [] {}, seen));
        EXPECT_EQ(seen, c.powers) << c.worn.size() << " worn from " << c.start;
        manager.Stop();
    }
}

// The sample's own cures and poisons do at each of the piece's turns what
// their names and help texts say: a cure gives back its share of full
// power, a poison takes its share of the power left (truncated, as the
// battle keeps whole powers), and 衰弱 lasts its two turns.
TEST_F(BattleModeTest, TheSamplesTurnPowerStatesDoWhatTheySay) {
    CDefinitionDatabase sample;
    {
        const std::string base = GetBaseFolder();
        SetBaseFolder(NativeTextToEngine(QM_SAMPLE_DATA) + "\\");
        InstallDefinitionSources();
        CProgressDeclarations progress;
        const int32_t loaded = sample.LoadAll(0, &progress, nullptr);
        SetBaseFolder(base);
        ASSERT_EQ(loaded, 0);
    }
    struct Case {
        const char* state;
        const char* help; // what its help text says of the share
        int32_t start;
        std::vector<int32_t> powers; // at the first three of its turns
    };
    const Case cases[] = {
        {"草効", "3%回復", 50, {53, 56, 59}},      {"薬効", "5%回復", 50, {55, 60, 65}},
        {"良薬", "8%回復", 50, {58, 66, 74}},      {"霊効", "12%回復", 80, {92, 100, 100}},
        {"再生", "5%回復", 50, {55, 60, 65}},   {"毒", "3%減る", 55, {53, 51, 49}},
        {"猛毒", "6%減る", 55, {51, 47, 44}},      {"劇毒", "10%減る", 55, {49, 44, 39}},
        {"衰弱", "2手番の間、手番ごとに残りの兵力が3%減る", 55, {53, 51, 51}},
    };
    for (const Case& c : cases) {
        const CBattleStateDefinition& state = *sample.battleStates.at(c.state);
        EXPECT_NE(state.explanation.find(c.help), std::string::npos) << c.state << ": " << state.explanation;
        data.definitions.battleStates[c.state] = std::make_unique<CBattleStateDefinition>(state);
        std::vector<int32_t> seen;
        ASSERT_NO_FATAL_FAILURE(
            WaitTurns(c.start, c.powers.size(), [&] { Battle().AddState(0, "P剣士", c.state, "", "", ""); }, seen));
        EXPECT_EQ(seen, c.powers) << c.state << " from " << c.start;
        manager.Stop();
    }
}

// The formation takes no stand-by piece the battle refuses: in a town's
// defence (a free team) a unit that fought this turn, in any battle one at
// power 0; pressed from the list (whatever the list offered), it stays
// there and the cell stays empty, while a piece the battle takes is placed.
TEST_F(BattleModeTest, TheFormationPlacesNoPieceTheBattleRefuses) {
    struct Case {
        bool freeTeam;
        bool fought;
        int32_t power;
        bool placed;
    };
    const Case cases[] = {
        {true, false, 50, true}, {true, true, 50, false}, {true, false, 0, false}, {false, false, 0, false},
    };
    for (const Case& c : cases) {
        data.user.current.play.units["騎兵"].used = c.fought;
        data.user.current.play.units["騎兵"].powerNow = c.power;
        data.user.current.play.selectMissionUnits = {"剣士", "騎兵"};
        StartBattle({{"剣士", 1, 1, false}, {"雑兵", 3, 1, false}},
                    [&](BattleSetup& setup) { setup.freeTeam = c.freeTeam; });
        ASSERT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeFormation);
        ASSERT_EQ(At(0, 2), "");
        EXPECT_EQ(m_scene->IsValidStandByPiece("P騎兵"), c.placed);
        m_scene->ExecuteSystemOrder(Event("SelectPanel", 0, 2));
        m_scene->ExecuteSystemOrder(IdEvent("PieceSelectDown", "P騎兵"));
        m_scene->ExecuteSystemOrder(IdEvent("PieceSelectUp", "P騎兵"));
        EXPECT_EQ(At(0, 2), c.placed ? "P騎兵" : "") << c.freeTeam << c.fought << c.power;
        manager.Stop();
    }
}

// An escort battle refuses to begin while the escorted unit waits in the
// stand-by list (its end test would find no piece); placed, it begins.
TEST_F(BattleModeTest, AnEscortBattleBeginsWithItsChargeOnTheField) {
    auto& set = data.definitions.battleSets["護送"];
    set = std::make_unique<CBattleSetDefinition>();
    set->id = "護送";
    set->victoryTerms = CCommand("護衛戦");
    set->victoryTerms.AddIntParam("turn", 3);
    set->victoryTerms.AddStringParam("target", "騎兵");
    StartBattle({{"剣士", 1, 1, false}, {"雑兵", 3, 1, false}},
                [](BattleSetup& setup) { setup.battleSet = "護送"; });
    ASSERT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeFormation);
    (void)TakeTrace();
    m_scene->ExecuteSystemOrder(CCommand("MenuStart"));
    EXPECT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeFormation);
    EXPECT_FALSE(Result());
    EXPECT_TRUE(Traced(TakeTrace(), "OnBattleEffect_EscortMissing"));
    m_scene->ExecuteSystemOrder(Event("SelectPanel", 0, 2));
    m_scene->ExecuteSystemOrder(IdEvent("PieceSelectDown", "P騎兵"));
    m_scene->ExecuteSystemOrder(IdEvent("PieceSelectUp", "P騎兵"));
    ASSERT_EQ(At(0, 2), "P騎兵");
    m_scene->ExecuteSystemOrder(CCommand("MenuStart"));
    EXPECT_NE(m_scene->GetCurrentMode(), CBattleScene::kModeFormation);
    EXPECT_FALSE(Traced(TakeTrace(), "OnBattleEffect_EscortMissing"));
}

} // namespace

// A battle begins only with a piece in the player's cells (the end test
// would find the side beaten at the first turn), and a side is beaten only
// when none of its pieces stands on the field: a lone piece that steps into
// the other half still fights.
TEST_F(BattleModeTest, ASideIsBeatenOnlyWithNoPieceOfItsOwnOnTheField) {
    data.definitions.techs.at("移動")->effect = CCommand("Move"); // the step as the game defines it
    StartBattle({{"剣士", 2, 1, false}, {"鎧武者", 5, 2, false}}, [](BattleSetup& setup) { setup.freeTeam = false; });
    ASSERT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeFormation);
    m_scene->ExecuteSystemOrder(Event("SelectPanel", 2, 1));
    Input(WM_RBUTTONDOWN); // the drag the selection began is dropped
    m_scene->ExecuteSystemOrder(CCommand("Remove"));
    ASSERT_EQ(At(2, 1), "");
    (void)TakeTrace();
    m_scene->ExecuteSystemOrder(CCommand("MenuStart"));
    EXPECT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeFormation);
    EXPECT_FALSE(Result());
    EXPECT_TRUE(Traced(TakeTrace(), "OnBattleEffect_FormationEmpty"));
    m_scene->ExecuteSystemOrder(Event("SelectPanel", 2, 1));
    m_scene->ExecuteSystemOrder(IdEvent("PieceSelectDown", "P剣士"));
    m_scene->ExecuteSystemOrder(IdEvent("PieceSelectUp", "P剣士"));
    ASSERT_EQ(At(2, 1), "P剣士");
    m_scene->ExecuteSystemOrder(CCommand("MenuStart"));
    ASSERT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeCommand);
    EXPECT_EQ(Battle().GetActingPieceId(), "P剣士");
    EXPECT_EQ(Battle().GetRecord().end, 0);
    m_scene->ExecuteSystemOrder(IdEvent("SelectCommand", "移動"));
    ASSERT_EQ(m_scene->GetCurrentMode(), CBattleScene::kModeTarget);
    m_scene->ExecuteSystemOrder(Event("SelectPanel", 3, 1));
    EXPECT_TRUE(Result());
    EXPECT_EQ(At(3, 1), "P剣士");
    // The next turn began: the player's cells are empty, the battle goes on.
    EXPECT_EQ(Battle().GetRecord().end, 0);
    EXPECT_NE(m_scene->GetCurrentMode(), CBattleScene::kModeReport);
    EXPECT_NE(m_scene->GetCurrentMode(), CBattleScene::kModeResult);
    EXPECT_GE(Battle().turn, 2);
    // The enemy's last piece among the player's cells still fights too;
    // off the field, its side is beaten.
    (void)Battle().ClearCell(5, 2);
    Battle().PlacePiece(1, 2, "P鎧武者");
    EXPECT_FALSE(m_scene->CheckBattleEnd());
    (void)Battle().ClearCell(1, 2);
    EXPECT_TRUE(m_scene->CheckBattleEnd());
    EXPECT_EQ(Battle().GetRecord().end, 1);
}
