// The panels of the strategy phase through decor events and input: the
// lists and their switches, the settings and their dialogs, the system
// menu and its dialogs, the right button, the map switches and the map's
// own built-ins.
#include "MapFixture.h"

#include "core/EngineMessages.h"
#include "core/KeyState.h"
#include "decor/CDecor.h"
#include "game/campaign/CPlayRecord.h"
#include "game/scenes/CSaveLoadScene.h"
#include "game/scenes/CTitleScene.h"
#include "game/scenes/SystemScreens.h"
#include "game/scenes/map/MapLists.h"
#include "platform/WindowMessages.h"
#include "script/runtime/CScriptEnvironment.h"
#include "support/MessageBoxScript.h"

namespace {

class MapPanelsTest : public MapSceneTest {
protected:
    void SetUp() override {
        MapSceneTest::SetUp();
        m_attack.AddPercentParam("rate", 0.0F);
        BuildMapWorld(data.definitions, m_attack);
        data.definitions.units["家老"]->powerAsHitPoints = true;
    }
    void Start() {
        StartMap();
        ASSERT_EQ(m_map->GetCurrentMode(), CMapScene::kStrategy);
        ClearTrace();
    }
    CCommand With(const char* name, const char* key, const std::string& value) {
        CCommand order(name);
        order.AddStringParam(key, value);
        return order;
    }
    CCommand WithInt(const char* name, const char* key, int32_t value) {
        CCommand order(name);
        order.AddIntParam(key, value);
        return order;
    }
    void Input(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        (void)m_map->HandleInput(message, wParam, lParam);
        Frames(1);
    }
    int32_t Mode() const { return m_map->GetCurrentMode(); }
    // A list's event as its button sends it; "SortUnitList" sorts the unit
    // list by `kind`.
    void SendListEvent(const char* event, const char* kind) {
        if (std::string(event) != "SortUnitList") return Send(event);
        CCommand sort(event);
        sort.AddStringParam("kind", kind);
        sort.AddStringParam("target", "MapList");
        Send(sort);
    }
};

TEST_F(MapPanelsTest, ListsOpenSwitchAndCloseThroughTheirFunctions) {
    Start();
    Send("PowerList");
    Send("CityList");
    EXPECT_EQ(Mode(), CMapScene::kCityList);
    Send("Exit");
    EXPECT_EQ(Mode(), CMapScene::kStrategy);
    Send("MissionList");
    Play().selectSpot = "本城の地";
    Send("EquipList");
    Send(WithInt("ListMoved", "index", 7));
    Send("Exit");
    EXPECT_EQ(Modes(), Lines({"108 -> 118 @Action_ListPowerBegin()",
                              "118 -> 120 @Action_ListCityBegin(old=\"Unit\")",
                              "120 -> 108 @Action_ListCityEnd()",
                              "108 -> 121 @Action_ListMissionBegin()",
                              "121 -> 119 @Action_ListEquipBegin(old=\"Mission\")",
                              "119 -> 108 @Action_ListEquipEnd()"}));
    EXPECT_EQ(Play().listSort[0].position, 7);
    EXPECT_EQ(m_map->GetModeStackSize(), 0u);
}

// The equipment list shares the power list's sort state, yet opens in the
// equipment order however it is reached, and gives the power list its own
// order back however it is left; a sort chosen inside it lasts while it
// stays open. Each path: the events sent, then the unit lists' kind and
// repeat count.
TEST_F(MapPanelsTest, TheEquipmentListOpensInItsOwnOrderAndGivesThePowerListItsBack) {
    struct Case {
        std::vector<const char*> events;
        int32_t kind, repeat;
    };
    const int32_t power = UnitSortKindFromName("PowerNow");
    const int32_t equip = UnitSortKindFromName("Equip");
    const Case cases[] = {
        {{"EquipList"}, equip, 0},
        {{"EquipList", "Exit"}, power, 1},
        {{"PowerList", "EquipList"}, equip, 0},
        {{"PowerList", "EquipList", "PowerList"}, power, 1},
        {{"EquipList", "CityList"}, power, 1},
        {{"EquipList", "EquipList"}, equip, 0},
        {{"EquipList", "SortUnitList", "SortUnitList"}, equip, 2},
        {{"EquipList", "SortUnitList", "Exit"}, power, 1},
        {{"EquipList", "Exit", "PowerList"}, power, 1},
    };
    Start();
    for (const Case& c : cases) {
        CListSortState& units = Play().listSort[0];
        units.sortKind = static_cast<uint16_t>(power);
        units.repeatCount = 1;
        std::string path;
        for (const char* event : c.events) {
            path += std::string(" ") + event;
            SendListEvent(event, "Equip");
        }
        EXPECT_EQ(units.sortKind, c.kind) << path;
        EXPECT_EQ(units.repeatCount, c.repeat) << path;
        // Back to the strategy phase for the next path.
        while (Mode() != CMapScene::kStrategy) Send("Exit");
        EXPECT_EQ(units.sortKind, power) << path << " left";
    }
}

// A save made while the equipment list is open stores the power list's
// own order, which the equipment list only borrows: the save wrote 装備順
// as the unit list's, and a load opened 兵力 in it. The open list keeps
// its order through the save, and the map's snapshot taken meanwhile
// stores the same. Each path: the events before the save, whether the
// equipment list is open then, and the kind and repeat count the save
// stores; the file is loaded into a new map whose 兵力 opens in them.
TEST_F(MapPanelsTest, ASaveWithTheEquipmentListOpenStoresThePowerListsOrder) {
    struct Case {
        std::vector<const char*> events;
        bool equipOpen;
        int32_t kind, repeat;
    };
    const int32_t power = UnitSortKindFromName("PowerNow");
    const int32_t equip = UnitSortKindFromName("Equip");
    const int32_t name = UnitSortKindFromName("Name");
    ASSERT_NE(power, equip);
    ASSERT_NE(name, power);
    const Case cases[] = {
        {{"EquipList"}, true, power, 1},
        {{"PowerList", "EquipList"}, true, power, 1},
        {{"EquipList", "SortUnitList"}, true, power, 1},
        {{"EquipList", "CityList", "EquipList"}, true, power, 1},
        {{"PowerList", "SortUnitList"}, false, name, 0},
        {{"EquipList", "Exit"}, false, power, 1},
        {{"EquipList", "PowerList"}, false, power, 1},
    };
    const CStorySource source{&data.definitions, nullptr};
    for (const Case& c : cases) {
        Start();
        CListSortState& units = Play().listSort[0];
        units.sortKind = static_cast<uint16_t>(power);
        units.repeatCount = 1;
        units.position = 3;
        std::string path;
        for (const char* event : c.events) {
            path += std::string(" ") + event;
            SendListEvent(event, Mode() == CMapScene::kEquipList ? "Equip" : "Name");
        }
        ASSERT_EQ(Mode() == CMapScene::kEquipList, c.equipOpen) << path;
        const CListSortState shown = units;
        if (c.equipOpen) EXPECT_EQ(shown.sortKind, equip) << path;
        data.user.snapshot.Assign(data.user.current);
        const std::vector<uint8_t> bytes = BuildPlayFile(data.user.current, &data.user.snapshot);
        // The open list is left as it shows.
        EXPECT_EQ(units.sortKind, shown.sortKind) << path;
        EXPECT_EQ(units.repeatCount, shown.repeatCount) << path;
        EXPECT_EQ(Mode() == CMapScene::kEquipList, c.equipOpen) << path;

        manager.Stop();
        m_map = nullptr;
        CPlayRecord second;
        ASSERT_EQ(ReadPlayFileBytes(&data.user.share, &source, data.user.current, bytes, &second), PlayFileCode::kOk)
            << path;
        for (const CPlayData* play : {&Play(), &second.play}) {
            const CListSortState& stored = play->listSort[0];
            EXPECT_EQ(stored.sortKind, c.kind) << path;
            EXPECT_EQ(stored.repeatCount, c.repeat) << path;
            EXPECT_EQ(stored.position, shown.position) << path;
            EXPECT_FALSE(play->IsListSortLent(0)) << path;
        }
        Start();
        Send("PowerList");
        EXPECT_EQ(Play().listSort[0].sortKind, c.kind) << path << " loaded";
        EXPECT_EQ(Play().listSort[0].repeatCount, c.repeat) << path << " loaded";
        // The loaded play lends nothing: leaving for 装備 and back gives the
        // same order again.
        Send("EquipList");
        EXPECT_EQ(Play().listSort[0].sortKind, equip) << path << " loaded";
        Send("PowerList");
        EXPECT_EQ(Play().listSort[0].sortKind, c.kind) << path << " loaded";
        while (Mode() != CMapScene::kStrategy) Send("Exit");
        manager.Stop();
        m_map = nullptr;
    }
}

TEST_F(MapPanelsTest, TheRightButtonPressesThePanelsExit) {
    Start();
    Send("PowerList");
    Input(WM_RBUTTONDOWN);
    EXPECT_TRUE(Traced("Map send PowerList/Exit @ButtonPush()"));
    // Without the panel's decor nothing answers; the script's button would
    // send "Exit".
    EXPECT_EQ(Mode(), CMapScene::kPowerList);
    // The strategy phase has no exit.
    Send("Exit");
    ClearTrace();
    Input(WM_RBUTTONDOWN);
    for (const char* line : {"Map send PowerList/Exit @ButtonPush()"}) EXPECT_FALSE(Traced(line));
}

// Escape goes back as the right button does, so the map is played with
// the keys alone: each panel's exit is pressed, the system menu closes,
// and in the strategy phase, with nothing to close, it presses システム.
TEST_F(MapPanelsTest, EscapeGoesBackAsTheRightButton) {
    Start();
    constexpr WPARAM kEscape = 27;
    struct Case {
        const char* open;
        const char* pressed;
    };
    for (const Case& c : {Case{"PowerList", "PowerList/Exit"}, Case{"EquipList", "EquipList/Exit"},
                          Case{"CityList", "CityList/Exit"}, Case{"MissionList", "MissionList/Exit"}}) {
        Send(c.open);
        ClearTrace();
        EXPECT_NE(m_map->HandleInput(WM_KEY_PRESSED, kEscape, 0), 0) << c.open;
        EXPECT_TRUE(Traced(std::string("Map send ") + c.pressed + " @ButtonPush()")) << c.open;
        Send("Exit");
        ASSERT_EQ(Mode(), CMapScene::kStrategy);
    }
    ClearTrace();
    EXPECT_NE(m_map->HandleInput(WM_KEY_PRESSED, kEscape, 0), 0);
    EXPECT_TRUE(Traced("Map send Commands/System @ButtonPush()"));
    Send("System");
    ASSERT_EQ(Mode(), CMapScene::kSystemMenu);
    EXPECT_NE(m_map->HandleInput(WM_KEY_PRESSED, kEscape, 0), 0);
    EXPECT_EQ(Mode(), CMapScene::kStrategy);
    // Other keys are left to the controls.
    Send("System");
    EXPECT_EQ(m_map->HandleInput(WM_KEY_PRESSED, 13, 0), 0);
    EXPECT_EQ(Mode(), CMapScene::kSystemMenu);
}

TEST_F(MapPanelsTest, PowerSettingsAndTheRecoveryDialog) {
    Start();
    const int32_t startMoney = Play().player.money;
    Send("PowerList");
    // A unit counted in hit points stays in the list.
    Send(With("SelectItem", "id", "家老"));
    EXPECT_EQ(Mode(), CMapScene::kPowerList);
    Send(With("SelectItem", "id", "主人公"));
    EXPECT_EQ(Mode(), CMapScene::kPowerPanel);
    Send("Exit");
    // Nothing to recover: no dialog.
    Send("PowerRecoverAll");
    EXPECT_EQ(Mode(), CMapScene::kPowerList);
    Play().GetUnitState("主人公").powerNow = 10;
    Play().player.money = 1000000;
    const int32_t cost = Play().GetRecoverCostAll();
    ASSERT_GT(cost, 0);
    Send("PowerRecoverAll");
    EXPECT_EQ(Mode(), CMapScene::kRecoverAllDialog);
    Send("No");
    EXPECT_EQ(Play().GetUnitState("主人公").powerNow, 10);
    Send("PowerRecoverAll");
    Send("Yes");
    EXPECT_EQ(Mode(), CMapScene::kPowerList);
    EXPECT_EQ(Play().GetUnitState("主人公").powerNow, 100);
    EXPECT_EQ(Play().player.money, 1000000 - cost);
    const Lines want = {
        "108 -> 118 @Action_ListPowerBegin()",
        "118 -> 118 @Action_SettingPowerHP(unit=\"家老\")",
        "118 -> 122 @Action_SettingPowerBegin(unit=\"主人公\")",
        "122 -> 118 @Action_SettingPowerEnd(unit=\"主人公\")",
        "118 -> 118 @Action_PowerRecoverAllBegin(cost=0, money=" + std::to_string(startMoney) + ")",
    };
    const Lines modes = Modes();
    ASSERT_GE(modes.size(), want.size());
    EXPECT_EQ(Lines(modes.begin(), modes.begin() + 5), want);
}

TEST_F(MapPanelsTest, EquippingMovesAnItemFromItsHolder) {
    data.definitions.items["名刀"] = std::make_unique<CItemDefinition>();
    data.definitions.items["名刀"]->id = "名刀";
    Start();
    Play().AddItem("名刀");
    Play().EquipItem("家老", 1, "名刀");
    Send("EquipList");
    Send(With("SelectItem", "id", "主人公"));
    EXPECT_EQ(Mode(), CMapScene::kSlotWindow);
    CCommand slot("SelectSlot");
    slot.AddStringParam("unit", "主人公");
    slot.AddIntParam("index", 0);
    Send(slot);
    EXPECT_EQ(Mode(), CMapScene::kEquipItem);
    Send(With("SelectItemListItem", "id", "名刀"));
    EXPECT_EQ(Mode(), CMapScene::kSlotWindow);
    EXPECT_EQ(Play().GetUnitState("主人公").equips[0], "名刀");
    EXPECT_EQ(Play().GetUnitState("家老").equips[1], "");
    Send("Exit");
    // Straight to a slot from the list, then emptied.
    CCommand direct("SelectSlotDirect");
    direct.AddStringParam("unit", "主人公");
    direct.AddIntParam("index", 0);
    Send(direct);
    Send("EquipRemove");
    EXPECT_EQ(Play().GetUnitState("主人公").equips[0], "");
    EXPECT_TRUE(Traced("Map mode 124 -> 119 @Action_SettingEquipEnd(unit=\"主人公\", slot_index=0, direct=true)"));
    // Nothing equipped: the remove-all dialog does not open.
    Send("EquipRemoveAll");
    EXPECT_EQ(Mode(), CMapScene::kEquipList);
}

TEST_F(MapPanelsTest, SpotMenuAndCityList) {
    m_functions = "method Action_ListCityEnd(bool $IsCallCityList) { Trace(text = \"list end\"); }\n";
    Start();
    Send(With("Spot", "id", "本城の地"));
    EXPECT_EQ(Mode(), CMapScene::kSpotMenu);
    EXPECT_EQ(Play().selectSpot, "本城の地");
    // An item the menu was not built with is ignored.
    Send(WithInt("SelectSpotMenuItem", "index", 3));
    EXPECT_EQ(Mode(), CMapScene::kSpotMenu);
    Send("Exit");
    EXPECT_TRUE(Play().selectSpot.empty());
    Send("CityList");
    Send(With("ListSpot", "id", "前線の地"));
    EXPECT_EQ(Mode(), CMapScene::kSpotMenu);
    // The city list stays below the menu.
    EXPECT_EQ(m_map->GetModeStackSize(), 1u);
    EXPECT_EQ(Modes(), Lines({"108 -> 111 @Action_SpotMenuBegin(spot=\"本城の地\")",
                              "111 -> 108 @Action_SpotMenuEnd(spot=\"本城の地\")",
                              "108 -> 120 @Action_ListCityBegin()",
                              "120 -> 111 @Action_SpotMenuBegin(spot=\"前線の地\")"}));
}

TEST_F(MapPanelsTest, SystemMenuAndItsDialogs) {
    data.user.config.IsCautionGoTitle = true;
    Start();
    Send("System");
    EXPECT_EQ(Mode(), CMapScene::kSystemMenu);
    Send("GoTitle");
    EXPECT_EQ(Mode(), CMapScene::kGoTitleDialog);
    // A wheel turn with an assigned action cancels the dialog.
    Input(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16);
    EXPECT_TRUE(Traced("Map send Caution/Back/No @ButtonPush()"));
    Send("No");
    EXPECT_EQ(Mode(), CMapScene::kSystemMenu);
    // No screen installed: the backlog comes back at once.
    Send("BackLog");
    EXPECT_EQ(Mode(), CMapScene::kSystemMenu);
    // A right click closes the menu.
    Input(WM_RBUTTONDOWN);
    EXPECT_EQ(Mode(), CMapScene::kStrategy);
    EXPECT_EQ(Modes(), Lines({"108 -> 144 @Action_System_MenuBegin()",
                              "144 -> 152 @Action_Dialog_GoTitleBegin()",
                              "152 -> 144 @Action_Dialog_GoTitleCancel()",
                              "144 -> 150 @Action_System_BackLogBegin()",
                              "150 -> 144 @Action_System_BackLogEnd()",
                              "144 -> 108 @Action_System_MenuEnd()"}));
}

TEST_F(MapPanelsTest, DialogInputByTheKeyMap) {
    Start();
    Send("System");
    Send("EndGame");
    ASSERT_EQ(Mode(), CMapScene::kEndGameDialog);
    struct Case {
        UINT message;
        WPARAM wParam;
        bool cancels;
    };
    data.user.keyMap.entries[1] = 0; // the middle button does nothing
    const Case cases[] = {{WM_MBUTTONDOWN, 0, false},
                          {WM_RBUTTONDOWN, 0, true},
                          {WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, true},
                          {WM_MOUSEWHEEL, static_cast<WPARAM>(60) << 16, false},
                          {WM_APP + 10, 27, true},
                          {WM_APP + 10, 'A', false},
                          // Enter, Space, Tab and the arrows are the lit button's.
                          {WM_APP + 10, 13, false},
                          {WM_APP + 10, 32, false},
                          {WM_APP + 10, 9, false},
                          {WM_APP + 10, 40, false}};
    for (const Case& c : cases) {
        ClearTrace();
        const int32_t taken = m_map->HandleInput(c.message, c.wParam, 0);
        EXPECT_EQ(taken != 0, c.cancels) << c.message << " " << c.wParam;
        EXPECT_EQ(Traced("Map send Caution/Back/No @ButtonPush()"), c.cancels);
    }
    Send("No");
    Send("Cancel");
    EXPECT_EQ(Mode(), CMapScene::kStrategy);
}

// 行動終了 asks when its button asks and action points are left; いいえ,
// Escape, the right button or a click beside the question keeps the turn,
// はい ends it through Action_PlayerStrategyEnd, as a plain "End" does. An "End" without "ask", or with no point left, ends the
// turn at once.
TEST_F(MapPanelsTest, TurnEndAsksWhileActionPointsAreLeft) {
    CCommand ask("End");
    ask.AddBoolParam("ask", true);
    struct Case {
        int32_t points;
        bool asks;
        const char* change;
    };
    const Case cases[] = {{2, true, "108 -> 154 @Action_Dialog_TurnEndBegin()"},
                          {1, true, "108 -> 154 @Action_Dialog_TurnEndBegin()"},
                          {0, true, "108 -> 109 @Action_PlayerStrategyEnd()"},
                          {3, false, "108 -> 109 @Action_PlayerStrategyEnd()"}};
    for (const Case& c : cases) {
        Start();
        Play().player.actionPointNow = c.points;
        Send(c.asks ? ask : CCommand("End"));
        ASSERT_FALSE(Modes().empty()) << c.points;
        EXPECT_EQ(Modes().front(), c.change) << c.points;
        manager.Stop();
        m_map = nullptr;
    }
    Start();
    Play().player.actionPointNow = 2;
    const UINT declines[] = {WM_RBUTTONDOWN, WM_APP + 10, WM_LBUTTONDOWN};
    for (UINT message : declines) {
        Send(ask);
        ASSERT_EQ(Mode(), CMapScene::kTurnEndDialog);
        ClearTrace();
        EXPECT_EQ(m_map->HandleInput(message, message == WM_APP + 10 ? 27 : 0, 0), 1) << message;
        EXPECT_TRUE(Traced("Map send Caution/Back/No @ButtonPush()")) << message;
        // Enter stays with the lit button, はい when the question opens.
        EXPECT_EQ(m_map->HandleInput(WM_APP + 10, 13, 0), 0);
        Send("No");
        EXPECT_EQ(Mode(), CMapScene::kStrategy);
    }
    // The map's buttons behind the question are not heard.
    Send(ask);
    Send("MissionList");
    EXPECT_EQ(Mode(), CMapScene::kTurnEndDialog);
    ClearTrace();
    Send("Yes");
    ASSERT_FALSE(Modes().empty());
    EXPECT_EQ(Modes().front(), "154 -> 109 @Action_PlayerStrategyEnd()");
    EXPECT_EQ(m_map->GetModeStackSize(), 0u);
}

TEST_F(MapPanelsTest, MapSwitchesToggleAndTellTheWindow) {
    Start();
    EXPECT_TRUE(Play().showMapMiniMap);
    Send("ShowMapMiniMap");
    EXPECT_FALSE(Play().showMapMiniMap);
    Send("ShowMapMiniMap");
    EXPECT_TRUE(Play().showMapMiniMap);
    EXPECT_TRUE(Traced("Map ShowMapMiniMap off"));
    EXPECT_TRUE(Traced("Map ShowMapMiniMap on"));
    EXPECT_EQ(Mode(), CMapScene::kStrategy);
}

TEST_F(MapPanelsTest, CtrlRunsTheMapFaster) {
    m_functions = "method Action_SpotMenuBegin(string $spot) { wait 500; }\n";
    Start();
    m_map->ExecuteSystemOrder(With("Spot", "id", "本城の地"));
    EXPECT_EQ(Mode(), 1);
    Frames(1);
    EXPECT_EQ(Mode(), 1);
    SetAsyncKeyDown(17, true);
    Frames(1);
    EXPECT_EQ(Mode(), CMapScene::kSpotMenu);
}

TEST_F(MapPanelsTest, TheMapModuleAnswersForTheMap) {
    Start();
    m_map->GetMixGalleryList() = {"図一", "図二"};
    m_map->GetListRows(CMapScene::EList::kCity) = {"a", "b", "c"};
    auto mix = std::make_unique<CItemMixDefinition>();
    mix->mixed = "名刀";
    mix->materials[0] = "鉄";
    mix->materials[1] = "炭";
    mix->money = 300;
    mix->trustA = 5;
    mix->trustB = 7;
    data.definitions.itemMixes["名刀"] = std::move(mix);
    struct Case {
        const char* text;
        const char* want;
    };
    const Case cases[] = {
        {"IsExistItemMix(-1)", "false"},          {"IsExistItemMix(2)", "false"},
        {"IsExistItemMix(1)", "true"},            {"GetItemMixGalleryID(1)", "\"図二\""},
        {"Map_GetCityListSize()", "3"},           {"Map_GetUnitListSize()", "0"},
        {"GetItemMixBaseID(\"名刀\", 0)", "\"鉄\""},  {"GetItemMixBaseID(\"名刀\", 5)", "\"炭\""},
        {"GetItemMixBaseID(\"無名\", 1)", "\"\""},    {"GetItemMixCost(\"名刀\")", "300"},
        {"GetItemMixTrust(\"名刀\", 2)", "7"},    {"GetSelectStage()", "0"},
        {"Map_IsMissionListSelect()", "false"},   {"IsStageMap()", "true"},
        {"Map_GetComingInvader(-1)", "\"\""},     {"Map_GetComingTarget(50)", "\"\""},
    };
    CScriptEnvironment environment(m_map, m_map);
    for (const Case& c : cases) {
        const CExpression expression = CompileExpressionText(environment, c.text, false);
        ASSERT_FALSE(expression.IsEmpty()) << c.text;
        const CVariant value = EvaluateExpression(environment, expression);
        EXPECT_EQ(value.ToText(), c.want) << c.text;
    }
    // An index outside the catalogue is refused, not read.
    CMessageBoxScript boxes;
    const CExpression outside = CompileExpressionText(environment, "GetItemMixGalleryID(2)", false);
    EXPECT_ANY_THROW((void)EvaluateExpression(environment, outside));
    EXPECT_EQ(boxes.TakeCodes(), "40224-4021");
}

} // namespace
