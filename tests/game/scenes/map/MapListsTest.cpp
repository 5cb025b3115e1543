// The map's list requests and panels through the scene: rows and lines
// sent, the sort events of the list modes, the shop's modes and rows, the
// item-mix modes, ingredient rows and the catalogue's pages and marks.
#include "MapFixture.h"

#include "game/scenes/map/MapLists.h"
#include "platform/WindowMessages.h"

namespace {

class MapListsTest : public MapSceneTest {
protected:
    void SetUp() override {
        MapSceneTest::SetUp();
        m_attack.AddPercentParam("rate", 0.0F);
        CDefinitionDatabase& defs = data.definitions;
        BuildMapWorld(defs, m_attack);
        auto& area = defs.spotAreas["東"];
        area = std::make_unique<CSpotAreaDefinition>();
        area->id = "東";
        for (auto& [id, spot] : defs.spots) spot->area = "東";
        auto& kind = defs.missionKinds["討伐"];
        kind = std::make_unique<CMissionKindDefinition>();
        kind->id = "討伐";
        // Items: two named alike ("薬草", "薬草弐"), a stone and a bowl.
        const struct {
            const char* id;
            const char* name;
            int32_t price;
        } items[] = {{"薬草", "薬草", 10}, {"薬草弐", "薬草", 20}, {"石", "石", 500}, {"茶碗", "茶碗", 30},
                     {"霊薬", "霊薬", 90}};
        int32_t ordinal = 0;
        for (const auto& item : items) {
            auto& slot = defs.items[item.id];
            slot = std::make_unique<CItemDefinition>();
            slot->id = item.id;
            slot->name = item.name;
            slot->price = item.price;
            slot->ordinal = ordinal++;
        }
        // Two recipes share the ingredient name 薬草.
        AddRecipe("霊薬", "薬草", "石");
        AddRecipe("茶碗", "薬草", "薬草");
    }
    void AddRecipe(const char* mixed, const char* first, const char* second) {
        auto& recipe = data.definitions.itemMixes[mixed];
        recipe = std::make_unique<CItemMixDefinition>();
        recipe->materials[0] = first;
        recipe->materials[1] = second;
        recipe->mixed = mixed;
    }
    void Start() {
        StartMap();
        ASSERT_EQ(m_map->GetCurrentMode(), CMapScene::kStrategy);
        ClearTrace();
    }
    static CCommand Sort(const char* event, const char* kind) {
        CCommand order(event);
        order.AddStringParam("kind", kind);
        order.AddStringParam("target", "Panel");
        return order;
    }
    static CCommand Target(const char* name, const char* target = "Panel") {
        CCommand order(name);
        order.AddStringParam("target", target);
        return order;
    }
    // The label of the last order sent to "Panel".
    std::string LastLabel() const {
        std::string label;
        for (const std::string& line : Sent("Panel")) {
            if (line.rfind("@SortBegin(", 0) == 0) label = line;
        }
        return label;
    }
    Lines Rows(const char* command) const {
        Lines rows;
        for (const std::string& line : Sent("Panel")) {
            if (line.rfind(std::string("@") + command + "(", 0) == 0) rows.push_back(line);
        }
        return rows;
    }
    int32_t Mode() const { return m_map->GetCurrentMode(); }
};

TEST_F(MapListsTest, CreateRequestsSendRowsLinesAndTheOrder) {
    Start();
    Play().listSort[kUnitListSort].position = 4;
    // The hero sorts by the player's name, before 家老.
    Play().player.name = "あ";
    Send("InitUnitList");
    Send(Target("CreateUnitList"));
    EXPECT_EQ(Sent("Panel"), Lines({"@AddItem(id=\"家老\")", "@AddItem(id=\"主人公\")", "@AddItemEnd(line=4)",
                                    "@SortBegin(name=\"属性順(近接優先)\", sort_valid=true)",
                                    "@SortItem(id=\"主人公\", index=0)", "@SortItem(id=\"家老\", index=1)",
                                    "@SortEnd()"}));
    // With a mission chosen the quest plan's state and line 0.
    ClearTrace();
    Play().selectMission = "任務";
    AddMapMission(data.definitions, "任務", "本城の地");
    data.definitions.missions["任務"]->kind = "討伐";
    Send(Target("CreateUnitList"));
    EXPECT_EQ(Rows("AddItemEnd"), Lines({"@AddItemEnd(line=0)"}));
    EXPECT_NE(LastLabel().find("才能順"), std::string::npos) << LastLabel();
    Play().selectMission.clear();
    // Items carry whether the play owns them.
    ClearTrace();
    Play().AddItem("石");
    Send("InitItemList");
    Send(Target("CreateItemList"));
    EXPECT_EQ(Rows("AddItem").size(), 5u);
    EXPECT_TRUE(Traced("Map send Panel @AddItem(id=\"石\", have=true)"));
    EXPECT_TRUE(Traced("Map send Panel @AddItem(id=\"茶碗\", have=false)"));
    // The spot menu always shows line 0; the mission list its saved line.
    ClearTrace();
    Play().listSort[kMissionListSort].position = 6;
    Play().listSort[kSpotMenuListSort].position = 6;
    Play().SetSelectSpot("本城の地");
    Send("InitSpotMenu");
    Send(Target("CreateSpotMenu"));
    Send("InitMissionList");
    Send(Target("CreateMissionList"));
    EXPECT_EQ(Rows("AddItemEnd"), Lines({"@AddItemEnd(line=0)", "@AddItemEnd(line=6)"}));
    // An empty list still sends its frame.
    ClearTrace();
    Send("InitCityList");
    m_map->GetListRows(CMapScene::EList::kCity).clear();
    Send(Target("CreateCityList"));
    EXPECT_EQ(Sent("Panel"), Lines({"@AddItemEnd(line=0)", "@SortBegin(name=\"地域順\", sort_valid=true)",
                                    "@SortEnd()"}));
}

TEST_F(MapListsTest, TheListsSortEventsChooseKindsAndKeepThemInThePlay) {
    Start();
    Send("PowerList");
    Send("InitUnitList");
    Send(Sort("SortUnitList", "Attack"));
    EXPECT_EQ(LastLabel(), "@SortBegin(name=\"攻撃順(高-低)\", sort_valid=true)");
    Send(Sort("SortUnitList", "Attack"));
    EXPECT_EQ(LastLabel(), "@SortBegin(name=\"攻撃順(低-高)\", sort_valid=true)");
    Send(Target("CheckSortValid"));
    EXPECT_EQ(LastLabel(), "@SortBegin(name=\"攻撃順(低-高)\", sort_valid=false)");
    const CListSortState& units = Play().listSort[kUnitListSort];
    EXPECT_EQ(units.sortKind, 6);
    EXPECT_EQ(units.repeatCount, 1);
    EXPECT_TRUE(units.sortToggle);
    // The city list sorts with its own state.
    Send("CityList");
    Send("InitCityList");
    Send(Sort("SortCityList", "Money"));
    EXPECT_EQ(LastLabel(), "@SortBegin(name=\"提供資金順(多-少)\", sort_valid=true)");
    EXPECT_EQ(Play().listSort[kCityListSort].sortKind, 5);
    // The mission list's Name kind cycles name, kind, new-old.
    Send("MissionList");
    Send("InitMissionList");
    for (const char* label : {"名前順", "種類順", "新旧順", "名前順"}) {
        Send(Sort("SortMissionList", "Name"));
        EXPECT_EQ(LastLabel(), std::string("@SortBegin(name=\"") + label + "\", sort_valid=true)");
    }
    // A key the table lacks is refused.
    CMessageBoxScript boxes;
    EXPECT_ANY_THROW(m_map->ExecuteSystemOrder(Sort("SortMissionList", "Money")));
    EXPECT_EQ(boxes.TakeCodes(), "40224-2422");
}

TEST_F(MapListsTest, TheShopBuysAndSellsThroughItsModesAndKeepsItsRepeat) {
    WriteMapScript("method Action_Mission_ShopBuyBegin() { }\n");
    Start();
    Play().AddLineUpItem("石");
    Play().AddLineUpItem("茶碗");
    Play().AddLineUpItem("霊薬");
    Play().AddItem("霊薬");
    Play().player.money = 100;
    Play().listSort[kShopListSort].repeatCount = 1;
    m_map->ForceChangeModeNow(kMapShopStart);
    Frames(1);
    EXPECT_EQ(Mode(), kMapShopList);
    EXPECT_EQ(Play().listSort[kShopListSort].sortKind, 2);
    Send("InitShopList");
    Send(Target("CreateShopList"));
    // Owned items leave the line-up for good; an odd repeat opens by number.
    EXPECT_FALSE(Play().HasLineUpItem("霊薬"));
    EXPECT_EQ(Sent("Panel"), Lines({"@AddItemReset()", "@AddItem(id=\"石\")", "@AddItem(id=\"茶碗\")",
                                    "@AddItemEnd(line=0)", "@SortBegin(name=\"番号順\", sort_valid=true)",
                                    "@SortItem(id=\"茶碗\", index=0)", "@SortItem(id=\"石\", index=1)",
                                    "@SortEnd()"}));
    ClearTrace();
    Send(Sort("SortShopList", "Price"));
    Send(Sort("SortShopList", "Price"));
    EXPECT_EQ(LastLabel(), "@SortBegin(name=\"価格順(逆)\", sort_valid=true)");
    // The dearest first, but what the money buys before it.
    EXPECT_EQ(Rows("SortItem").back(), "@SortItem(id=\"石\", index=1)");
    // Money spent in the shop (a purchase) rebuilds the list in the order
    // it had: the rows are weighed against the money of the last sort
    // asked for. The check turned off and on again weighs them anew.
    Play().player.money = 10;
    ClearTrace();
    Send("InitShopList");
    Send(Target("CreateShopList"));
    EXPECT_EQ(Rows("SortItem"), Lines({"@SortItem(id=\"茶碗\", index=0)", "@SortItem(id=\"石\", index=1)"}));
    ClearTrace();
    Send(Target("CheckSortValid"));
    Send(Target("CheckSortValid"));
    EXPECT_EQ(Rows("SortItem").back(), "@SortItem(id=\"茶碗\", index=1)");
    Play().player.money = 100;
    CCommand select("SelectItem");
    select.AddStringParam("item", "茶碗");
    select.AddBoolParam("buy", true);
    Send(select);
    EXPECT_EQ(Mode(), kMapShopDialog);
    CCommand ok("OK");
    ok.AddStringParam("target", "Shop");
    ok.AddStringParam("item", "茶碗");
    ok.AddBoolParam("buy", true);
    Send(ok);
    EXPECT_TRUE(Traced("Map send Shop @OK(id=\"茶碗\", buy=true)"));
    EXPECT_EQ(Mode(), kMapShopList);
    (void)m_map->HandleInput(WM_RBUTTONDOWN, 0, 0);
    EXPECT_TRUE(Traced("Map send ShopPlan/ItemList/Exit @ButtonPush()"));
    Send("Exit");
    EXPECT_EQ(Mode(), CMapScene::kSpotMenu);
    // The sell rows: every owned item.
    ClearTrace();
    Send("InitShopListSell");
    EXPECT_EQ(m_map->GetListRows(CMapScene::EList::kShop), std::vector<std::string>({"霊薬"}));
    EXPECT_EQ(Modes().size(), 0u);
}

TEST_F(MapListsTest, IngredientRowsListEachOwnedItemOnceAtItsLastAddition) {
    Start();
    for (const char* item : {"薬草", "薬草弐", "石", "茶碗"}) Play().AddItem(item);
    struct Case {
        const char* item;
        std::vector<std::string> rows;
    };
    // Recipes by the mixed item's id: 茶碗 = 薬草 + 薬草, 霊薬 = 薬草 + 石.
    const Case cases[] = {
        {"", {"薬草", "薬草弐", "石"}},
        // 薬草 goes with the other 薬草 and with 石, never with itself.
        {"薬草", {"薬草弐", "石"}},
        {"薬草弐", {"薬草", "石"}},
        {"石", {"薬草", "薬草弐"}},
        {"茶碗", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(MixIngredientRows(Play(), c.item), c.rows) << c.item;
    EXPECT_TRUE(IsSameItemName(Play(), "薬草", "薬草弐"));
    EXPECT_FALSE(IsSameItemName(Play(), "薬草", "石"));
}

TEST_F(MapListsTest, MixingRunsItsModesAndTheCataloguePagesByWheelKeysAndButtons) {
    WriteMapScript("function int GetSetting_ItemMixMatrixSize() { return 12; }\n"
                   "method Action_ModeItemMix(int $page, string $kind) { Trace(text = \"pages \" + String($page)); }\n");
    Start();
    // 25 entries: 0 to 9 unlocked, 3 of them seen.
    for (int i = 0; i < 25; ++i) {
        CUnlockGalleryEntry entry;
        entry.id = "mix" + std::to_string(i);
        data.story.gallery.itemMixes.push_back(entry);
        if (i < 10) data.user.share.itemMixIds.insert(entry.id);
    }
    data.user.share.itemMixMarks = {1, 2, 3};
    Play().listSort[kMixListSort].repeatCount = 3;
    m_map->ForceChangeModeNow(kMapMixStart);
    Frames(1);
    EXPECT_EQ(Mode(), kMapMixBase);
    // Name kind, valid-first off, the repeat kept.
    EXPECT_EQ(Play().listSort[kMixListSort].sortKind, 2);
    EXPECT_TRUE(Play().listSort[kMixListSort].sortToggle);
    EXPECT_EQ(Play().listSort[kMixListSort].repeatCount, 3);
    ClearTrace();
    Send("ItemMixList");
    EXPECT_EQ(Mode(), kMapMixCatalogue);
    EXPECT_EQ(GetMixPageCount(), 3);
    EXPECT_EQ(GetMixPage(), 1);
    // Marks by entry index on page 1: unlocked and unseen ones only.
    for (int i = 0; i < 12; ++i) {
        const bool fresh = i < 10 && (i < 1 || i > 3);
        EXPECT_TRUE(Traced("Map send ItemMixList/List/Panel" + std::to_string(i) + "/Node/New @" +
                           (fresh ? "Show" : "Hide") + "()"))
            << i;
    }
    EXPECT_TRUE(Sent("ItemMixList/List/Panel12/Node/New").empty());
    // Page Up on page 1 pushes page 3's button; the button's "Page" shows it.
    ClearTrace();
    (void)m_map->HandleInput(WM_APP + 10, 33, 0);
    EXPECT_TRUE(Traced("Map send ItemMixList/Page/3 @ButtonPush()"));
    CCommand page("Page");
    page.AddIntParam("number", 3);
    Send(page);
    EXPECT_EQ(GetMixPage(), 3);
    EXPECT_TRUE(Traced("Map send ItemMixList/List/Panel24/Node/New @Hide()"));
    // The wheel toward the user goes forward: from 3 round to 1.
    ClearTrace();
    (void)m_map->HandleInput(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16, 0);
    EXPECT_TRUE(Traced("Map send ItemMixList/Page/1 @ButtonPush()"));
    // Key 5 remembers page 5; the next entry starts at page 1 again.
    (void)m_map->HandleInput(WM_APP + 10, 53, 0);
    EXPECT_TRUE(Traced("Map send ItemMixList/Page/5 @ButtonPush()"));
    EXPECT_EQ(Play().player.itemMixPage, 5);
    // Page 12 shows nothing and is not remembered.
    CCommand far("Page");
    far.AddIntParam("number", 12);
    Send(far);
    EXPECT_EQ(Play().player.itemMixPage, 5);
    Send("Exit");
    EXPECT_EQ(Mode(), kMapMixBase);
    Send("ItemMixList");
    EXPECT_EQ(GetMixPage(), 1);
    Send("Exit");
    // The ingredient list and back.
    CCommand select("MixItemSelect");
    select.AddStringParam("id", "");
    select.AddIntParam("slot", 1);
    Send(select);
    EXPECT_EQ(Mode(), kMapMixSelect);
    Send(Sort("SortItemMixList", "Effect"));
    EXPECT_EQ(LastLabel(), "@SortBegin(name=\"効果順\", sort_valid=false)");
    Send("Exit");
    EXPECT_EQ(Mode(), kMapMixBase);
    // Confirmation, running, result and again.
    CCommand run("MixedRun");
    run.AddStringParam("id1", "薬草");
    run.AddStringParam("id2", "石");
    Send(run);
    EXPECT_EQ(Mode(), kMapMixConfirm);
    CCommand running("MixedRunning");
    running.AddStringParam("id1", "薬草");
    running.AddStringParam("id2", "石");
    Send(running);
    EXPECT_EQ(Mode(), kMapMixRunning);
    CCommand result("MixedResult");
    result.AddStringParam("mixed", "霊薬");
    Send(result);
    EXPECT_EQ(Mode(), kMapMixResult);
    Send("MixedRestart");
    EXPECT_EQ(Mode(), kMapMixBase);
    Send("Exit");
    EXPECT_EQ(Mode(), CMapScene::kSpotMenu);
}

TEST_F(MapListsTest, APageSizeBelowOneCountsAsOne) {
    WriteMapScript("function int GetSetting_ItemMixMatrixSize() { return 0; }\n");
    Start();
    for (int i = 0; i < 4; ++i) {
        CUnlockGalleryEntry entry;
        entry.id = "mix" + std::to_string(i);
        data.story.gallery.itemMixes.push_back(entry);
    }
    m_map->ForceChangeModeNow(kMapMixStart);
    Frames(1);
    Send("ItemMixList");
    EXPECT_EQ(GetMixPageCount(), 4);
}

TEST_F(MapListsTest, TheNewValidMissionIsTheFirstNotYetEntered) {
    Start();
    for (const char* id : {"任務1", "任務2"}) {
        AddMapMission(data.definitions, id, "本城の地");
        data.definitions.missions[id]->kind = "討伐";
        SetCondition(data.definitions.missions[id]->condition, "true");
    }
    ASSERT_NE(FindNewValidMission(*m_map), nullptr);
    EXPECT_EQ(FindNewValidMission(*m_map)->id, "任務1");
    Play().SetMissionEntry("任務1");
    EXPECT_EQ(FindNewValidMission(*m_map)->id, "任務2");
    Play().SetMissionEntry("任務2");
    EXPECT_EQ(FindNewValidMission(*m_map), nullptr);
}

TEST_F(MapListsTest, CreateMapSendsEveryRouteAndSpot) {
    Start();
    Send(Target("CreateMap", "Map"));
    const Lines sent = Sent("Map");
    ASSERT_EQ(sent.size(), data.definitions.routes.size() + data.definitions.spots.size());
    EXPECT_EQ(sent.front().rfind("@AddRoute(id=", 0), 0u);
    EXPECT_EQ(sent.back().rfind("@AddSpot(id=", 0), 0u);
}

} // namespace
