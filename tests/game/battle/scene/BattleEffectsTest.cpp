#include "BattleSceneFixture.h"

#include "core/KeyState.h"
#include "support/LineEnds.h"

#include <map>
#include <random>

namespace {

// What reached the "Effector" decor since the last call, without the
// scene's name, the path and the command's "@".
Lines EffectorLines(const Lines& trace) {
    Lines reports;
    const std::string prefix = "Battle send Effector @";
    for (const std::string& line : trace) {
        if (line.rfind(prefix, 0) == 0) reports.push_back(line.substr(prefix.size()));
    }
    return reports;
}

class BattleEffectsTest : public BattleSceneTest {
protected:
    // 剣士 (player) acts on 雑兵 at (3, 1); 盗賊 stands behind it.
    CBattleScene& Fight() {
        CBattleScene& scene = StartBattle({{"剣士", 1, 1, false}, {"雑兵", 3, 1, false}, {"盗賊", 4, 1, false}});
        CBattleTestAccess::SetActing(Battle(), "P剣士");
        scene.SetCurrentTech("斬撃");
        scene.SetEffectTarget("P雑兵");
        (void)TakeTrace();
        return scene;
    }
    void Send(const CCommand& effect, const char* request = "BattleEffect") {
        CCommand order(request);
        order.AddCommandParam("effect", effect);
        EXPECT_TRUE(m_scene->HandleRequest(order));
    }
    static CCommand Attack(int32_t damage, std::initializer_list<const char*> flags = {}, const char* knockback = nullptr,
                           float braveRate = 1.0F) {
        CCommand option("Option");
        option.AddIntParam("damage", damage);
        for (const char* flag : flags) option.AddBoolParam(flag, true);
        if (knockback) option.AddStringParam("knockback", knockback);
        if (braveRate != 1.0F) option.AddFloatParam("brave_rate", braveRate);
        CCommand attack("Attack");
        attack.AddStringParam("attribute", "火");
        attack.AddCommandParam("option", option);
        return attack;
    }
};

// One attack per row: the formula's damage through knockback, traits,
// modifier blocks and reductions; the target's power and wait, the brave
// balls, and the reports in their order.
TEST_F(BattleEffectsTest, AttacksResolveThroughFormulaTraitsAndModifiers) {
    struct Case {
        const char* what;
        std::function<void(BattleEffectsTest&)> prepare;
        CCommand attack;
        int32_t damage;
        int32_t waitAdded;
        Lines reports; // besides the final damage report
    };
    auto traits = [](std::vector<std::pair<const char*, const char*>> given) {
        return [given](BattleEffectsTest& test) {
            for (const auto& [piece, trait] : given) test.GiveTrait(piece, trait);
        };
    };
    auto status = [](const char* piece, const char* kind, int32_t add, float rate) {
        return [=](BattleEffectsTest& test) { test.GiveStatus(piece, kind, add, rate); };
    };
    const Case cases[] = {
        {"plain", {}, Attack(800), 800, 0, {}},
        {"800 against -1000 is nothing, and no delay", traits({{"P雑兵", "被ダメージ－１０００"}}), Attack(800), 0, 0, {}},
        {"1500 against -1000 alone ends at 500", traits({{"P雑兵", "被ダメージ－１０００"}}), Attack(1500), 500, 0, {}},
        {"with half as well: 750, then 0", traits({{"P雑兵", "被ダメージ－１０００"}, {"P雑兵", "被ダメージ半"}}),
         Attack(1500), 0, 0, {}},
        {"-2000 takes what -1000 left", traits({{"P雑兵", "被ダメージ－２０００"}}), Attack(5000), 3000, 0, {}},
        {"zero damage", traits({{"P雑兵", "被ダメージ０"}}), Attack(900), 0, 0, {}},
        {"berserk on both sides", traits({{"P剣士", "バーサーク"}, {"P雑兵", "バーサーク"}}), Attack(100), 400, 0, {}},
        {"plus 1000, then double", traits({{"P剣士", "与ダメージ＋１０００"}, {"P剣士", "与ダメージ２倍"}}), Attack(100),
         2200, 0, {}},
        {"critical zero", traits({{"P雑兵", "会心ダメ０"}}), Attack(700, {"critical"}), 0, 0, {}},
        {"a sure critical reaches the formula as force_critical",
         traits({{"P剣士", "会心確定"}, {"P雑兵", "会心ダメ０"}}), Attack(700), 0, 0, {}},
        {"taken block at half", status("P雑兵", "被ダメージ", 0, 50.0F), Attack(801), 400, 0, {}},
        {"dealt block plus 10 and critical dealt block doubled", [](BattleEffectsTest& test) {
             test.GiveStatus("P剣士", "与ダメージ", 10, 100.0F);
             test.GiveStatus("P剣士", "与会心ダメージ", 0, 200.0F);
         },
         Attack(100, {"critical"}), 220, 0, {}},
        {"delay dealt", status("P剣士", "与ディレイ", 7, 100.0F), Attack(300), 300, 7,
         {"OnBattleEffect_Delay(piece=\"P雑兵\", add=7)"}},
        {"knockback into a free cell", {}, Attack(1000, {}, "上"), 1000, 0,
         {"OnBattleEffect_StateSet(piece=\"\", id=\"強制移動\", visualonly=true)",
          "OnBattleEffect_KnockBack(piece=\"P雑兵\", x=3, y=0, ox=3, oy=1, direc=1, put=true)"}},
        {"knockback into 盗賊 collides: × 1.1", {}, Attack(1000, {}, "右"), 1100, 0,
         {"OnBattleEffect_StateSet(piece=\"\", id=\"強制移動\", visualonly=true)",
          "OnBattleEffect_KnockBack(piece=\"P雑兵\", x=4, y=1, ox=3, oy=1, direc=2, put=false)",
          "OnBattleEffect_StateSet(piece=\"\", id=\"衝突ダメージ\", visualonly=true)"}},
        {"a critical with 会心与毒 poisons first", [](BattleEffectsTest& test) {
             test.DefineState("毒", StatusEffect("防", -1));
             test.GiveTrait("P剣士", "会心与毒");
         },
         Attack(200, {"critical"}), 200, 0, {"OnBattleEffect_StateSet(piece=\"P雑兵\", id=\"毒\")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fight();
        if (c.prepare) c.prepare(*this);
        CBattlePiece& target = Battle().GetPiece("P雑兵");
        const int32_t wait = target.wait;
        const int32_t power = target.powerNow;
        Send(c.attack);
        Lines reports = EffectorLines(TakeTrace());
        ASSERT_FALSE(reports.empty());
        const std::string last = reports.back();
        reports.pop_back();
        EXPECT_EQ(reports, c.reports);
        EXPECT_NE(last.find("OnBattleEffect_Damage(piece=\"P雑兵\", damage=" + std::to_string(c.damage) + ","),
                  std::string::npos)
            << last;
        EXPECT_EQ(target.powerNow, std::max(0, power - c.damage));
        EXPECT_EQ(target.wait - wait, c.waitAdded);
        manager.Stop();
    }
}

// 壊滅回避 brings a piece that falls to nothing back at 1 on its cell, each
// time while the trait lasts; a volatile one saves it once and is used up,
// so the next fall takes the piece off the field.
TEST_F(BattleEffectsTest, RuinAvoidanceKeepsAFallenPieceAtOne) {
    for (const bool isVolatile : {false, true}) {
        SCOPED_TRACE(isVolatile ? "volatile" : "lasting");
        CBattleScene& scene = Fight();
        DefineState("不屈", TraitEffect("壊滅回避", isVolatile));
        Battle().AddState(0, "P雑兵", "不屈", "", "", "");
        CBattlePiece& piece = Battle().GetPiece("P雑兵");
        for (int fall = 1; fall <= 3; ++fall) {
            Battle().SetPiecePower("P雑兵", 0);
            const bool saved = !isVolatile || fall == 1;
            EXPECT_EQ(scene.CheckPieceDown(piece), !saved) << "fall " << fall;
            EXPECT_EQ(Battle().IsPieceOnField("P雑兵"), saved) << "fall " << fall;
            if (!saved) break;
            EXPECT_EQ(piece.powerNow, 1) << "fall " << fall;
        }
        manager.Stop();
    }
}

// What the formula saw and what the scene did with the rest of its answer:
// the attacker's luck + 20 against a whole target with 敵１００％時運＋４, the
// brave of damage / 100 as balls of the acting side, or of the other side
// when negative; the hates; a critical hit cancels a preparation and
// gives its brave back; the campaign keeps the largest damage.
TEST_F(BattleEffectsTest, AttackOutcomeReachesBraveHatePreparationAndCampaign) {
    CBattleScene& scene = Fight();
    GiveTrait("P剣士", "敵１００％時運＋４");
    CBattlePiece& attacker = Battle().GetPiece("P剣士");
    CBattlePiece& target = Battle().GetPiece("P雑兵");
    target.preparing = true;
    target.preparedBrave = 2;
    target.volatileHate = 3;
    const int32_t luck = attacker.critical;
    Send(Attack(600, {"critical"}));
    EXPECT_EQ(attacker.accumulatedHate, luck + 20);
    EXPECT_EQ(attacker.volatileHate, attacker.attack);
    EXPECT_EQ(target.volatileHate, 0); // 3 − its power 40 seen by the formula, held at 0
    EXPECT_FALSE(target.preparing);
    EXPECT_EQ(Battle().GetSide(true).braveBall, 6);
    EXPECT_EQ(Battle().GetSide(false).brave, 2);
    EXPECT_EQ(data.user.current.play.maxDamage, 600);
    Lines reports = EffectorLines(TakeTrace());
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0], "AddBrave(player=false, point=2)");
    EXPECT_EQ(reports[1], "OnBattleEffect_PreparingCancel(piece=\"P雑兵\")");
    EXPECT_EQ(reports[2], "OnBattleEffect_Damage(piece=\"P雑兵\", damage=600, critical=true, purge_critical=false, "
                          "attribute_rate=1.0, brave_left=true, brave_ball=6, option=@Option(damage=600, critical=true))");
    // A negative brave goes to the other side, which the report names.
    scene.SetEffectTarget("P盗賊");
    Send(Attack(300, {}, nullptr, -1.0F));
    EXPECT_EQ(Battle().GetSide(false).braveBall, 3);
    reports = EffectorLines(TakeTrace());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("brave_left=false, brave_ball=3"), std::string::npos) << reports[0];
    EXPECT_EQ(data.user.current.play.maxDamage, 600);
}

