// Modifiers, state entries, stacking, traits, countdown, needs and the
// battle preparation.
#include "BattleFixture.h"

#include <map>
#include <random>

TEST(CBattleParamModifier, ApplyLimitsOnlyRises) {
    struct Case {
        CBattleParamModifier m;
        double x, want;
    };
    // The last field caps a rise: 100 + 10 + 50 = 160 is cut to 100 + 20 = 120, and 0 there means
    // no cap. A drop is left alone, so 100 goes to 50 in spite of the cap of 20, and 7 to 2 in
    // spite of 3.
    const Case cases[] = {
        {{10, 0.5, 1.0, 0, 99999, 20}, 100, 120}, {{0, 0, 0.5, 0, 99999, 20}, 100, 50},
        {{10, 0.5, 1.0, 0, 99999, 0}, 100, 160}, {{-5, 0, 1.0, 0, 99999, 3}, 7, 2},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(CBattleParamModifier::Apply(c.x, c.m), c.want);
}

// 全 feeds attack, defence, speed and luck at once, and every add to luck counts five times. Speed
// gets its add from 全 and its rate from 倍速, which shows that the two are folded separately.
TEST_F(CBattleTest, FoldingKinds) {
    AddState(m_database, "全強化", StatusEffect("全", 2));
    AddState(m_database, "運強化", StatusEffect("運", 3));
    AddState(m_database, "倍速", StatusEffect("速", 0, 200.0F));
    AddState(m_database, "消費", StatusEffect("消費ブレイブ", 0, 50.0F));
    AddState(m_database, "治療", StatusEffect("治", 9));
    SetupBattle({{"剣士", 2, 1, false}});
    for (const char* id : {"全強化", "運強化", "倍速", "消費", "治療"}) m_battle.AddState(0, "P剣士", id, "", "", "");
    auto& m = m_battle.GetModifiers(m_battle.GetPiece("P剣士"));
    EXPECT_EQ(m[kModAtk].add, 2);
    EXPECT_EQ(m[kModDef].add, 2);
    EXPECT_EQ(m[kModSpd].add, 2);
    EXPECT_EQ(m[kModSpd].rate, 2.0);
    EXPECT_EQ(m[kModLuck].add, 25); // 2 × 5 + 3 × 5
    // Rates are given in percent and folded as factors, so 50 becomes 0.5.
    EXPECT_EQ(m[kModBraveCost].rate, 0.5);
    EXPECT_EQ(m_battle.CountStatesById("P剣士", 0, "治療"), 0); // 治 makes no entry
}

// Both definitions share the kind 毒, which is the key in block 0, so they compete for one entry.
// Stack and level of the definitions then decide between merging, refusing and replacing.
TEST_F(CBattleTest, StackingAndLevels) {
    CBattleStateDefinition& low = AddState(m_database, "毒1", StatusEffect("攻", -1), "毒");
    low.stack = 3;
    low.level = 1;
    CBattleStateDefinition& high = AddState(m_database, "毒2", StatusEffect("攻", -10), "毒");
    high.stack = 3;
    high.level = 2;
    SetupBattle({{"剣士", 2, 1, false}});
    CBattlePiece& piece = m_battle.GetPiece("P剣士");
    for (int i = 0; i < 4; ++i) m_battle.AddState(0, "P剣士", "毒1", "", "", "");
    // The map holds entries by their base type and the value sits in the derived one. The cast is
    // unchecked and holds because 攻 makes a value entry.
    const auto& entry = static_cast<const CBattleStateValueEntry&>(*piece.states[0].at("毒"));
    // The count starts at 0, so a stack of 3 is full at 2: three of the four additions take
    // effect, 3 × −1 = −3, and the fourth is refused.
    EXPECT_EQ(entry.stackCount, 2);
    EXPECT_EQ(entry.value.add, -3);
    // A higher level merges while the stack has room (the entry then takes
    // its id); afterwards an equal or lower level is refused and a higher
    // one replaces the entry.
    piece.states[0].at("毒")->stackCount = 1;
    // The count was set back to 1 without touching the value, so the merge adds to the old sum: −3
    // − 10 = −13.
    m_battle.AddState(0, "P剣士", "毒2", "", "", "");
    EXPECT_EQ(static_cast<const CBattleStateValueEntry&>(*piece.states[0].at("毒")).value.add, -13);
    EXPECT_EQ(piece.states[0].at("毒")->stateId, "毒2");
    // The stack is full again. Level 1 is below the entry's level 2 and 毒2 only equals it, so both
    // additions leave −13.
    m_battle.AddState(0, "P剣士", "毒1", "", "", "");
    m_battle.AddState(0, "P剣士", "毒2", "", "", "");
    EXPECT_EQ(static_cast<const CBattleStateValueEntry&>(*piece.states[0].at("毒")).value.add, -13);
    CBattleStateDefinition& top = AddState(m_database, "毒3", StatusEffect("攻", -20), "毒");
    top.stack = 3;
    top.level = 3;
    m_battle.AddState(0, "P剣士", "毒3", "", "", "");
    // The entry is looked up again, because a replacement may put another object under the key. It
    // starts afresh: −20 alone, with nothing of the −13.
    const auto& replaced = static_cast<const CBattleStateValueEntry&>(*piece.states[0].at("毒"));
    EXPECT_EQ(replaced.value.add, -20);
    EXPECT_EQ(replaced.stackCount, 0);
    EXPECT_EQ(replaced.stateId, "毒3");
    // Blocks 1 to 3 key by kind, item and owner.
    m_battle.AddState(1, "P剣士", "毒1", "a", "b", "");
    // The key turns the arguments round: "b", passed after "a", comes first.
    EXPECT_EQ(piece.states[1].count("毒＠b＠a"), 1u);
}

TEST_F(CBattleTest, TraitsNeedsAndVolatility) {
    AddState(m_database, "前衛特性", TraitEffect("高速移動", false, "前列"), "前衛");
    AddState(m_database, "特性", TraitEffect("高速移動"), "後");
    AddState(m_database, "揮発", TraitEffect("ディレイ０", true), "揮");
    SetupBattle({{"剣士", 1, 1, false}});
    m_battle.AddState(0, "P剣士", "前衛特性", "", "", "");
    // The same trait without a need, in a later block. It would hold in any column, but is not
    // asked while block 0 has an entry for the trait.
    m_battle.AddState(1, "P剣士", "特性", "", "源", "");
    // The first entry decides: its need 前列 fails in column 1.
    EXPECT_FALSE(m_battle.HasTrait("P剣士", "高速移動", true));
    // A trait that does not hold has no source either: the answer is empty, not the 源 of the
    // second entry.
    EXPECT_EQ(m_battle.GetTraitSource("P剣士", "高速移動"), "");
    // Column 2 is the player's front column, so the need of the first entry is met now.
    m_battle.PlacePiece(2, 1, "P剣士");
    EXPECT_TRUE(m_battle.HasTrait("P剣士", "高速移動", true));
    m_battle.AddState(0, "P剣士", "揮発", "", "", "");
    // The last argument chooses between looking and using: true leaves the volatile trait, the
    // first call with false still finds it and removes it, and the second finds nothing.
    EXPECT_TRUE(m_battle.HasTrait("P剣士", "ディレイ０", true));
    EXPECT_TRUE(m_battle.HasTrait("P剣士", "ディレイ０", false));
    EXPECT_FALSE(m_battle.HasTrait("P剣士", "ディレイ０", false));
}

// A state with a rest is dropped when its count runs out; one without a rest, like 永続, stays. The
// three kinds differ, so each state has an entry of its own.
TEST_F(CBattleTest, CountdownAndSkip) {
    CCommand once = StatusEffect("攻", 1);
    once.AddIntParam("rest", 1);
    AddState(m_database, "一回", once, "a");
    CCommand twice = StatusEffect("防", 1);
    twice.AddIntParam("rest", 2);
    AddState(m_database, "二回", twice, "b");
    AddState(m_database, "永続", StatusEffect("速", 1), "c");
    SetupBattle({{"剣士", 2, 1, false}});
    for (const char* id : {"一回", "二回", "永続"}) m_battle.AddState(0, "P剣士", id, "", "", "");
    CBattlePiece& piece = m_battle.GetPiece("P剣士");
    piece.skipNextCountdown = true;
    m_battle.CountDownStates("P剣士", false); // "a" is spared once, "b" counts
    EXPECT_EQ(piece.states[0].size(), 3u);
    // With true this call must not count. 二回 is down to 1 by now, so a real countdown would
    // already remove it here.
    m_battle.CountDownStates("P剣士", true);
    EXPECT_EQ(piece.states[0].size(), 3u);
    // Both counted states stand at 1 and go together: 一回 was spared once, 二回 lost one in the first
    // call.
    m_battle.CountDownStates("P剣士", false);
    EXPECT_EQ(piece.states[0].size(), 1u);
    EXPECT_EQ(piece.states[0].count("c"), 1u);
}

// Each need is put to two pieces with different attributes, columns and shares of power, so that
// most words hold for one and fail for the other.
TEST_F(CBattleTest, EveryNeedCode) {
    SetupBattle({{"剣士", 2, 1, false}, {"弓兵", 1, 1, false}, {"雑兵", 3, 1, true}});
    CBattlePiece& front = m_battle.GetPiece("P剣士"); // 火, front column, 100 of 100
    CBattlePiece& back = m_battle.GetPiece("P弓兵");  // 水, middle column
    struct Case {
        const char* word;
        bool frontMet, backMet;
    };
    // The last two words look along the row: 弓兵 at (1, 1) has 剣士 ahead of it at (2, 1), so 前味方無し
    // fails for it and holds for 剣士. 後味方無し is the reverse.
    const Case cases[] = {
        {"", true, true},          {"前列", true, false},       {"ピンチ", false, true},     {"属性闘", false, false},
        {"属性闘剣以外", true, true}, {"属性槍以外", true, true}, {"攻撃剣", false, false},   {"敵兵１００％", false, false},
        {"兵２０％以下", false, true}, {"兵８０％以上", true, false}, {"兵１００％", true, false}, {"前味方無し", true, false},
        {"後味方無し", false, true},
    };
    // 6 of 60, which meets ピンチ and ２０％以下 and fails ８０％以上. It has to come before the loop.
    m_battle.SetPiecePower("P弓兵", 6); // 10 %
    for (const Case& c : cases) {
        // An empty word is not parsed; it stands for code 0, a need that holds for both pieces.
        const int32_t code = c.word[0] ? CPlayData::ParseEffectNeed(c.word) : 0;
        EXPECT_EQ(m_battle.CheckNeed(code, front), c.frontMet) << c.word;
        EXPECT_EQ(m_battle.CheckNeed(code, back), c.backMet) << c.word;
    }
    // The opponent's ratio is a field of the battle that CheckNeed reads, so it can be set here
    // without changing any piece.
    m_battle.opponentPowerRatio = 1.0f;
    EXPECT_TRUE(m_battle.CheckNeed(30, front));
    // Attribute needs hold for anything outside a battle's play data.
    CBattle outside;
    EXPECT_TRUE(outside.CheckNeed(3, front));
}

// Each kind changes one value of the battle, the side or the piece, starting from a new set-up so
// that no case builds on the one before.
TEST_F(CBattleTest, EveryPreparationKind) {
    struct Case {
        CCommand effect;
        const char* what;
        int32_t want;
    };
    // turnBrave goes from 2 to 5. The 25 of 開始ブレイブ are balls, ten to a brave, hence 2. 開始兵力 raises
    // the maximum for a positive percentage, 100 to 150, but for −20 takes only current power, 100
    // to 80.
    const Case cases[] = {
        {PreparationEffect("ターンブレイブ", 3), "turnBrave", 5},
        {PreparationEffect("戦闘ターン数", 10), "turnLimit", 60},
        {PreparationEffect("開始ブレイブ", 25), "brave", 2},
        {PreparationEffect("最速行動", 0), "wait", 0},
        {PreparationPercent("開始兵力", 50.0F), "powerMax", 150},
        {PreparationPercent("開始兵力", -20.0F), "powerNow", 80},
        {PreparationEffect("揮発へイト", 7), "volatileHate", 7},
    };
    for (const Case& c : cases) {
        AddState(m_database, "準備", c.effect);
        SetupBattle({{"剣士", 2, 1, false}});
        // Drops the messages of the set-up, so the exact comparison for "brave" sees just what the
        // effect sends.
        m_scene.Take();
        CBattlePiece& piece = m_battle.GetPiece("P剣士");
        // The effect is applied directly, without StartBattle, so the first waits and other
        // preparations cannot mix in.
        m_battle.ApplyPreparationEffect(m_database.GetBattleState("準備"), piece);
        const std::string what = c.what;
        // Maps the name in the table to the value to read; a name not listed here would be read as
        // volatileHate.
        const int32_t got = what == "turnBrave" ? m_battle.turnBrave
                            : what == "turnLimit" ? m_battle.turnLimit
                            : what == "brave" ? m_battle.GetSide(true).brave
                            : what == "wait" ? piece.wait
                            : what == "powerMax" ? piece.powerMax
                            : what == "powerNow" ? piece.powerNow
                                                 : piece.volatileHate;
        EXPECT_EQ(got, c.want) << c.what;
        if (what == "brave") {
            EXPECT_EQ(m_scene.Take(), "effector @AddBraveBall(left=true, num=25)");
        }
        if (what == "powerNow") {
            // The reduction must leave the maximum at 100, or the piece could not be healed back
            // to full.
            EXPECT_EQ(piece.powerMax, 100);
        }
    }
    AddState(m_database, "準備", PreparationEffect("謎", 1));
    EXPECT_EQ(BoxCodes([&] { m_battle.ApplyPreparationEffect(m_database.GetBattleState("準備"), m_battle.GetPiece("P剣士")); }),
              "40035-2678");
    // Built by hand, because a text has to stand where PreparationEffect puts a number.
    CCommand text("戦闘準備");
    text.AddStringParam("kind", "最速行動");
    text.AddStringParam("add", "x");
    AddState(m_database, "準備", text);
    EXPECT_EQ(BoxCodes([&] { m_battle.ApplyPreparationEffect(m_database.GetBattleState("準備"), m_battle.GetPiece("P剣士")); }),
              "40035-2632");
}

// Definitions with unknown words enter the database without complaint; the error comes when the
// state is added to a piece. Each kind of mistake has its own code.
TEST_F(CBattleTest, VocabularyFaults) {
    SetupBattle({{"剣士", 2, 1, false}});
    AddState(m_database, "謎1", CCommand("Damage"));
    AddState(m_database, "謎2", StatusEffect("剛", 1));
    CCommand text = StatusEffect("攻", 0);
    text.AddStringParam("add", "x");
    AddState(m_database, "謎3", text);
    AddState(m_database, "謎4", StatusEffect("攻", 1, 100.0F, "前の列"));
    EXPECT_EQ(BoxCodes([&] { m_battle.AddState(0, "P剣士", "謎1", "", "", ""); }), "40035-1009");
    EXPECT_EQ(BoxCodes([&] { m_battle.AddState(0, "P剣士", "謎2", "", "", ""); }), "40035-917");
    EXPECT_EQ(BoxCodes([&] { m_battle.AddState(0, "P剣士", "謎3", "", "", ""); }), "40035-927");
    // The effect itself is fine and its need is not: 前の列 is not one of the need words, and that is
    // reported with another prefix.
    EXPECT_EQ(BoxCodes([&] { m_battle.AddState(0, "P剣士", "謎4", "", "", ""); }), "40041-216");
}

// Follows the state blocks filled by the battle itself: equipment in block 1, abilities of pieces
// in block 2 and the panel underfoot in block 3. Block 0 takes what is added directly.
TEST_F(CBattleTest, EquipmentAbilitiesAndPanels) {
    AddState(m_database, "剛力", StatusEffect("攻", 5), "強化");
    AddState(m_database, "弱体", StatusEffect("全", -3), "弱化");
    AddState(m_database, "身軽", TraitEffect("装備弱体回避"), "軽");
    auto& sword = m_database.items["名刀"];
    sword = std::make_unique<CItemDefinition>();
    CCommand state("戦闘状態");
    state.AddStringParam("id", "剛力");
    CCommand ability("特性付加");
    ability.AddStringParam("id", "鼓舞");
    sword->effects = {state, ability};
    auto& armour = m_database.items["大鎧"];
    armour = std::make_unique<CItemDefinition>();
    CCommand weak("戦闘状態");
    weak.AddStringParam("id", "弱体");
    armour->effects = {weak};
    auto& cheer = m_database.abilities["鼓舞"];
    cheer = std::make_unique<CAbilityDefinition>();
    cheer->id = "鼓舞";
    cheer->target = kTargetFriend;
    // The points are offsets from the owner: from (2, 1) they reach (1, 1) and (2, 2). The owner's
    // own cell is not among them, so the ability does not strengthen its owner.
    cheer->effectRange.points = {{true, -1, 0}, {true, 0, 1}};
    CCommand effect("戦闘状態");
    effect.AddStringParam("id", "剛力");
    cheer->effects = {effect};
    m_play.units["剣士"].equips.assign(2, std::string());
    m_play.units["剣士"].equips = std::vector<std::string>{"名刀", "大鎧"};
    SetupBattle({{"剣士", 2, 1, false}, {"弓兵", 1, 1, false}, {"騎兵", 1, 2, false}});
    CBattlePiece& owner = m_battle.GetPiece("P剣士");
    EXPECT_EQ(owner.abilities.back(), "鼓舞");
    // 剛力 raises attack and 弱体 lowers it through 全. They come from two items and have different
    // kinds, so both entries stand side by side.
    EXPECT_EQ(m_battle.GetModifiers(owner)[kModAtk].add, 2); // +5 − 3
    EXPECT_TRUE(m_battle.IsStateFromItem(*owner.states[1].begin()->second, "戦闘状態"));
    // The ability reaches (1, 1) but not (1, 2).
    EXPECT_EQ(m_battle.CountStatesById("P弓兵", 2, "剛力"), 1);
    EXPECT_EQ(m_battle.CountStatesById("P騎兵", 2, "剛力"), 0);
    m_battle.PlacePiece(2, 2, "P騎兵");
    // Moving 騎兵 into reach is enough; the placement applies the ability states again without a
    // further call.
    EXPECT_EQ(m_battle.CountStatesById("P騎兵", 2, "剛力"), 1);
    // 装備弱体回避 zeroes the lowering.
    m_battle.AddState(0, "P剣士", "身軽", "", "", "");
    // The entry of 弱体 no longer counts, so the 5 of 剛力 remains alone.
    EXPECT_EQ(m_battle.GetModifiers(owner)[kModAtk].add, 5);
    // The forest panel at (1, 2) brings its state, rebuilt on every move.
    m_battle.PlacePiece(1, 2, "P騎兵");
    EXPECT_EQ(m_battle.CountStatesById("P騎兵", 3, "森"), 1);
    // The count stays 0: the panel state is made anew and not stacked on the earlier one.
    EXPECT_EQ(m_battle.GetPiece("P騎兵").states[3].begin()->second->stackCount, 0);
    m_battle.PlacePiece(0, 2, "P騎兵");
    EXPECT_EQ(m_battle.CountStatesById("P騎兵", 3, "森"), 0);
    // cheer refers to the definition in the database, so a change takes effect at the next
    // placement, without another set-up.
    cheer->target = 9;
    EXPECT_EQ(BoxCodes([&] { m_battle.PlacePiece(0, 0, "P騎兵"); }), "40035-1341");
    // The target is valid again, which lets the next placement get as far as the effect, where
    // Guard is not accepted.
    cheer->target = kTargetAll;
    cheer->effects = {CCommand("Guard")};
    EXPECT_EQ(BoxCodes([&] { m_battle.PlacePiece(0, 1, "P騎兵"); }), "40035-1367");
}

// The fold against a naive one written from the rules: per modifier, the
// sum of the truncated adds, of the add rates and the product of the rates
// of the value entries that feed it.
TEST_F(CBattleTest, FoldingMatchesNaiveFold) {
    // These kinds all make value entries. 治 is left out, since it makes none and would have
    // nothing to compare.
    const char* words[] = {"攻", "防", "速", "運", "全", "与ダメージ", "被ダメージ", "ディレイ", "ウエイト", "消費ブレイブ", "兵力増加"};
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        m_database.battleStates.clear();
        std::vector<std::tuple<int, std::string, int32_t, float>> made;
        for (int i = 0; i < 8; ++i) {
            const std::string id = "s" + std::to_string(i);
            const char* word = words[random() % std::size(words)];
            // Adds run from −10 to 10 and rates from 50 to 149 percent, so that rises and falls
            // mix.
            const int32_t add = static_cast<int32_t>(random() % 21) - 10;
            const float rate = static_cast<float>(50 + random() % 100);
            // The id serves as the kind too. No two states then share a key, and none is merged or
            // refused by the stacking rules.
            AddState(m_database, id, StatusEffect(word, add, rate), id);
            made.emplace_back(static_cast<int>(random() % 4), id, add, rate);
        }
        SetupBattle({{"剣士", 2, 1, false}});
        for (const auto& [block, id, add, rate] : made) m_battle.AddState(block, "P剣士", id, "", id, "");
        auto& got = m_battle.GetModifiers(m_battle.GetPiece("P剣士"));
        std::array<double, kModCountAll> adds{}, rates;
        // The rates are multiplied, so they start at 1; the adds are summed from 0.
        rates.fill(1.0);
        auto feed = [&](int index, double add, double rate) {
            adds[static_cast<size_t>(index)] += add;
            rates[static_cast<size_t>(index)] *= rate;
        };
        for (const auto& [block, id, add, rate] : made) {
            const std::string word = m_database.GetBattleState(id).effect.FindParam("kind")->GetValue()->GetString();
            const double r = rate * 0.01;
            if (word == "攻") feed(0, add, r);
            else if (word == "防") feed(1, add, r);
            else if (word == "速") feed(2, add, r);
            else if (word == "運") feed(3, add * 5, r);
            else if (word == "全") {
                feed(0, add, r);
                feed(1, add, r);
                feed(2, add, r);
                feed(3, add * 5, r);
            } else {
                // The remaining kinds feed one modifier each, whose index is the kind code less 3.
                feed(StateKindCode(word) - 3, add, r);
            }
        }
        for (int i = 0; i < kModCountAll; ++i) {
            EXPECT_DOUBLE_EQ(got[static_cast<size_t>(i)].add, adds[static_cast<size_t>(i)]) << round << " " << i;
            // The sums of whole numbers compare exactly. The rates are products of fractions that
            // may be multiplied in another order, hence the small tolerance.
            EXPECT_NEAR(got[static_cast<size_t>(i)].rate, rates[static_cast<size_t>(i)], 1e-9) << round << " " << i;
        }
    }
}

