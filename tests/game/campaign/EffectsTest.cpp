/*
 * Checks that the effects a unit gets from its equipped items come out the same by two paths: the
 * resolved one the game uses and the plain reading of the effect commands. CRandomItems fills the
 * fixture's database with random battle states and items naming them, some faulty on purpose. The
 * test then equips loose units with these items, runs both paths, and compares message boxes first
 * and numbers after. Slots are rewritten between checks, so stale resolved effects would show up
 * as a difference. A last part repeats the comparison on a unit of the play and on a copied play.
 */
#include "CampaignFixture.h"

#include "game/defs/CDefinitionDatabase.h"
#include "script/value/CCommand.h"

#include <gtest/gtest.h>

#include <random>

namespace {
// Random battle states and items over them: trait, status, battle-calculation
// and strategy effects with every need word, kinds the rules ignore, and,
// when `bad` is set, one of the faults the reading shows a box for.
class CRandomItems {
public:
    // Keeps a reference to the database, which must outlive this object. The fixed start value
    // makes a failing round repeatable.
    CRandomItems(CDefinitionDatabase& database, uint32_t start) : m_database(database), m_random(start) {}

    // Registers an item of up to four effects, about one in eight of them a command that is no
    // battle state. With `bad` set, one more effect carrying a fault joins them.
    std::string MakeItem(const std::string& id, bool bad) {
        auto item = std::make_unique<CItemDefinition>();
        item->id = id;
        const int count = Pick(0, 4);
        for (int i = 0; i < count; ++i) {
            if (Pick(0, 7) == 0) {
                item->effects.emplace_back("回復"); // not a battle state: ignored
                continue;
            }
            CCommand carrier("戦闘状態");
            carrier.AddStringParam("id", MakeState(id + "/" + std::to_string(i)));
            item->effects.push_back(carrier);
        }
        if (bad) {
            const std::string state = MakeState(id + "/bad");
            // A reference into the registered state, so the cases below that alter the effect
            // change what the database holds.
            CCommand& effect = m_database.battleStates[state]->effect;
            CCommand carrier("戦闘状態");
            // The first two cases spoil the carrier's id, by a state that does not exist or by a
            // number in place of text. The others leave the carrier without an id and spoil the
            // state's own effect.
            switch (Pick(0, 5)) {
            case 0: carrier.AddStringParam("id", "無い状態"); break;
            case 1: carrier.AddIntParam("id", 3); break;
            case 2: effect = CCommand("ステータス"), effect.AddStringParam("kind", "攻"), effect.AddStringParam("add", "x"); break;
            case 3: effect.AddStringParam("need", "満月"), effect.SetName("戦闘計算"), effect.AddIntParam("add", 1); break;
            case 4: effect = CCommand("性質"), effect.AddStringParam("rest", "x"); break;
            default: effect = CCommand("戦略準備"), effect.AddStringParam("kind", "都市収入"), effect.AddBoolParam("add", true); break;
            }
            // Only the cases that spoiled the state get here without an id; the carrier then has
            // to name that state, or the fault would never be reached.
            if (!carrier.HasParam("id")) carrier.AddStringParam("id", state);
            // Both ends are possible, so the fault can come before, between or after the sound
            // effects, and the two paths must agree on what happens around it.
            item->effects.insert(item->effects.begin() + Pick(0, static_cast<int>(item->effects.size())), carrier);
        }
        m_database.items[id] = std::move(item);
        return id;
    }