// The result's sums and the MVP count the life a blow took: a blow past
// the target's last troops adds only what was left, to the striker's dealt
// and the target's taken alike, and a blow on a piece already at nothing
// adds none. Random blows among two of the player's units and two foes,
// against sums kept beside them.
TEST_F(BattleEffectsTest, ResultSumsCountOnlyTheLifeABlowTook) {
    const char* const pieces[] = {"P剣士", "P弓兵", "P雑兵", "P盗賊"};
    const auto start = [&] {
        CBattleScene& scene = StartBattle({{"剣士", 1, 1, false}, {"弓兵", 0, 0, false}, {"雑兵", 3, 1, false},
                                           {"盗賊", 4, 1, false}});
        scene.AddUnitStats("剣士");
        scene.AddUnitStats("弓兵");
        (void)TakeTrace();
        return &scene;
    };
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        CBattleScene& scene = *start();
        std::mt19937 random(seed);
        const auto pick = [&](uint32_t n) { return static_cast<int32_t>(random() % n); };
        std::map<std::string, int64_t> dealt, taken;
        int overkills = 0;
        for (int step = 0; step < 80; ++step) {
            const int32_t actor = pick(4);
            const int32_t target = (actor + 1 + pick(3)) % 4;
            CBattlePiece& striker = Battle().GetPiece(pieces[actor]);
            CBattlePiece& struck = Battle().GetPiece(pieces[target]);
            if (pick(5) == 0) struck.powerNow = pick(4) == 0 ? 0 : 1 + pick(static_cast<uint32_t>(struck.powerMax));
            const int32_t before = struck.powerNow;
            const int32_t damage = pick(3) == 0 ? pick(5) : pick(static_cast<uint32_t>(struck.powerMax) * 3 + 1);
            CBattleTestAccess::SetActing(Battle(), pieces[actor]);
            scene.SetEffectTarget(pieces[target]);
            Send(Attack(damage));
            overkills += damage > before ? 1 : 0;
            const int32_t life = std::min(damage, before);
            if (striker.side) dealt[striker.unitId] += life;
            if (struck.side) taken[struck.unitId] += life;
            ASSERT_EQ(struck.powerNow, before - life);
        }
        EXPECT_GT(overkills, 5);
        ASSERT_EQ(dealt.size(), 2u);
        for (const char* unit : {"剣士", "弓兵"}) {
            EXPECT_EQ(scene.GetMedalProgress().stats.at(unit).dealt, dealt[unit]) << unit;
            EXPECT_EQ(scene.GetMedalProgress().stats.at(unit).taken, taken[unit]) << unit;
        }
        EXPECT_EQ(scene.GetTotalAttack(), dealt["剣士"] + dealt["弓兵"]);
        EXPECT_EQ(scene.GetTotalDamage(), taken["剣士"] + taken["弓兵"]);
        manager.Stop();
    }
    // The MVP: 剣士's great blow on 雑兵's last 40 counts 40, less than
    // 弓兵's 200 on 盗賊, who had 500.
    CBattleScene& scene = *start();
    Battle().GetPiece("P雑兵").powerNow = 40;
    Battle().GetPiece("P盗賊").powerMax = 500;
    Battle().GetPiece("P盗賊").powerNow = 500;
    CBattleTestAccess::SetActing(Battle(), "P剣士");
    scene.SetEffectTarget("P雑兵");
    Send(Attack(3000));
    CBattleTestAccess::SetActing(Battle(), "P弓兵");
    scene.SetEffectTarget("P盗賊");
    Send(Attack(200));
    EXPECT_EQ(scene.GetMedalProgress().stats.at("剣士").dealt, 40);
    EXPECT_EQ(scene.GetMedalProgress().stats.at("弓兵").dealt, 200);
    EXPECT_EQ(scene.GetMvp(), "弓兵");
    manager.Stop();
}