namespace {
// Every piece's ability states as key → state id and owner.
std::map<std::string, std::map<std::string, std::string>> AbilityStates(const CBattle& battle) {
    std::map<std::string, std::map<std::string, std::string>> all;
    for (const CBattlePiece* piece : battle.GetPieceList()) {
        // The outer entry is made even for a piece without ability states, so a comparison also
        // notices a piece that is missing.
        auto& mine = all[piece->id];
        for (const auto& [key, entry] : piece->states[2]) mine[key] = entry->stateId + " from " + entry->source1;
    }
    return all;
}
} // namespace

// Creations, placements, clearings, swaps, advances and deletions in random
// order on a field whose pieces carry abilities that reach friends, foes and
// fixed cells: after each, every piece's ability states are those a visit of
// every piece in the list gives, although only the pieces that can change
// are visited.
TEST_F(CBattleTest, AbilityStatesMatchAVisitOfEveryPiece) {
    // Puts an ability with one state effect into the database. It names the state by id, so the
    // state has to be defined by the time a set-up or placement applies the ability.
    auto ability = [&](const char* id, int32_t target, std::vector<CRangeDiagram::CPoint> points, const char* state) {
        auto& made = m_database.abilities[id];
        made = std::make_unique<CAbilityDefinition>();
        made->id = id;
        made->target = target;
        made->effectRange.points = std::move(points);
        CCommand effect("戦闘状態");
        effect.AddStringParam("id", state);
        made->effects = {effect};
    };
    AddState(m_database, "剛力", StatusEffect("攻", 5), "剛力");
    AddState(m_database, "鈍重", StatusEffect("速", -3), "鈍重");
    ability("鼓舞", kTargetFriend, {{true, -1, 0}, {true, 0, 1}, {true, 0, -1}}, "剛力");
    ability("威圧", kTargetEnemy, {{true, 1, 0}, {true, 2, 1}, {true, 3, 0}}, "鈍重");
    // The leading false makes the points fixed cells: (1, 1) and (4, 0) are reached wherever the
    // owner stands.
    ability("陣形", kTargetAll, {{false, 1, 1}, {false, 4, 0}}, "剛力");
    const char* abilities[] = {"鼓舞", "威圧", "陣形"};
    const char* units[] = {"雑兵", "盗賊", "鎧武者", "旅人"};
    std::mt19937 random(92);
    for (int round = 0; round < 12; ++round) {
        SetupBattle({{"剣士", 2, 1, false}, {"弓兵", 1, 1, false}, {"雑兵", 3, 1, true}});
        // Counts on through the round, even past deletions, so no id comes back. "T0" cannot clash
        // with the set-up's "T000_雑兵".
        int made = 0;
        for (int step = 0; step < 80; ++step) {
            // A copy of the list, since the steps below add, move and remove pieces.
            std::vector<CBattlePiece*> pieces(m_battle.GetPieceList().begin(), m_battle.GetPieceList().end());
            CBattlePiece& some = *pieces[random() % pieces.size()];
            const int32_t column = static_cast<int32_t>(random() % 6);
            const int32_t row = static_cast<int32_t>(random() % 3);
            switch (random() % 7) {
            case 0:
            case 1: {
                // A random cell may be taken or walled, which CreatePiece answers with an error,
                // so the piece then starts off the field at (−1, −1).
                const bool onField = random() % 2 && m_battle.IsCellFree(column, row);
                const std::string id = "T" + std::to_string(made++);
                // Columns 0 to 2 belong to the player, so a new piece joins the side of the half
                // it was drawn for, even when it ends up off the field.
                CBattlePiece* piece = m_battle.CreatePiece(id, units[random() % std::size(units)], column < 3,
                                                           onField ? column : -1, onField ? row : -1, true);
                if (piece && random() % 2) {
                    piece->abilities.push_back(abilities[random() % std::size(abilities)]);
                    // The ability is added after the creation has applied its states, so the
                    // battle has to be told to apply them again.
                    m_battle.ApplyAllAbilityStates();
                }
                break;
            }
            case 2:
                // Walled cells are left out; taken ones are not, so placements onto another piece
                // are tried as well.
                if (m_battle.GetFieldCell(column, row).wall.empty()) (void)m_battle.PlacePiece(column, row, some.id);
                break;
            case 3: (void)m_battle.ClearCell(column, row); break;
            case 4: m_battle.SwapCells(column, row, static_cast<int32_t>(random() % 6), static_cast<int32_t>(random() % 3)); break;
            case 5:
                if (m_battle.CanShiftField(column < 3)) m_battle.ShiftField(column < 3);
                break;
            default:
                // Taken off first: the deletion alone applies nothing.
                if (pieces.size() > 3) {
                    if (some.IsOnField()) (void)m_battle.ClearCell(some.column, some.row);
                    m_battle.DeletePiece(some.id);
                }
                break;
            }
            ASSERT_EQ(m_battle.CheckInvariants(), "") << round << "/" << step;
            // What the battle left after the step is noted first. Then every piece is applied
            // again, and any difference shows a piece that the battle should have visited and did
            // not.
            const auto visited = AbilityStates(m_battle);
            for (CBattlePiece* piece : std::vector<CBattlePiece*>(m_battle.GetPieceList())) {
                m_battle.ApplyAbilityStates(piece->id);
            }
            ASSERT_EQ(visited, AbilityStates(m_battle)) << round << "/" << step;
        }
    }
}