    // Both bounds are included, so an index into an array of eight takes Pick(0, 7).
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    std::mt19937& Random() { return m_random; }

private:
    // Registers one random state under the id. Status and battle-calculation effects share two of
    // the five cases, so they come up twice as often as each other kind.
    std::string MakeState(const std::string& id) {
        static const char* const kKinds[] = {"攻", "防", "速", "運", "治", "全", "ボーナス", "魔"};
        static const char* const kNeeds[] = {"", "", "前列", "ピンチ", "属性剣", "属性槍以外", "属性闘剣以外",
                                             "兵２０％以下", "兵５０％以下", "兵７０％以上", "兵１００％", "攻撃弓"};
        auto state = std::make_unique<CBattleStateDefinition>();
        state->id = id;
        CCommand& effect = state->effect;
        switch (Pick(0, 4)) {
        case 0:
            effect = CCommand("性質");
            effect.AddStringParam("kind", Pick(0, 2) == 0 ? "装備弱体回避" : "毒無効");
            if (Pick(0, 1)) effect.AddIntParam("rest", Pick(0, 5));
            break;
        case 1:
        case 2: {
            effect = CCommand(Pick(0, 1) ? "ステータス" : "戦闘計算");
            effect.AddStringParam("kind", kKinds[Pick(0, 7)]);
            if (Pick(0, 1)) effect.AddIntParam("add", Pick(-20, 20));
            else effect.AddPercentParam("add", static_cast<float>(Pick(-300, 300)) / 7.0F);
            if (Pick(0, 1)) effect.AddPercentParam("rate", static_cast<float>(Pick(-50, 50)) / 3.0F);
            if (Pick(0, 1)) effect.AddIntParam("rest", Pick(-5, 100000));
            const char* need = kNeeds[Pick(0, 11)];
            if (*need) effect.AddStringParam("need", need);
            break;
        }
        case 3:
            effect = CCommand("戦略準備");
            effect.AddStringParam("kind", Pick(0, 3) ? "都市収入" : "行動力");
            if (Pick(0, 1)) effect.AddIntParam("add", Pick(-9, 9));
            else effect.AddPercentParam("add", static_cast<float>(Pick(-90, 90)) / 7.0F);
            if (Pick(0, 1)) effect.AddFloatParam("rate", static_cast<float>(Pick(0, 300)) / 11.0F);
            break;
        default: effect = CCommand("特殊"); break;
        }
        m_database.battleStates[id] = std::move(state);
        return id;
    }

    CDefinitionDatabase& m_database;
    std::mt19937 m_random;
};

// Compares with exact equality, not a tolerance: both paths must do the same arithmetic, rounding
// included. The index printed names the entry that differs.
void ExpectSameBlock(const CUnitParamModifiers& a, const CUnitParamModifiers& b) {
    for (int i = 0; i < kModCount; ++i) {
        EXPECT_EQ(a.entry[i].add, b.entry[i].add) << i;
        EXPECT_EQ(a.entry[i].rate, b.entry[i].rate) << i;
        EXPECT_EQ(a.entry[i].baseRate, b.entry[i].baseRate) << i;
        EXPECT_EQ(a.entry[i].rest, b.entry[i].rest) << i;
    }
}
} // namespace