// The other kinds, each with its report (or none), and their faults.
TEST_F(BattleEffectsTest, OtherEffectKinds) {
    CBattleScene& scene = Fight();
    CBattle& battle = Battle();
    CBattlePiece& target = battle.GetPiece("P雑兵");
    auto effect = [](const char* name, std::vector<std::pair<const char*, CVariant>> params) {
        CCommand command(name);
        for (auto& [key, value] : params) command.AddParam(key, value);
        return command;
    };
    auto integer = [](int32_t n) { CVariant v; v.SetInt(n); return v; };
    auto percent = [](double p) { CVariant v; v.SetPercent(p); return v; };
    auto flag = [](bool b) { CVariant v; v.SetBool(b); return v; };
    auto text = [](const char* s) { CVariant v; v.SetString(s); return v; };

    // Delay: add 0 at rate 100 is nothing; rate 0 and add −5 gives −1.
    target.wait = 30;
    Send(effect("Delay", {}));
    EXPECT_TRUE(EffectorLines(TakeTrace()).empty());
    Send(effect("Delay", {{"rate", percent(0)}, {"add", integer(-5)}}));
    EXPECT_EQ(target.wait, -1);
    Send(effect("Delay", {{"rate", percent(50)}, {"add", integer(4)}}));
    EXPECT_EQ(target.wait, 3); // trunc(−0.5 + 4)
    // Healing by amount, by percent, and by the formula (0): 剣士's attack
    // 10 × 10 × rate 0.5. Healing is visible unless told otherwise.
    target.powerNow = 1;
    Send(effect("Healing", {{"add", integer(5)}}));
    EXPECT_EQ(target.powerNow, 6);
    Send(effect("Healing", {{"add", percent(25)}, {"visible", flag(false)}}));
    EXPECT_EQ(target.powerNow, 16);
    Send(effect("Healing", {{"add", integer(0)}, {"rate", CVariant([] { CVariant v; v.SetFloat(0.5); return v; }())}}));
    EXPECT_EQ(target.powerNow, 40); // 16 + 50, held at the maximum
    EXPECT_EQ(BoxCodes([&] { Send(effect("Healing", {{"add", text("x")}})); }), "40221-567");
    EXPECT_EQ(BoxCodes([&] { Send(effect("Healing", {}), "HealingSelf"); }), "40221-692");
    // Kill, then Revive onto a taken cell, onto a free one; a living piece.
    Send(effect("Kill", {}));
    EXPECT_EQ(target.powerNow, 0);
    EXPECT_EQ(BoxCodes([&] { Send(effect("Revive", {{"x", integer(4)}, {"y", integer(1)}, {"power", integer(5)}})); }),
              "40221-825");
    EXPECT_EQ(BoxCodes([&] { Send(effect("Revive", {{"x", integer(3)}, {"y", integer(2)}, {"power", text("5")}})); }),
              "40221-834");
    battle.ClearCell(3, 1);
    Send(effect("Revive", {{"x", integer(3)}, {"y", integer(2)}, {"power", percent(10)}}));
    EXPECT_EQ(target.powerNow, 4);
    EXPECT_EQ(target.row, 2);
    EXPECT_EQ(BoxCodes([&] { Send(effect("Revive", {{"x", integer(3)}, {"y", integer(0)}, {"power", integer(1)}})); }),
              "40221-822");
    EXPECT_EQ(EffectorLines(TakeTrace()),
              (Lines{"OnBattleEffect_Delay(piece=\"P雑兵\", add=-5)", "OnBattleEffect_Delay(piece=\"P雑兵\", add=4)",
                     "OnBattleEffect_Healing(piece=\"P雑兵\", add=5)", "OnBattleEffect_Healing(piece=\"P雑兵\", add=50)",
                     "OnBattleEffect_Kill(piece=\"P雑兵\")", "OnBattleEffect_Revive(piece=\"P雑兵\", power=4)"}));
    // Brave balls; BraveAdd reads its parameters and changes nothing.
    Send(effect("BraveBallBorn", {{"left", flag(false)}, {"num", integer(4)}}));
    EXPECT_EQ(battle.GetSide(false).braveBall, 4);
    Send(effect("BraveAdd", {{"point", integer(3)}}));
    EXPECT_EQ(EffectorLines(TakeTrace()), (Lines{"OnBattleEffect_BraveBallBorn(left=false, num=4)"}));
    EXPECT_NE(BoxCodes([&] { Send(effect("BraveSub", {{"point", text("3")}})); }), "ok");
    // Damage is accepted and ignored; an unknown kind is the fault.
    Send(effect("Damage", {}));
    EXPECT_EQ(BoxCodes([&] { Send(effect("Explode", {})); }), "40221-45");
    // Direct action on the actor adds its one-turn state.
    AddState(data.definitions, "１回ディレイ０", TraitEffect("１回ディレイ０"));
    scene.SetEffectTarget("P剣士");
    battle.GetPiece("P剣士").wait = 9;
    Send(effect("DirectAction", {}));
    EXPECT_EQ(battle.GetPiece("P剣士").wait, 0);
    EXPECT_EQ(battle.CountStatesById("P剣士", 0, "１回ディレイ０"), 1);
}

