#include "BattleSceneFixture.h"

#include "core/CRandom.h"
#include "game/defs/CampaignDefinitions.h"

#include <algorithm>
#include <climits>
#include <random>
#include <sstream>

namespace {

class BattleMedalsTest : public BattleSceneTest {
protected:
    CBattleScene& Fight() {
        CBattleScene& scene =
            StartBattle({{"剣士", 1, 1, false}, {"弓兵", 0, 0, false}, {"雑兵", 3, 1, false}, {"盗賊", 5, 2, true}});
        scene.AddUnitStats("剣士");
        scene.AddUnitStats("弓兵");
        (void)TakeTrace();
        return scene;
    }
    Lines Medals() {
        Lines put;
        for (const std::string& line : TakeTrace()) {
            if (line.rfind("Battle send MedalEffect ", 0) == 0) put.push_back(line.substr(24));
        }
        return put;
    }
    CBattlePiece& Piece(const char* id) { return Battle().GetPiece(id); }
};

// Sums count a player's non-temporary pieces only, amounts of 1 and more,
// and hold at the int range however much is added.
TEST_F(BattleMedalsTest, StatisticsCountPlayerUnitsAndSaturate) {
    CBattleScene& scene = Fight();
    scene.AddDamageDealt(INT32_MAX, Piece("P剣士"));
    scene.AddDamageDealt(INT32_MAX, Piece("P弓兵"));
    scene.AddDamageDealt(50, Piece("P雑兵"));
    scene.AddDamageTaken(0, Piece("P剣士"));
    scene.AddDamageTaken(-4, Piece("P弓兵"));
    scene.AddHealingDone(7, Piece("T000_盗賊"));
    EXPECT_EQ(scene.GetTotalAttack(), INT32_MAX);
    EXPECT_EQ(scene.GetMedalProgress().stats.at("剣士").dealt, INT32_MAX);
    EXPECT_EQ(scene.GetTotalDamage(), 0);
    scene.AddDamageTaken(3, Piece("P弓兵"));
    scene.MarkUnitDown("弓兵");
    scene.MarkUnitDown("騎兵"); // no statistics: nothing
    EXPECT_EQ(scene.GetTotalDamage(), 3);
    EXPECT_EQ(scene.GetTotalDied(), 1);
    EXPECT_EQ(scene.GetMedalProgress().stats.count("騎兵"), 0u);
}

// The enemy's first hit decides ファーストアタック; a temporary piece's hit
// decides nothing; the first player hit awards it and says so.
TEST_F(BattleMedalsTest, FirstAttackIsDecidedOnce) {
    AddMedal("ファーストアタック", "", 0);
    CBattleScene& scene = Fight();
    EXPECT_FALSE(scene.CheckMedalFirstAttack(0, Piece("P剣士")));
    EXPECT_FALSE(scene.CheckMedalFirstAttack(5, Piece("T000_盗賊")));
    EXPECT_EQ(scene.GetMedalProgress().firstAttack, 1);
    EXPECT_FALSE(scene.CheckMedalFirstAttack(5, Piece("P剣士")));
    EXPECT_FALSE(scene.IsMedalWon("ファーストアタック"));
    manager.Stop();
    CBattleScene& again = Fight();
    EXPECT_TRUE(again.CheckMedalFirstAttack(5, Piece("P剣士")));
    EXPECT_EQ(again.GetMedalProgress().firstAttacker, "剣士");
    EXPECT_EQ(Medals(), (Lines{"@Put(file_medal=\"Medal\\ファーストアタック\", "
                               "file_string=\"MedalText\\ファーストアタック\", medal_name=\"ファーストアタック名\")"}));
    EXPECT_TRUE(again.IsMedalWon("ファーストアタック"));
}

// オーバーキル: the first series medal in id order not yet won whose
// condition the excess reaches; a second hit gets the other.
TEST_F(BattleMedalsTest, OverKillAwardsTheSeriesInIdOrder) {
    AddMedal("オーバーキルＡ", "オーバーキル", 500);
    AddMedal("オーバーキルＢ", "オーバーキル", 100);
    AddMedal("オーバーキルＣ", "オーバーキル", 1000);
    CBattleScene& scene = Fight();
    const int32_t power = Piece("P雑兵").powerNow;
    EXPECT_FALSE(scene.CheckMedalOverKill(Piece("P雑兵"), power - 1, Piece("P剣士"))); // not down
    EXPECT_FALSE(scene.CheckMedalOverKill(Piece("P雑兵"), power + 600, Piece("T000_盗賊")));
    EXPECT_TRUE(scene.CheckMedalOverKill(Piece("P雑兵"), power + 600, Piece("P剣士")));
    EXPECT_TRUE(scene.IsMedalWon("オーバーキルＡ"));
    EXPECT_TRUE(scene.CheckMedalOverKill(Piece("P雑兵"), power + 600, Piece("P弓兵")));
    EXPECT_TRUE(scene.IsMedalWon("オーバーキルＢ"));
    EXPECT_EQ(scene.GetMedalProgress().overkillThreshold, 100);
    EXPECT_EQ(scene.GetMedalProgress().overkillUnit, "弓兵");
    EXPECT_FALSE(scene.CheckMedalOverKill(Piece("P雑兵"), power + 600, Piece("P剣士")));
}

// エース: two units over the threshold, only the first gets it; without the
// medal in the definitions, destroys are not even counted.
TEST_F(BattleMedalsTest, AceGoesToTheFirstAndNeedsTheMedal) {
    CBattleScene& scene = Fight();
    EXPECT_FALSE(scene.CheckMedalAce(3, "剣士"));
    EXPECT_EQ(scene.GetTotalDestroy(), 0);
    manager.Stop();
    AddMedal("エース", "", 2);
    AddMedal("リインフォース", "", 1);
    CBattleScene& again = Fight();
    EXPECT_FALSE(again.CheckMedalAce(1, "剣士"));
    EXPECT_TRUE(again.CheckMedalAce(1, "剣士"));
    EXPECT_FALSE(again.CheckMedalAce(2, "弓兵"));
    EXPECT_EQ(again.GetTotalDestroy(), 4);
    EXPECT_TRUE(again.CheckMedalReinforce(1, "弓兵"));
    EXPECT_FALSE(again.CheckMedalReinforce(1, "剣士"));
    // Finish medals follow the tech's hero value, once each.
    AddMedal("ブレイブフィニッシュ", "", 0);
    data.definitions.techs["斬撃"]->heroTech = 1;
    const int32_t power = Piece("P雑兵").powerNow;
    EXPECT_FALSE(again.CheckMedalFinish(Piece("P雑兵"), power - 1, "斬撃", Piece("P剣士")));
    EXPECT_TRUE(again.CheckMedalFinish(Piece("P雑兵"), power, "斬撃", Piece("P剣士")));
    EXPECT_FALSE(again.CheckMedalFinish(Piece("P雑兵"), power, "斬撃", Piece("P弓兵")));
    EXPECT_FALSE(again.CheckMedalFinish(Piece("P雑兵"), power, "突き", Piece("P弓兵")));
    // Area attack: the running sum must beat its best and reach the condition.
    AddMedal("エリアアタック", "", 3);
    EXPECT_FALSE(again.CheckMedalAreaAttack(2, "剣士"));
    EXPECT_TRUE(again.CheckMedalAreaAttack(1, "弓兵"));
    EXPECT_FALSE(again.CheckMedalAreaAttack(5, "剣士"));
    // Confusion counts up to its condition; undefined, it answers false.
    EXPECT_FALSE(again.CheckMedalConfusion(1));
    AddMedal("コンフュージョン", "", 2);
    EXPECT_TRUE(again.CheckMedalConfusion(1));
    EXPECT_FALSE(again.IsMedalWon("コンフュージョン"));
    EXPECT_TRUE(again.CheckMedalConfusion(1));
    EXPECT_TRUE(again.IsMedalWon("コンフュージョン"));
}

// The end medals: nobody down, nothing taken, a battle short enough.
TEST_F(BattleMedalsTest, PeacefulPerfectFastBreak) {
    AddMedal("ファストブレイク", "", 3);
    CBattleScene& scene = Fight();
    EXPECT_TRUE(scene.CheckMedalPeaceful());
    EXPECT_TRUE(scene.CheckMedalPerfect());
    EXPECT_TRUE(scene.CheckMedalFastBreak());
    EXPECT_FALSE(scene.CheckMedalOneSide()); // not defined
    Battle().turn = 4;
    EXPECT_FALSE(scene.CheckMedalFastBreak());
    scene.AddDamageTaken(1, Piece("P剣士"));
    scene.MarkUnitDown("弓兵");
    EXPECT_FALSE(scene.CheckMedalPeaceful());
    EXPECT_FALSE(scene.CheckMedalPerfect());
}

// Rank and MVP over random statistics against the rules written out here;
// a lost battle ranks D whatever it scored (a loss at the first turn would
// score best of all).
TEST_F(BattleMedalsTest, RankAndMvpFollowTheirRules) {
    AddMedal("ファーストアタック", "", 0);
    AddMedal("パーフェクト", "", 0);
    CBattleScene& scene = Fight();
    std::mt19937 random(65);
    const char* const units[] = {"剣士", "弓兵", "騎兵"};
    for (int round = 0; round < 300; ++round) {
        MedalProgress& progress = scene.MedalProgressForChange();
        progress.stats.clear();
        int64_t powerSum = 0, dealt = 0, destroys = 0, taken = 0, down = 0;
        std::string mvp;
        int64_t best = 0;
        for (const char* unit : units) {
            if (random() % 4 == 0) continue;
            PieceStats stats;
            stats.dealt = random() % 3 == 0 ? 0 : random() % 400;
            stats.healing = random() % 200;
            stats.destroys = random() % 3;
            stats.supports = random() % 2;
            stats.taken = random() % 3 == 0 ? 0 : random() % 300;
            stats.down = random() % 5 == 0;
            progress.stats[unit] = stats;
            powerSum += data.user.current.play.units[unit].powerMax;
            dealt += stats.dealt;
            destroys += stats.destroys;
            taken += stats.taken;
            down += stats.down;
        }
        for (const auto& [unit, stats] : progress.stats) { // in id order
            int64_t score = 10 * stats.destroys + 20 * stats.supports + stats.healing / 2 + stats.dealt;
            if (stats.down) score /= 2;
            if (score == 0) score = -99999;
            if (mvp.empty() || score > best) mvp = unit;
            if (score > best) best = score;
        }
        progress.won["ファーストアタック"] = random() % 2 == 0;
        progress.won["パーフェクト"] = random() % 2 == 0;
        Battle().turn = static_cast<int32_t>(random() % 60);
        const int32_t ends[] = {0, 1, 2, 4}; // fighting, won, lost, stopped
        const int32_t end = ends[random() % 4];
        Battle().RecordResult(end);
        const int64_t score = (dealt >= powerSum ? 20 : 0) + 2 * destroys - (taken > 0 ? 5 : 0) - 5 * down +
                              (40 - Battle().turn) + 2 * (progress.won["ファーストアタック"] + progress.won["パーフェクト"]);
        const int64_t r = score / 7;
        // The letter is the score's whatever the result: a battle script that
        // shows a lost battle's rank says what it shows.
        const char* rank = r <= 0 ? "D" : r <= 2 ? "C" : r <= 4 ? "B" : r <= 6 ? "A" : "S";
        ASSERT_EQ(scene.GetRank(), rank) << "round " << round << " score " << score << " end " << end;
        ASSERT_EQ(scene.GetMvp(), mvp) << "round " << round;
    }
}

// The MVP weighs a battle's work over its last blow: a unit that dealt more
// wins over one that dealt less and felled a foe, unless the felled foes
// make up the difference; one that fell keeps half its score.
TEST_F(BattleMedalsTest, MvpRewardsTheFightOverTheLastBlow) {
    CBattleScene& scene = Fight();
    struct Case {
        PieceStats first;  // 剣士
        PieceStats second; // 弓兵
        const char* mvp;
    };
    const Case cases[] = {
        {{64, 0, 0, 0, false, 0}, {36, 0, 1, 0, false, 0}, "剣士"},  // the whole fight against one last blow
        {{64, 0, 0, 0, false, 0}, {36, 0, 3, 0, false, 0}, "弓兵"},  // three foes felled make up 28 troops
        {{64, 0, 0, 0, true, 0}, {36, 0, 0, 0, false, 0}, "弓兵"},   // fallen: 32 against 36
        {{40, 0, 0, 0, false, 200}, {30, 0, 0, 0, false, 0}, "剣士"}, // blows taken do not count against
        {{20, 0, 0, 0, false, 0}, {0, 50, 0, 0, false, 0}, "弓兵"},  // a heal counts half: 25 against 20
        {{0, 0, 0, 0, false, 0}, {0, 0, 0, 1, false, 0}, "弓兵"},    // a support alone scores
    };
    for (const Case& c : cases) {
        MedalProgress& progress = scene.MedalProgressForChange();
        progress.stats.clear();
        progress.stats["剣士"] = c.first;
        progress.stats["弓兵"] = c.second;
        EXPECT_EQ(scene.GetMvp(), c.mvp) << c.first.dealt << "/" << c.second.dealt;
    }
    PieceStats huge;
    huge.dealt = huge.healing = huge.destroys = huge.supports = INT64_MAX;
    EXPECT_GT(MvpScore(huge), 0);
}

// The drop: the turn seeds the core's generator; the item drops while the
// turn is within the limit and the first draw 1..100 is within the rate.
// The reference is the standard Mersenne Twister given the core's seeding.
TEST_F(BattleMedalsTest, DropFollowsTheTurnsFirstDraw) {
    CBattleScene& scene = Fight();
    EXPECT_EQ(scene.GetDropItem(), "");
    BattleSetup& setup = scene.GetSetup();
    setup.dropItem = "薬";
    setup.dropTurnLimit = 30;
    for (float rate : {0.0F, 0.5F, 0.01F, 1.0F}) {
        setup.dropRate = rate;
        for (int32_t turn = 0; turn <= 40; ++turn) {
            Battle().turn = turn;
            uint32_t state[CRandom::kStateSize];
            CRandom::FillState(static_cast<uint32_t>(turn), state);
            std::stringstream text;
            for (uint32_t word : state) text << word << ' ';
            std::mt19937 reference;
            text >> reference;
            const int32_t r = static_cast<int32_t>((reference() & 0x7FFFFFFFu) % 100) + 1;
            const bool drops = turn <= 30 && static_cast<int32_t>(rate * 100) >= r;
            ASSERT_EQ(scene.GetDropItem(), drops ? "薬" : "") << rate << " turn " << turn << " r " << r;
        }
    }
}

} // namespace
