/*
 * Evaluates script calls for battle fields, states, techniques, items and the shop against the
 * sample definitions and compares the printed result. A Run table pairs a call with its expected
 * text, and its rows share one state in order, so a row such as ItemAdd decides what the getters
 * after it report. The expected text also shows the kind of result: quoted string, path, float,
 * void, or a box with two numbers when the call fails. Two tests edit s_database in place and undo
 * the edit before they end, so that the sample data stays as the other tests expect it.
 */
#include "GameApiFixture.h"

#include <cstdio>
#include <memory>

namespace {

using BattleItemTest = CGameApiTest;

TEST_F(BattleItemTest, BattleDefinitions) {
    // For 草原 a first argument of -1 or 6 and a second argument of 3 end in boxes with different
    // codes, so a swapped or missing bounds check shows up. The attribute rows show that the table
    // is not symmetric: 火 against 水 gives 0.5 and the reverse 1.5. 雷 has a rate as attacker but
    // none as defender, 鎧 the other way round, and each miss has its own code.
    Run({
        {"GetBattleFieldPanel(\"草原\", 4, 0)", "\"林\""},
        {"GetBattleFieldPanel(\"草原\", 1, 1)", "\"川\""},
        {"GetBattleFieldPanel(\"草原\", 6, 0)", "box 40218-5122"},
        {"GetBattleFieldPanel(\"草原\", -1, 0)", "box 40218-5122"},
        {"GetBattleFieldPanel(\"草原\", 0, 3)", "box 40218-5120"},
        {"GetBattleFieldPanel(\"無い\", 0, 0)", "box 40055-686"},
        {"GetBattlePanelModel(\"林\")", "@Trees"},
        {"GetBattlePanelStage(\"川\")", "@Low"},
        {"GetBattleObjectModel(\"岩\")", "@Rock"},
        {"GetBattleObjectName(\"岩\")", "\"岩\""},
        {"GetBattleWallModel(\"柵\")", "@Fence"},
        {"GetBattleStateKind(\"毒\")", "\"毒\""},
        {"GetBattleStateGroup(\"毒\")", "\"悪性\""},
        {"GetBattleStateLevel(\"毒\")", "1"},
        {"GetBattleStateName(\"森\")", "\"森\""},
        {"GetBattleStateIcon(\"森\")", "path Image\\Title\\Star.png"},
        {"GetBattleStateEffect(\"森\")", "@ステータス"},
        // Only a stacking status or battle-calculation effect increases.
        {"IsBattleStateIncrease(\"森\")", "true"},
        {"IsBattleStateIncrease(\"剛力\")", "false"},
        {"GetTechName(\"突き\")", "\"突き\""},
        {"GetTechIcon(\"突き\")", "path Image\\Title\\Star.png"},
        {"GetTechKind(\"治癒\")", "\"癒\""},
        {"GetTechLevel(\"突き\")", "2"},
        {"GetTechAttribute(\"斬撃\")", "\"火\""},
        {"GetTechEffect(\"斬撃\")", "@Slash"},
        {"GetTechEffect(\"突き\")", "@"},
        {"GetTechBrave(\"突き\")", "1"},
        {"GetTechBrave(\"斬撃\")", "1"}, // a value template with its defaults
        {"GetTechTimePrepare(\"突き\")", "1"},
        {"GetTechTimeDelay(\"突き\")", "100"},
        {"GetTechEffectContinue(\"突き\")", "false"},
        {"GetTechKindName(\"剣\")", "\"剣技\""},
        {"IsTechType(\"斬撃\", \"攻撃\")", "true"},
        {"IsTechType(\"治癒\", \"攻撃\")", "false"},
        {"IsTechType(\"治癒\", \"回復\")", "true"},
        {"IsTechType(\"治癒\", \"魔法\")", "box 40057-696"},
        {"GetTechName(\"無い\")", "box 40055-533"},
        {"GetAbilityName(\"鉄壁\")", "\"鉄壁\""},
        {"GetAbilityIcon(\"俊足\")", "path Image\\Title\\Ball.png"},
        {"IsAbilityTargetFriend(\"鉄壁\")", "true"},
        {"IsAbilityTargetFriend(\"俊足\")", "true"},
        {"GetSkillName(\"魔導\")", "\"魔導\""},
        {"GetSkillIcon(\"魔導\")", "path Image\\Title\\Ball.png"},
        {"GetSkillImage(\"剣術\")", "path Image\\Title\\Card.png"},
        {"GetAttributeName(\"雷\")", "\"雷\""},
        {"GetAttributePieceName(\"雷\")", "path Image\\Title\\Plate.png"},
        // Row of the attacker, column of the defender.
        {"GetAttributeRate(\"火\", \"水\")", "float 0.500000"},
        {"GetAttributeRate(\"水\", \"火\")", "float 1.500000"},
        {"GetAttributeRate(\"雷\", \"鎧\")", "float 0.500000"},
        {"GetAttributeRate(\"鎧\", \"火\")", "box 40055-506"},
        {"GetAttributeRate(\"火\", \"雷\")", "box 40055-508"},
    });
}

TEST_F(BattleItemTest, AStackingStatusIncreases) {
    // GetBattleState hands out a const reference, so the cast is what lets the test change the
    // stack in the very definition the built-in reads.
    CBattleStateDefinition& state = const_cast<CBattleStateDefinition&>(s_database->GetBattleState("剛力"));
    state.stack = 2;
    EXPECT_EQ(Eval("IsBattleStateIncrease(\"剛力\")"), "true");
    // BattleDefinitions expects 剛力 not to increase, so a stack left at 2 would break that row on
    // the same database.
    state.stack = 1;
    // A stacking trait does not increase.
    CBattleStateDefinition& light = const_cast<CBattleStateDefinition&>(s_database->GetBattleState("身軽"));
    light.stack = 2;
    EXPECT_EQ(Eval("IsBattleStateIncrease(\"身軽\")"), "false");
    light.stack = 1;
}

TEST_F(BattleItemTest, ItemsAndTheShop) {
    // The rows form one sequence. 名刀 is added last yet takes place 0, which pushes 薬草 to place 1.
    // Adding 銅剣 to the line-up twice keeps the size at 1, so a single remove brings it back to 0.
    Run({
        {"GetItemName(\"上薬草\")", "\"上薬草\""},
        {"GetItemNameRuby(\"薬草\")", "\"やくそう\""},
        {"GetItemIcon(\"銅剣\")", "path Image\\Item\\BronzeSword.png"},
        {"GetItemLargeImage(\"銅剣\")", "path Image\\Title\\Back.png"},
        {"GetItemSilhouetteImage(\"銅剣\")", "path Image\\Title\\Star.png"},
        {"GetItemSummary(\"銅剣\")", "\"攻撃+3\""},
        {"GetItemNumber(\"薬草\")", "0"},
        {"GetItemNumber(\"銅剣\")", "2"},
        {"GetItemPrice(\"名刀\")", "300"},
        {"GetItemPrice(\"無い\")", "box 40055-549"},
        {"GetItemEquipUnit(\"薬草\")", "\"主人公\""},
        {"GetItemEquipUnit(\"名刀\")", "\"\""},
        // The hero's first equipment is the player's from the start.
        {"IsHaveItem(\"薬草\")", "true"},
        {"GetCountryItemNum()", "1"},
        {"ItemAdd(\"名刀\")", "void"},
        {"GetCountryItemNum()", "2"},
        {"IsHaveItem(\"名刀\")", "true"},
        // The owned items by place, in the order of their ids; a place
        // outside them is a fault, not a read past the end.
        {"GetCountryItemID(0)", "\"名刀\""},
        {"GetCountryItemID(1)", "\"薬草\""},
        {"GetCountryItemID(2)", "box 40218-5124"},
        {"GetCountryItemID(-1)", "box 40218-5124"},
        {"ItemRemove(\"名刀\")", "void"},
        {"IsHaveItem(\"名刀\")", "false"},
        {"ItemLineUpAdd(\"銅剣\")", "void"},
        {"ItemLineUpAdd(\"銅剣\")", "void"},
        {"ItemLineUpListSize()", "1"},
        {"IsHaveItemLineUp(\"銅剣\")", "true"},
        {"ItemLineUpRemove(\"銅剣\")", "void"},
        {"ItemLineUpListSize()", "0"},
        {"IsItemMixed(\"上薬草\")", "false"},
        {"SetItemMixed(\"上薬草\")", "void"},
        {"SetItemMixed(\"上薬草\")", "void"},
        {"IsItemMixed(\"上薬草\")", "true"},
        {"SetItemMixed(\"無い\")", "box 40055-549"},
        {"SetItemSellRate(0.3)", "void"},
        {"GetItemSellRate() == 0.30000001192092896", "true"},
    });
    EXPECT_EQ(m_share.IsMixedItemMarked("上薬草"), true);
    // The rate is kept in single precision. The nearest float to 0.3 is 0.30000001192092896 when
    // widened to double, so a comparison with plain 0.3 would fail here and in the script row
    // above.
    EXPECT_EQ(static_cast<double>(m_play.player.itemSellRate), 0.30000001192092896);
}

// Ingredients match by name, in either order; the first entry in order of
// the mixed id wins.
TEST_F(BattleItemTest, MixingMatchesIngredientsByName) {
    // The twin has an id of its own but the name of 薬草. A match by id would find no recipe for 野草,
    // while a match by name gives 上薬草 in either position.
    auto twin = std::make_unique<CItemDefinition>();
    twin->id = "野草";
    twin->name = "薬草";
    s_database->items["野草"] = std::move(twin);
    Run({
        {"GetItemMixed(\"薬草\", \"薬草\")", "\"上薬草\""},
        {"GetItemMixed(\"野草\", \"薬草\")", "\"上薬草\""},
        {"GetItemMixed(\"薬草\", \"野草\")", "\"上薬草\""},
        {"GetItemMixed(\"薬草\", \"銅剣\")", "\"\""},
        {"GetItemMixed(\"銅剣\", \"薬草\")", "\"\""},
        {"GetItemMixed(\"薬草\", \"無い\")", "box 40055-549"},
    });
    // Erasing the entry also destroys the twin, which the map has owned since the move.
    s_database->items.erase("野草");
}

// Every sample item whose summary promises more attack gives it to the
// unit that wears it, in the figure the map shows and the battle uses (the
// bronze sword's effect was one the equipment never reads: 攻撃+3 on its
// row, 12 before and after).
TEST_F(BattleItemTest, EveryWeaponAddsTheAttackItsSummaryPromises) {
    const std::string promise = "攻撃+";
    // Read before the equipment changes, as the figure each weapon is measured against: from a
    // base of 12, a summary of 攻撃+3 calls for 15.
    const int32_t base = std::stoi(Eval("GetUnitEffectAttack(\"主人公\")"));
    int weapons = 0;
    for (const auto& [id, item] : s_database->items) {
        const size_t at = item->summary.find(promise);
        // The promise has to open the summary. Text found further in, or not found at all (npos),
        // skips the item.
        if (at != 0) continue;
        ++weapons;
        // Both slots are replaced at once, so the bonus of the weapon from the previous pass
        // cannot add to this one.
        m_play.GetUnitState("主人公").equips = {id, ""};
        EXPECT_EQ(Eval("GetUnitEffectAttack(\"主人公\")"),
                  std::to_string(base + std::stoi(item->summary.substr(promise.size()))))
            << "the attack with " << id;
    }
    // Without this the test would pass with nothing checked if no summary began with the promise.
    EXPECT_GE(weapons, 2);
}

} // namespace