// The order shuffle puts the named side first: its waits 0..49, the
// others' 50..99, drawn from the battle's own generator.
TEST_F(BattleEffectsTest, OrderSwapPutsOneSideFirst) {
    for (bool left : {true, false}) {
        Fight();
        CCommand swap("順番入れ替え");
        swap.AddBoolParam("left", left);
        Send(swap);
        std::vector<int32_t> waits;
        for (const auto& [id, piece] : Battle().GetPieces()) {
            const bool first = piece->side == left;
            EXPECT_GE(piece->wait, first ? 0 : 50) << id;
            EXPECT_LT(piece->wait, first ? 50 : 100) << id;
            waits.push_back(piece->wait);
        }
        // One seed, one shuffle.
        manager.Stop();
        Fight();
        Send(swap);
        size_t i = 0;
        for (const auto& [id, piece] : Battle().GetPieces()) EXPECT_EQ(piece->wait, waits[i++]) << id;
        manager.Stop();
    }
}

// Resistances: the last applicable avoidance that holds names the report;
// the state is not set. Without one the state is set with the acting piece
// and the name (or the tech) as its sources.
TEST_F(BattleEffectsTest, StateSetResistances) {
    struct Case {
        const char* state;
        std::vector<const char*> traits;
        const char* avoided; // null: set
    };
    const Case cases[] = {
        {"毒", {"毒回避", "状態異常回避"}, "状態異常回避"},
        {"毒", {"毒回避", "状態異常回避", "状態異常弱体回避"}, "状態異常弱体回避"},
        {"麻痺", {"麻痺回避"}, "麻痺回避"},
        {"麻痺", {"毒回避"}, nullptr},
        {"呪怨", {"呪縛回避"}, "呪縛回避"},
        {"封印", {"呪い回避"}, nullptr},
        {"猛毒", {"麻痺毒回避"}, "麻痺毒回避"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " " + (c.avoided ? c.avoided : "set"));
        Fight();
        if (!data.definitions.battleStates.count(c.state)) AddState(data.definitions, c.state, StatusEffect("防", -1));
        for (const char* trait : c.traits) GiveTrait("P雑兵", trait);
        CCommand set("StateSet");
        set.AddStringParam("id", c.state);
        Send(set);
        const Lines reports = EffectorLines(TakeTrace());
        ASSERT_EQ(reports.size(), 1u);
        if (c.avoided) {
            EXPECT_EQ(reports[0], "OnBattleEffect_StateSet(piece=\"P雑兵\", id=\"" + std::string(c.avoided) +
                                      "\", visualonly=true)");
            EXPECT_EQ(Battle().CountStatesById("P雑兵", 0, c.state), 0);
        } else {
            EXPECT_EQ(reports[0], "OnBattleEffect_StateSet(piece=\"P雑兵\", id=\"" + std::string(c.state) + "\")");
            const CBattleStateEntry* set = nullptr;
            for (const auto& [key, entry] : Battle().GetPiece("P雑兵").states[0]) {
                if (entry->stateId == c.state) set = entry.get();
            }
            ASSERT_NE(set, nullptr);
            EXPECT_EQ(set->source1, "P剣士");
            EXPECT_EQ(set->source3, "斬撃");
        }
        manager.Stop();
    }
}