// Adding pieces off the field one by one visits the pieces on the field, not
// every piece made so far: the thousandth creation costs what the tenth does.
TEST_F(CBattleTest, CreatingAPieceCostsWhatTheFieldHolds) {
    SetupBattle({{"剣士", 2, 1, false}, {"弓兵", 1, 1, false}, {"雑兵", 3, 1, true}});
    std::vector<uint64_t> costs;
    for (int n = 0; n < 2000; ++n) {
        // The counter is a running total, so the cost of one creation is the difference around it.
        const uint64_t before = m_battle.GetAbilityStateVisits();
        ASSERT_NE(m_battle.CreatePiece("T" + std::to_string(n), "盗賊", false, -1, -1, true), nullptr);
        costs.push_back(m_battle.GetAbilityStateVisits() - before);
    }
    // Three pieces stand on the field, so the tenth creation may visit no more than those. The
    // last one must cost exactly the same, although some 2,000 pieces exist by then.
    EXPECT_LE(costs[9], 3u);
    EXPECT_EQ(costs[1999], costs[9]);
    // A piece placed on the field among them costs as few visits too.
    const uint64_t before = m_battle.GetAbilityStateVisits();
    (void)m_battle.PlacePiece(4, 1, "T1999");
    // The three pieces already on the field and the one just placed make four.
    EXPECT_LE(m_battle.GetAbilityStateVisits() - before, 4u);
}