// The effects resolved once per item and kept per unit give exactly what
// reading every effect command at each use gives, boxes included, and follow
// every change of a unit's slots (through the rules or written directly).
TEST_F(CCampaignTest, ResolvedEffectsMatchTheReading) {
    CRandomItems random(m_database, 4711);
    std::vector<std::string> items;
    // Items 9, 19 and so on up to 59 are the faulty ones, six of sixty.
    for (int i = 0; i < 60; ++i) items.push_back(random.MakeItem("札" + std::to_string(i), i % 10 == 9));
    // An id that has no definition, at index 60, so equipping an unknown item is covered too.
    items.push_back("定義の無い品");
    static const char* const kAttributes[] = {"", "闘", "剣", "槍", "弓", "術"};
    auto randomEquips = [&] {
        std::vector<std::string> equips(static_cast<size_t>(random.Pick(0, 5)));
        for (std::string& item : equips) {
            // A negative pick leaves the slot empty: 15 of the 76 possible values do so.
            const int pick = random.Pick(-15, static_cast<int>(items.size()) - 1);
            if (pick >= 0) item = items[static_cast<size_t>(pick)];
        }
        return equips;
    };
    for (int round = 0; round < 400; ++round) {
        CUnitState unit;
        unit.attribute = kAttributes[random.Pick(0, 5)];
        unit.powerMax = random.Pick(0, 200);
        // May exceed powerMax, which may itself be 0, so the needs that look at remaining strength
        // meet odd ratios as well.
        unit.powerNow = random.Pick(0, 220);
        unit.equips = randomEquips();
        // Ranges from no usable slot to one more than the unit has, so both limits on the slots
        // come into play.
        unit.slotNum = random.Pick(0, static_cast<int>(unit.equips.size()) + 1);
        // The same unit object is checked three times with its slots rewritten in between; a new
        // unit each time would not show effects kept too long.
        for (int change = 0; change < 3; ++change) {
            CUnitParamModifiers resolved, read;
            CPlayData::InitParamModifiers(resolved);
            CPlayData::InitParamModifiers(read);
            const std::string resolvedBoxes = BoxCodes([&] { m_play.GetUnitEffectParam(unit, resolved); });
            const std::string readBoxes = BoxCodes([&] { m_play.ReadUnitEffectParam(unit, read); });
            ASSERT_EQ(resolvedBoxes, readBoxes) << round;
            // Once a box came up only the box codes are compared, not the block.
            if (resolvedBoxes == "ok") ExpectSameBlock(resolved, read);
            CParamModifier resolvedIncome, readIncome;
            const std::string incomeBoxes =
                BoxCodes([&] { m_play.GetUnitStrategyEffect("都市収入", unit, resolvedIncome); });
            const std::string readIncomeBoxes = BoxCodes([&] {
                // A slot counts only if it exists and lies below slotNum. With three equips and
                // slotNum 2, the third item adds nothing.
                for (size_t slot = 0; slot < unit.equips.size() && static_cast<int32_t>(slot) < unit.slotNum; ++slot) {
                    m_play.ReadItemStrategyEffect("都市収入", unit.equips[slot], readIncome);
                }
            });
            ASSERT_EQ(incomeBoxes, readIncomeBoxes) << round;
            EXPECT_EQ(resolvedIncome.add, readIncome.add);
            EXPECT_EQ(resolvedIncome.rate, readIncome.rate);
            EXPECT_EQ(resolvedIncome.baseRate, readIncome.baseRate);
            // Change the slots in place: one item swapped, or all of them.
            if (!unit.equips.empty() && change == 0) {
                unit.equips[static_cast<size_t>(random.Pick(0, static_cast<int>(unit.equips.size()) - 1))] =
                    items[static_cast<size_t>(random.Pick(0, static_cast<int>(items.size()) - 1))];
            } else {
                unit.equips = randomEquips();
            }
        }
    }
    // Through the rules: equipping a unit of the play, and a copy of the play.
    ASSERT_FALSE(m_play.GetPlayerCountryState().units.empty());
    const std::string unit = *m_play.GetPlayerCountryState().units.begin();
    m_play.SetUnitSlotNum(unit, 2);
    for (int i = 0; i < 20; ++i) {
        m_play.UnequipAll(unit);
        int pick = random.Pick(0, 58);
        // Steps past a faulty item, 49 becoming 50. The pick stops at 58 because 59 would step to
        // 60, the id without a definition.
        if (pick % 10 == 9) ++pick; // the items without faults
        std::string holder;
        int32_t holderSlot = 0;
        const std::string& item = items[static_cast<size_t>(pick)];
        // An item already held by a unit is left alone and the turn skipped.
        if (m_play.FindItemEquipper(item, holder, holderSlot)) continue;
        // Alternates between slots 0 and 1, the two opened by SetUnitSlotNum above.
        m_play.EquipItem(unit, i % 2, item);
        CPlayData copy;
        // Copied after equipping, so the copy must give the new item's effects from its own unit
        // state.
        copy.Assign(m_play);
        CUnitParamModifiers resolved, read, copied;
        for (CUnitParamModifiers* block : {&resolved, &read, &copied}) CPlayData::InitParamModifiers(*block);
        m_play.GetUnitEffectParam(m_play.GetUnitState(unit), resolved);
        m_play.ReadUnitEffectParam(m_play.GetUnitState(unit), read);
        copy.GetUnitEffectParam(copy.GetUnitState(unit), copied);
        ExpectSameBlock(resolved, read);
        ExpectSameBlock(copied, read);
    }
}