// A formula that shows every member of both piece values it is given, then
// writes over its copies; the rest as the fixture's formulas answer.
const char* const kEchoScript =
    "string $g_seen = \"\";\n"
    "struct SSystem_Piece { string $id; string $attribute; int $power_now; int $power_max; float $attack;\n"
    "  float $defense; float $speed; float $critical; float $volatile_hate; float $accumlate_hate; }\n"
    "struct SSystem_AttackResult { int $damage; bool $critical; float $attribute_rate = 1.0; string $knockback;\n"
    "  float $brave_rate = 1.0; int $offence_volatile_hate; int $offence_accumlate_hate;\n"
    "  int $defense_volatile_hate; }\n"
    "function string Shown(SSystem_Piece $p) {\n"
    "  return $p.id + \"/\" + $p.attribute + \"/\" + String($p.power_now) + \"/\" + String($p.power_max) + \"/\" +\n"
    "    String($p.attack) + \"/\" + String($p.defense) + \"/\" + String($p.speed) + \"/\" + String($p.critical) +\n"
    "    \"/\" + String($p.volatile_hate) + \"/\" + String($p.accumlate_hate);\n"
    "}\n"
    "function SSystem_AttackResult SystemCallBack_GetAttackResult(string $tech, SSystem_Piece $a, SSystem_Piece $d,\n"
    "    string $attribute, command $option) {\n"
    "  $g_seen = $tech + \" \" + $attribute + \" \" + Shown($a) + \" \" + Shown($d);\n"
    "  SSystem_AttackResult $r;\n"
    "  $r.damage = Int($option.Param(\"damage\"));\n"
    "  $r.critical = $option.IsExistParam(\"critical\") || $option.IsExistParam(\"force_critical\");\n"
    "  $r.offence_volatile_hate = Int($a.attack * 3.0 + $a.speed); $r.offence_accumlate_hate = Int($a.critical);\n"
    "  $r.defense_volatile_hate = $d.power_now / 7 + Int($d.defense);\n"
    "  $a.attack = 0.0; $a.id = \"\"; $d.power_now = 1; $d.attribute = \"x\";\n"
    "  return $r;\n"
    "}\n"
    "function int SystemCallBack_GetBrave(int $damage) { return $damage / 100; }\n"
    "function string Seen() { string $s = $g_seen; $g_seen = \"\"; return $s; }\n"
    "method Main() { }\n";

