/*
 * Sends named requests to a running battle scene and checks the results: the commands the scene
 * sends to its decors, the battle model and the campaign play. A case starts a battle with Fight,
 * which also empties the trace, then calls Ask and compares Sent(TakeTrace()) with the expected
 * lines in order. Because TakeTrace empties the shared trace, a comparison covers just the
 * requests made since the last one. Data the battle is built from, such as extra units, has to be
 * in place before Fight. Faults are read through BoxCodes, which gives "ok" when there was none.
 */
#include "BattleSceneFixture.h"

#include "game/campaign/PlayDump.h"
#include "game/defs/CampaignDefinitions.h"

#include <algorithm>
#include <random>

namespace {

// What the scene sent to decors since the last call, "path command".
Lines Sent(const Lines& trace) {
    Lines sent;
    const std::string prefix = "Battle send ";
    for (const std::string& line : trace) {
        // rfind with position 0 can match only at the start, so this is a prefix test. "Battle
        // send List @SortEnd()" becomes "List @SortEnd()", while mode changes and script lines are
        // dropped.
        if (line.rfind(prefix, 0) == 0) sent.push_back(line.substr(prefix.size()));
    }
    return sent;
}

class BattleRequestsTest : public BattleSceneTest {
protected:
    // Has to run before Ask, which goes through m_scene. The left side gets 剣士 at (1, 1), the
    // other side 雑兵 at (3, 1) and the temporary 盗賊 at (5, 2); the expected coordinates below rest
    // on these places. The lines of the start itself are thrown away.
    CBattleScene& Fight() {
        CBattleScene& scene = StartBattle({{"剣士", 1, 1, false}, {"雑兵", 3, 1, false}, {"盗賊", 5, 2, true}});
        (void)TakeTrace();
        return scene;
    }
    // Returns HandleRequest's own answer, so a case can tell a request the scene settled (true)
    // from one that goes on to the base (false).
    bool Ask(const char* name, std::vector<std::pair<const char*, CVariant>> params = {}) {
        CCommand request(name);
        for (auto& [key, value] : params) request.AddParam(key, value);
        return m_scene->HandleRequest(request);
    }
    // Text, Int and Flag fix the variant's type explicitly, which lets a case pass a wrong type on
    // purpose.
    static CVariant Text(const char* s) {
        CVariant v;
        v.SetString(s);
        return v;
    }
    static CVariant Int(int32_t n) {
        CVariant v;
        v.SetInt(n);
        return v;
    }
    static CVariant Flag(bool b) {
        CVariant v;
        v.SetBool(b);
        return v;
    }
};

// The field's panels row by row; attribute hints on the other side's
// pieces only; the delete commands; ranges by their rules.
TEST_F(BattleRequestsTest, FieldRangeAndAttributeRequests) {
    Fight();
    EXPECT_TRUE(Ask("CreateField", {{"target", Text("Field")}}));
    Lines sent = Sent(TakeTrace());
    // Three rows of six panels. Index 13 is 2 * 6 + 1, hence x=1, y=2 below.
    ASSERT_EQ(sent.size(), 18u);
    EXPECT_EQ(sent[0], "Field @AddPanel(id=\"草\", x=0, y=0)");
    EXPECT_EQ(sent[5], "Field @AddPanel(id=\"草\", x=5, y=0)");
    EXPECT_EQ(sent[13], "Field @AddPanel(id=\"林\", x=1, y=2)");
    EXPECT_TRUE(Ask("CreateAttributeInfo", {{"target", Text("Field")}, {"attribute", Text("火")}, {"player", Flag(true)}}));
    EXPECT_EQ(Sent(TakeTrace()),
              (Lines{"Field @OnBattleSystem_CreateAttributeInfo(attribute=\"火\", x=3, y=1)",
                     "Field @OnBattleSystem_CreateAttributeInfo(attribute=\"火\", x=5, y=2)"}));
    EXPECT_TRUE(Ask("CreateAttributeInfo", {{"target", Text("Field")}})); // player false: the left side's pieces
    EXPECT_EQ(Sent(TakeTrace()), (Lines{"Field @OnBattleSystem_CreateAttributeInfo(attribute=\"\", x=1, y=1)"}));
    // None of these is given a sample parameter, yet DeleteSelectRange still sends one, as false.
    for (const char* name : {"DeleteAttributeInfo", "DeleteEffectRange", "DeleteAbilityRange", "DeleteSelectRange"}) {
        EXPECT_TRUE(Ask(name, {{"target", Text("Field")}}));
    }
    EXPECT_EQ(Sent(TakeTrace()), (Lines{"Field @OnBattleSystem_DeleteAttributeInfo()",
                                        "Field @OnBattleSystem_DeleteEffectRange()",
                                        "Field @OnBattleSystem_DeleteAbilityRange()",
                                        "Field @OnBattleSystem_DeleteSelectRange(sample=false)"}));
    // 移動 from (1, 1) for the player: up, down, left, right, all free.
    EXPECT_TRUE(Ask("CreateSelectRange",
                    {{"target", Text("Field")}, {"tech", Text("移動")}, {"x", Int(1)}, {"y", Int(1)}, {"player", Flag(true)},
                     {"sample", Flag(true)}}));
    sent = Sent(TakeTrace());
    EXPECT_EQ(sent, (Lines{"Field @OnBattleSystem_CreateSelectRange(x=1, y=0, sample=true)",
                           "Field @OnBattleSystem_CreateSelectRange(x=1, y=2, sample=true)",
                           "Field @OnBattleSystem_CreateSelectRange(x=0, y=1, sample=true)",
                           "Field @OnBattleSystem_CreateSelectRange(x=2, y=1, sample=true)"}));
    // 突き's effect range from (2, 1): (2, 1) empty, (3, 1) an enemy; the
    // enemy side mirrors: from (4, 1) it reaches (4, 1) and (3, 1).
    EXPECT_TRUE(Ask("CreateEffectRange",
                    {{"target", Text("Field")}, {"tech", Text("突き")}, {"x", Int(2)}, {"y", Int(1)}, {"player", Flag(true)}}));
    // With player left out the request speaks for the enemy side. 雑兵 at (3, 1) is targetable for
    // the player's 突き above but not for its own side's.
    EXPECT_TRUE(Ask("CreateEffectRange", {{"target", Text("Field")}, {"tech", Text("突き")}, {"x", Int(4)}, {"y", Int(1)}}));
    EXPECT_EQ(Sent(TakeTrace()), (Lines{"Field @OnBattleSystem_CreateEffectRange(x=2, y=1, targetable=false)",
                                        "Field @OnBattleSystem_CreateEffectRange(x=3, y=1, targetable=true)",
                                        "Field @OnBattleSystem_CreateEffectRange(x=4, y=1, targetable=false)",
                                        "Field @OnBattleSystem_CreateEffectRange(x=3, y=1, targetable=false)"}));
    // An ability's range has no side filter; its target word marks cells.
    auto& ability = data.definitions.abilities["陣"];
    ability = std::make_unique<CAbilityDefinition>();
    ability->id = "陣";
    ability->target = kTargetExist;
    // The first member tells whether the point is relative to the origin. From (2, 1), {true, 1,
    // 0} gives (3, 1), while {false, 0, 0} is the fixed cell (0, 0). Only (3, 1) holds a piece, so
    // it alone is targetable under kTargetExist.
    ability->effectRange.points = {{true, 0, 0}, {true, 1, 0}, {false, 0, 0}};
    EXPECT_TRUE(Ask("CreateAbilityRange", {{"target", Text("Field")}, {"ability", Text("陣")}, {"x", Int(2)},
                                           {"y", Int(1)}, {"player", Flag(true)}}));
    EXPECT_EQ(Sent(TakeTrace()),
              (Lines{"Field @OnBattleSystem_CreateAbilityRange(ability=\"陣\", ox=2, oy=1, x=2, y=1, targetable=false)",
                     "Field @OnBattleSystem_CreateAbilityRange(ability=\"陣\", ox=2, oy=1, x=3, y=1, targetable=true)",
                     "Field @OnBattleSystem_CreateAbilityRange(ability=\"陣\", ox=2, oy=1, x=0, y=0, targetable=false)"}));
    // Wrong types are the parameter reader's syntax error.
    EXPECT_NE(BoxCodes([&] { Ask("CreateField", {{"target", Int(1)}}); }), "ok");
    EXPECT_NE(BoxCodes([&] { Ask("CreateSelectRange", {{"x", Text("1")}}); }), "ok");
    // The bad definitions come last because they stay bad for the rest of the case.
    ability->target = 9;
    EXPECT_EQ(BoxCodes([&] { Ask("CreateAbilityRange", {{"ability", Text("陣")}}); }), "40219-2877");
    data.definitions.techs["突き"]->effectSide = 0;
    EXPECT_EQ(BoxCodes([&] { Ask("CreateEffectRange", {{"tech", Text("突き")}}); }), "40219-2659");
}

// "RetryData" after damage: the campaign's play as it was at the start,
// the battle rebuilt from it; the request then goes on to the base.
TEST_F(BattleRequestsTest, RetryRestoresThePlayAndRebuilds) {
    CBattleScene& scene = Fight();
    // The dump turns the whole play into text, so one comparison covers every field it writes.
    const std::string start = DumpPlay(data.user.current.play);
    CBattlePiece& hero = Battle().GetPiece("P剣士");
    hero.powerNow = 3;
    // Carries the lowered power from the battle piece into the campaign play; until then the
    // change exists in the battle alone.
    Battle().WriteBackPower();
    data.user.current.play.AddMoney(500);
    scene.AddUnitStats("剣士");
    // Without this guard the restore check below would also pass if nothing had changed.
    ASSERT_NE(DumpPlay(data.user.current.play), start);
    EXPECT_FALSE(Ask("RetryData"));
    EXPECT_EQ(DumpPlay(data.user.current.play), start);
    // The piece is looked up again because the battle has been rebuilt since hero was taken.
    EXPECT_EQ(Battle().GetPiece("P剣士").powerNow, 100);
    EXPECT_TRUE(scene.GetMedalProgress().stats.empty());
    EXPECT_EQ(Battle().GetSide(true).standBy, (std::vector<std::string>{"P騎兵", "P弓兵"}));
}

// Bonuses: living left-side pieces on the field gain power; 資金ボーナス
// brings the enemy's starting power as money unless the bonus is great;
// a quiet bonus reports nothing.
TEST_F(BattleRequestsTest, BonusesRaisePowerAndMoney) {
    Fight();
    Battle().RecordTurnStart();
    GiveTrait("P剣士", "資金ボーナス");
    // Money is compared as a difference, so the case does not depend on what the play starts with.
    const int32_t money = data.user.current.play.player.money;
    EXPECT_TRUE(Ask("WinBonus"));
    EXPECT_EQ(Battle().GetPiece("P剣士").powerMax, 110);
    // The gain has to reach the campaign unit as well as the battle piece, or it would be lost
    // with the battle.
    EXPECT_EQ(data.user.current.play.units["剣士"].powerMax, 110);
    EXPECT_EQ(data.user.current.play.player.money - money, 90); // 雑兵 40 + 盗賊 50
    // 110 + 5 gives 115. The piece still has its trait, yet the money stays at +90 and no further
    // line is sent: the trace below, taken once for both requests, holds the two lines of WinBonus
    // alone.
    EXPECT_TRUE(Ask("MedalBonus", {{"num", Int(5)}}));
    EXPECT_EQ(Battle().GetPiece("P剣士").powerMax, 115);
    EXPECT_EQ(data.user.current.play.player.money - money, 90);
    EXPECT_EQ(Sent(TakeTrace()),
              (Lines{"Field @GiveMoneyBonus(piece=\"P剣士\", num=90)",
                     "Field @GivePowerBonus(piece=\"P剣士\", num=10, great=false, medal=false)"}));
}

// The stand-by list: rows of the stand-by ids, then left-side field pieces
// not listed; the sort block; the lock and its freed rows.
TEST_F(BattleRequestsTest, PieceListRowsAndLock) {
    // Set before Fight, since the battle is built from the play. The two stand-by units become
    // invalid for different reasons: one is already used, the other has no power.
    data.user.current.play.units["騎兵"].used = true;
    data.user.current.play.units["弓兵"].powerNow = 0;
    CBattleScene& scene = Fight();
    // The sort state is reached without a scene object and so is not tied to one battle; a case
    // sets the fields it relies on.
    CListSortState& state = CBattleScene::BattleSortState();
    state.sortKind = 0;
    Battle().GetSide(true).listLock = true;
    Battle().GetSide(true).freedIds = {"P弓兵"};
    EXPECT_TRUE(Ask("InitPieceList", {{"target", Text("List")}}));
    // Kind 0 is replaced by 1 in the shared state itself, not just for this one list.
    EXPECT_EQ(state.sortKind, 1);
    // All three pieces get a row, but the sort block numbers only the two on stand-by. FreeItem
    // follows LockItem, taking its one row out of the lock.
    EXPECT_EQ(Sent(TakeTrace()),
              (Lines{"List @AddItem(id=\"P騎兵\", valid=false)", "List @AddItem(id=\"P弓兵\", valid=false)",
                     "List @AddItem(id=\"P剣士\", valid=true)", "List @AddItemEnd(line=0)",
                     "List @SortBegin(name=\"名前順\", sort_valid=true)", "List @SortItem(id=\"P騎兵\", index=0)",
                     "List @SortItem(id=\"P弓兵\", index=1)", "List @SortEnd()", "List @LockItem()",
                     "List @FreeItem(id=\"P弓兵\")"}));
    // 剣士 is valid but stands on the field, so it does not count here.
    EXPECT_EQ(scene.CountValidStandByPieces(), 0);
    // All pieces: power written back, off-field pieces rebuilt from the set.
    EXPECT_TRUE(Ask("InitAllPieceList", {{"target", Text("List")}}));
    EXPECT_EQ(Battle().GetSide(true).standBy, (std::vector<std::string>{"P騎兵", "P弓兵"}));
    // A kind read from a damaged play file sorts as kind 1.
    state.sortKind = 77;
    (void)TakeTrace();
    // The trace was emptied just before, so the first line sent is this sort's header.
    scene.SortPieceList("List", state);
    EXPECT_EQ(Sent(TakeTrace())[0], "List @SortBegin(name=\"名前順\", sort_valid=true)");
}

// Every sort kind at both counter parities, with and without the
// valid-first pass, over random units: the order the rules give, built
// here with stable sorts on keys of their own.
TEST_F(BattleRequestsTest, SortsFollowTheirKeysAtBothParities) {
    // A fixed seed gives the same units on each run, so a failing combination can be repeated.
    std::mt19937 random(111);
    const char* const attributes[] = {"火", "水", "鎧"};
    // The value ranges are kept small so that many of the twelve units tie, which brings the tie
    // rules into play.
    for (int i = 0; i < 12; ++i) {
        const std::string id = "兵" + std::to_string(i);
        CUnitDefinition& unit = AddUnit(data.definitions, id, "自国", 10 + static_cast<int32_t>(random() % 5) * 10);
        unit.ordinal = static_cast<int32_t>(random() % 6);
        unit.name = std::string("名") + static_cast<char>('a' + random() % 4);
        CUnitStartState& state = unit.initialState;
        state.attack = static_cast<int32_t>(random() % 4);
        state.defense = static_cast<int32_t>(random() % 4);
        state.speed = static_cast<int32_t>(random() % 4);
        state.critical = static_cast<int32_t>(random() % 4);
        state.attribute = attributes[random() % 3];
        state.favorite = static_cast<int32_t>(random() % 3);
        state.active = random() % 4 != 0;
        if (random() % 2) state.abilities = std::list<std::string>{random() % 2 ? "甲" : "乙"};
        // SetUp copied the unit states into the play before these units existed, so each needs its
        // own entry here, ahead of Fight.
        data.user.current.play.units[id] = state;
    }
    for (const char* id : {"甲", "乙"}) {
        auto& ability = data.definitions.abilities[id];
        ability = std::make_unique<CAbilityDefinition>();
        ability->id = id;
        // The shared prefix means that ordering by name and ordering by id agree, so the expected
        // order can compare ids.
        ability->name = std::string("特") + id;
    }
    CBattleScene& scene = Fight();
    struct Row {
        std::string id;
        std::string name;
        int32_t ordinal, attribute, now, max, attack, defense, speed, luck, favorite;
        std::string ability;
        bool valid;
    };
    std::vector<Row> rows;
    // Rows are gathered in stand-by order, which is the order the stable sorts below keep for full
    // ties.
    for (const std::string& id : Battle().GetSide(true).standBy) {
        const CBattlePiece& piece = Battle().GetPiece(id);
        const CUnitDefinition& unit = data.definitions.GetUnit(piece.unitId);
        const CUnitState& state = data.user.current.play.units[piece.unitId];
        // Attributes are ranked by their definition's attackRow, not by their text.
        const int32_t attribute = data.definitions.attributes[state.attribute]->attackRow;
        rows.push_back({id, unit.name, unit.ordinal, attribute, piece.powerNow, piece.powerMax, piece.attack, piece.defense,
                        piece.speed, piece.critical, state.favorite,
                        unit.initialState.abilities.Get().empty() ? "" : unit.initialState.abilities.Get().front(),
                        state.active && piece.powerNow > 0});
    }
    using Less = std::function<bool(const Row&, const Row&)>;
    // Builds a comparison with the larger key first; equal keys fall back to attribute row, then
    // name, both ascending. Attack 3 comes before attack 2, and two units with attack 3 are
    // ordered by the lower row.
    auto then = [](auto key) {
        return Less([key](const Row& a, const Row& b) {
            if (key(a) != key(b)) return key(a) > key(b);
            return std::tie(a.attribute, a.name) < std::tie(b.attribute, b.name);
        });
    };
    // Each entry is a kind, its order at even counters and, for kind 1 alone, a separate order at
    // odd ones. An empty third member means the even order is used and then reversed.
    const std::vector<std::tuple<int32_t, Less, Less>> kinds = {
        {1, [](const Row& a, const Row& b) { return a.name < b.name; },
         [](const Row& a, const Row& b) { return a.ordinal < b.ordinal; }},
        {2, [](const Row& a, const Row& b) { return std::tie(a.attribute, a.name) < std::tie(b.attribute, b.name); }, {}},
        {3, then([](const Row& r) { return r.now; }), {}},
        {4, then([](const Row& r) { return r.max; }), {}},
        {5, then([](const Row& r) { return r.attack; }), {}},
        {6, then([](const Row& r) { return r.defense; }), {}},
        {7, then([](const Row& r) { return r.speed; }), {}},
        {8, then([](const Row& r) { return r.luck; }), {}},
        {9, [](const Row& a, const Row& b) { return a.ability < b.ability; }, {}},
        {12, [](const Row& a, const Row& b) { return a.favorite > b.favorite; }, {}},
    };
    CListSortState& state = CBattleScene::BattleSortState();
    for (const auto& [kind, even, odd] : kinds) {
        for (int32_t counter : {0, 1}) {
            for (bool validOff : {false, true}) {
                SCOPED_TRACE("kind " + std::to_string(kind) + " counter " + std::to_string(counter) +
                             (validOff ? " valid off" : ""));
                std::vector<Row> expected = rows;
                std::stable_sort(expected.begin(), expected.end(), counter && odd ? odd : even);
                // Reversing the finished list also turns ties round, which a descending stable
                // sort would not do. For kind 12 with favorites A=2, B=2, C=1, the even order is A
                // B C; reversed it is C B A, and the favorite pass then gives B A C.
                if (counter && kind != 1) std::reverse(expected.begin(), expected.end());
                // Favorites lead whatever the kind; stability keeps the kind's order among equals.
                std::stable_sort(expected.begin(), expected.end(),
                                 [](const Row& a, const Row& b) { return a.favorite > b.favorite; });
                // Runs last and so outranks the rest: valid first, then favorite, then the kind's
                // key.
                if (!validOff) {
                    std::stable_sort(expected.begin(), expected.end(),
                                     [](const Row& a, const Row& b) { return a.valid && !b.valid; });
                }
                // sort_valid is the opposite of the toggle. The label comes from PieceSortLabel
                // itself, so this checks that it is passed on, not its wording.
                Lines want{std::string("List @SortBegin(name=\"") + PieceSortLabel(kind, counter) +
                           "\", sort_valid=" + (validOff ? "false" : "true") + ")"};
                for (size_t i = 0; i < expected.size(); ++i) {
                    want.push_back("List @SortItem(id=\"" + expected[i].id + "\", index=" + std::to_string(i) + ")");
                }
                want.push_back("List @SortEnd()");
                state.sortKind = static_cast<uint16_t>(kind);
                // Gives 2 and 3 where the expectation used 0 and 1, so only the counter's parity
                // may matter.
                state.repeatCount = counter + 2;
                state.sortToggle = validOff;
                (void)TakeTrace();
                scene.SortPieceList("List", state);
                EXPECT_EQ(Sent(TakeTrace()), want);
            }
        }
    }
}

} // namespace