// Random pieces, states and attacks, each sequence played twice from the
// same seed: with the battle's read caches (piece values kept while the
// piece is unchanged, no state walk for a piece without states) and
// without. The formula sees every member, the traces, powers, hates, waits
// and brave are the same both ways.
TEST_F(BattleEffectsTest, RandomAttacksReadTheSameWithAndWithoutReadCaches) {
    WriteNative("ZELSysGame\\Script\\Battle.txt", WithCrLf(kEchoScript));
    std::string error;
    ASSERT_TRUE(PackFolder(Native("ZELSysGame/Script").string(), error)) << error;
    const char* const pieces[] = {"P剣士", "P雑兵", "P盗賊"};
    const char* const kinds[] = {"攻", "防", "速", "運", "全", "与ダメージ", "被ダメージ", "与会心ダメージ", "ブレイブ発生"};
    const char* const traits[] = {"バーサーク", "被ダメージ半", "会心確定", "被ダメージ－１０００", "与ダメージ２倍",
                                  "敵１００％時運＋４", "準備解除"};
    const char* const volatiles[] = {"揮発半", "揮発回避", "全前列", "敵満攻"};
    const char* const attributes[] = {"火", "水", "闘", "剣"};
    const auto play = [&](uint32_t seed, bool caches) {
        SetBattleReadCaches(caches);
        Fight();
        DefineState("揮発半", TraitEffect("被ダメージ半", true));
        DefineState("揮発回避", TraitEffect("装備弱体回避", true));
        DefineState("全前列", StatusEffect("全", -4, 150.0F, "前列"));
        DefineState("敵満攻", StatusEffect("攻", 6, 100.0F, "敵兵１００％"));
        std::mt19937 random(seed);
        const auto pick = [&](uint32_t n) { return static_cast<int32_t>(random() % n); };
        Lines seen;
        CCommand last = Attack(100);
        for (int step = 0; step < 40; ++step) {
            const std::string id = pieces[pick(3)];
            CBattlePiece& piece = Battle().GetPiece(id);
            switch (pick(9)) {
            case 0:
                piece.attack = pick(60) - 5;
                piece.defense = pick(60) - 5;
                piece.speed = pick(40);
                piece.critical = pick(200);
                break;
            case 1:
                piece.powerMax = 1 + pick(900);
                piece.powerNow = pick(static_cast<uint32_t>(piece.powerMax) + 1);
                break;
            case 2:
                piece.volatileHate = pick(500);
                piece.accumulatedHate = pick(500);
                break;
            case 3: GiveStatus(id, kinds[pick(std::size(kinds))], pick(41) - 20, 50.0F + pick(150)); break;
            case 4: GiveTrait(id, traits[pick(std::size(traits))]); break;
            case 5: Battle().AddState(pick(2), id, volatiles[pick(std::size(volatiles))], "", "", ""); break;
            case 6: Battle().RemoveStatesByClass(id, pick(2), "", -1); break;
            case 7: piece.attribute = attributes[pick(std::size(attributes))]; break;
            default: break; // the same pieces again
            }
            if (pick(4) == 0) {
                const int32_t acting = pick(3);
                CBattleTestAccess::SetActing(Battle(), pieces[acting]);
                m_scene->SetEffectTarget(pieces[(acting + 1 + pick(2)) % 3]);
            }
            for (const char* other : pieces) {
                CBattlePiece& p = Battle().GetPiece(other);
                if (p.powerNow <= 0) p.powerNow = std::max(1, p.powerMax);
            }
            // The same effect again (its option shares one command), a new
            // one, or one of another shape, some of them faults.
            const int32_t damage = pick(3000);
            if (pick(2) == 0) last = pick(3) == 0 ? Attack(damage, {"critical"}) : Attack(damage);
            CCommand sent = last;
            if (pick(6) == 0) {
                const CCommand option = *last.FindParam("option")->GetValue()->ReadCommand();
                sent = CCommand("Attack");
                switch (pick(6)) {
                case 0: sent.AddIntParam("attribute", 3); sent.AddCommandParam("option", option); break;
                case 1: sent.AddStringParam("option", "x"); break;
                case 2:
                    sent.AddCommandParam("option", option);
                    sent.AddStringParam("attribute", "水");
                    sent.AddIntParam("extra", 1);
                    break;
                case 3:
                    sent.AddCommandParam("option", option);
                    sent.AddCommandParam("option", CCommand("Option"));
                    break;
                case 4: break;
                default: sent.AddStringParam("attribute", "水"); break;
                }
            }
            seen.push_back(BoxCodes([&] { Send(sent); }));
            for (const std::string& line : TakeTrace()) seen.push_back(line);
            std::vector<CVariant> none;
            CVariant shown;
            EXPECT_TRUE(m_scene->CallSceneFunctionWithArguments("Seen", none, shown));
            seen.push_back(shown.GetString());
            for (const char* other : pieces) {
                const CBattlePiece& p = Battle().GetPiece(other);
                seen.push_back(std::string(other) + " " + std::to_string(p.powerNow) + " " + std::to_string(p.volatileHate) +
                               " " + std::to_string(p.accumulatedHate) + " " + std::to_string(p.wait) + " " +
                               std::to_string(p.preparing));
            }
            for (const bool side : {true, false}) {
                seen.push_back(std::to_string(Battle().GetSide(side).brave) + " " +
                               std::to_string(Battle().GetSide(side).braveBall));
            }
        }
        manager.Stop();
        return seen;
    };
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        const Lines cached = play(seed, true);
        const Lines plain = play(seed, false);
        SetBattleReadCaches(true);
        ASSERT_GT(cached.size(), 40u * 6u);
        EXPECT_TRUE(std::any_of(cached.begin(), cached.end(),
                                [](const std::string& line) { return line.rfind("斬撃 火 P", 0) == 0; }));
        ASSERT_EQ(cached.size(), plain.size());
        for (size_t i = 0; i < cached.size(); ++i) ASSERT_EQ(cached[i], plain[i]) << "line " << i;
    }
}

} // namespace
