/*
 * Checks the readers of the campaign's definition files by writing small files, reading them into
 * `m_database` and comparing the returned codes, where "ok" means the whole text was taken. Most
 * tests first read a good file and look at the stored definitions, or run a table of broken
 * entries, each with the code it must stop with. Later tests look past the code at the words of
 * the refusal, in the message box or on standard error. Rows of one table share the same database,
 * so what a row stores stays for the next unless the loop clears it; several duplicate-id rows
 * depend on that.
 */
#include "EpisodeTestSupport.h"

#include "core/ErrorCause.h"
#include "game/defs/BonusDefinition.h"
#include "platform/PlatformText.h"

#include <functional>

namespace {
// googletest builds a new fixture object for each TEST_F, but the rows of a table inside one test
// run on the same object. The helpers here therefore clear what would clash when a test calls them
// again and again.
class CCampaignReadersTest : public CCampaignTest {
protected:
    // An episode whose only item is `item` in a plain episode body.
    std::string ReadItem(const std::string& item) {
        // The wrapper reuses the episode id "E" on each call, and callers often reuse the event id
        // "x", so both tables must be empty first or the second call would stop at a duplicate id.
        // Missions are left alone: a caller that reads missions in a loop clears them itself.
        m_database.events.clear();
        m_database.episodes.clear();
        return ReadEpisode({"#base_instruction event script = \"None\", timing = \"ゲーム開始\"",
                            "episode id = \"E\" {", item, "}"});
    }
    // The codes of `read`, with what it wrote to standard error (UTF-8) in
    // `errors`.
    static std::string Capturing(const std::function<std::string()>& read, std::string& errors) {
        // googletest allows one capture of standard error at a time, and GetCapturedStderr ends
        // it. `read` must therefore not start a capture of its own.
        testing::internal::CaptureStderr();
        const std::string codes = read();
        errors = testing::internal::GetCapturedStderr();
        return codes;
    }
    // The cause line says `cause` (CP932), never the entry's generic refusal.
    static void ExpectCause(const std::string& errors, const std::string& cause) {
        // The captured text is UTF-8 while the expected words are CP932, so the search is made on
        // the converted words. Without the conversion a cause holding a Japanese key such as 資金
        // would not be found.
        EXPECT_NE(errors.find(Cp932ToUtf8(cause)), std::string::npos) << errors;
        EXPECT_EQ(errors.find("a key it needs is missing"), std::string::npos) << errors;
    }
};

// The good path for three files in the order they depend on each other: the mission names the kind
// "k", so the kind must be in the database before Mission.txt is read.
TEST_F(CCampaignReadersTest, MissionKindsMissionsAndEventsFromTheirFiles) {
    WriteFile("k.png", {""});
    WriteFile("s.txt", {""});
    ASSERT_EQ(ReadFile("MissionKind.txt",
                       {"#base_path \"../../\"", "mission_kind id = \"k\", アイコン = \"[ID].png\", 形式 = \"Invade\""},
                       OnMissionKindEntry),
              "ok");
    // 形式 = "Invade" is stored as type 2. The icon "[ID].png" becomes "k.png" because "[ID]" is
    // replaced by the entry's id and the base path goes up two folders.
    const CMissionKindDefinition& kind = m_database.GetMissionKind("k");
    EXPECT_EQ(kind.type, 2);
    EXPECT_EQ(kind.order, 2);
    EXPECT_EQ(kind.icon.GetRelativeString(), "k.png");
    ASSERT_EQ(ReadFile("Mission.txt",
                       {"mission id = \"[Spot]_1\", スポット = \"野\", 種類 = \"k\", 名前 = \"[Spot]へ\", 条件 = \"true\",",
                        "  スキル = \"弓:2, 剣:1\", 資金 = 5, 英雄 = \" 甲 , 乙\", 人数 = 0, 説明 = \"x\""},
                       OnMissionEntry),
              "ok");
    // The mission is looked up as 野_1 because "[Spot]" in its id was replaced by the スポット value 野.
    // The same replacement turns the name "[Spot]へ" into 野へ.
    const CMissionDefinition& mission = m_database.GetMission("野_1");
    EXPECT_EQ(mission.name, "野へ");
    EXPECT_EQ(mission.type, 2);
    // The entry gives no state, so 1 is the default. The type was not given either: the 2 is the
    // type of the kind "k".
    EXPECT_EQ(mission.state, 1);
    EXPECT_EQ(mission.unitLimit, 0);
    EXPECT_EQ(mission.needMoney, 5);
    // The list was written as " 甲 , 乙", so this also checks that blanks around a name are cut off
    // before it is looked up and stored.
    EXPECT_EQ(mission.needUnits, (std::set<std::string>{"甲", "乙"}));
    // Written bow first; the skill file defines the sword first.
    EXPECT_EQ(mission.needSkillKinds, (std::vector<std::string>{"剣", "弓"}));
    // Reading a mission also enters its id in the list of the spot it belongs to, so the two
    // tables have to agree after a read.
    EXPECT_EQ(m_database.GetSpot("野").missions, (std::vector<std::string>{"野_1"}));
    ASSERT_EQ(ReadFile("Event.txt",
                       {"#base_path \"../../\"",
                        "event id = \"a\", スクリプト = \"s.txt\", ぺージ = \"[ID]p\", タイミング = \"ターン開始\", 条件 = \"true\"",
                        "event id = \"b\", タイミング = \"PlayerTurnBegin\", 条件 = \"true\", 確率 = 0%",
                        "event id = \"c\", タイミング = \"敵国ターン\", 基本条件 = \"赤\", 条件 = \"true\", 確率 = 100%",
                        "event id = \"d\", タイミング = \"BattleEnd\", 条件 = \"Battle_IsLeft()\", 優先度 = 4, 再発生 = true"},
                       OnEventEntry),
              "ok");
    // The Japanese word ターン開始 and the English word PlayerTurnBegin are two spellings of one
    // timing, so events "a" and "b" both get 101. When the number is turned back into a word, the
    // English one comes out.
    EXPECT_EQ(m_database.GetEvent("a").timing, 101);
    EXPECT_EQ(m_database.GetEvent("a").page, "ap");
    // An event without 確率 has the rate 1.0. The percent is stored as a fraction, so 0% gives 0.0,
    // and that written zero must stay apart from the default of a missing key.
    EXPECT_EQ(m_database.GetEvent("a").rate, 1.0);
    EXPECT_EQ(m_database.GetEvent("b").timing, 101);
    EXPECT_EQ(m_database.GetEvent("b").rate, 0.0);
    EXPECT_EQ(m_database.GetEvent("c").key, "赤");
    EXPECT_FALSE(m_database.GetEvent("c").critical);
    // The condition of "d" asks for Battle_IsLeft(). The flag is set after the file was read,
    // which shows that the condition is evaluated when it is asked and not when it is compiled.
    m_battle.left = false;
    EXPECT_FALSE(Holds(m_database.GetEvent("d").condition));
    EXPECT_EQ(GetEventTimingName(101), "PlayerTurnBegin");
    // A number that belongs to no timing gives an empty name instead of stopping.
    EXPECT_EQ(GetEventTimingName(999), "");
}

// Each row differs from an acceptable entry in one point, and its code tells which check stopped
// it. Some rows fix an order of checks as well: the second event "a" has neither timing nor
// condition, yet it is refused as a duplicate with 40061-299, so the id is checked before the
// other keys.
TEST_F(CCampaignReadersTest, MissionEventAndKindFaults) {
    // The keys a mission must have, in one string. A row that tests one of these keys writes them
    // out itself and leaves out or spoils that one.
    const std::string spot = "スポット = \"野\", 種類 = \"探\", 名前 = \"n\", 条件 = \"true\"";
    const struct {
        const char* file;
        std::vector<std::string> lines;
        // The entry handler passed to the file reader. It has to fit `file`, since the entry words
        // of the rows, such as mission_kind or event, belong to one handler each.
        DefinitionEntryHandler handler;
        const char* codes;
    } cases[] = {
        {"MissionKind.txt", {"mission_kind id = \"探\", 形式 = \"Quest\""}, OnMissionKindEntry, "40061-58"},
        {"MissionKind.txt", {"mission_kind id = \"x\", 形式 = \"quest\""}, OnMissionKindEntry, "40061-77"},
        {"Mission.txt", {"mission id = \"[Spot]\", " + spot, "mission id = \"野\", " + spot}, OnMissionEntry, "40061-170"},
        {"Mission.txt", {"mission id = \"m\", スポット = \"無\", 種類 = \"探\", 名前 = \"n\", 条件 = \"true\""}, OnMissionEntry,
         "40061-185"},
        {"Mission.txt", {"mission id = \"m\", スポット = \"野\", 種類 = \"無\", 名前 = \"n\", 条件 = \"true\""}, OnMissionEntry,
         "40061-192"},
        {"Mission.txt", {"mission id = \"m\", スポット = \"野\", 種類 = \"探\", 条件 = \"true\""}, OnMissionEntry, "40061-210"},
        {"Mission.txt", {"mission id = \"m\", 資金 = -1, " + spot}, OnMissionEntry, "40061-225"},
        {"Mission.txt", {"mission id = \"m\", 英雄 = \"甲,丙\", " + spot}, OnMissionEntry, "40061-236"},
        {"Mission.txt", {"mission id = \"m\", 人数 = -1, " + spot}, OnMissionEntry, "40061-241"},
        {"Mission.txt", {"mission id = \"m\", スキル = \"剣:1, 剣:2\", " + spot}, OnMissionEntry, "40055-928"},
        {"Mission.txt", {"mission id = \"m\", スポット = \"野\", 種類 = \"探\", 名前 = \"n\""}, OnMissionEntry, "40047-114"},
        {"Event.txt", {"event id = \"a\", タイミング = \"GameBegin\", 条件 = \"true\"", "event id = \"a\""}, OnEventEntry,
         "40061-299"},
        {"Event.txt", {"event id = \"a\", タイミング = \"EnemyTurn\", 基本条件 = \"m\", 条件 = \"true\""}, OnEventEntry,
         "40061-332"},
        {"Event.txt", {"event id = \"a\", タイミング = \"MissionMain\", 基本条件 = \"赤\", 条件 = \"true\""}, OnEventEntry,
         "40061-340"},
        {"Event.txt", {"event id = \"a\", タイミング = \"GameBegin\", 基本条件 = \"赤\", 条件 = \"true\""}, OnEventEntry,
         "40061-343"},
        {"Event.txt", {"event id = \"a\", タイミング = \"GameBegin\", 条件 = \"true\", 確率 = 101%"}, OnEventEntry,
         "40061-383"},
        {"Event.txt", {"event id = \"a\", タイミング = \"gamebegin\", 条件 = \"true\""}, OnEventEntry, "40061-403"},
        // The battle's functions are there for battle timings only.
        {"Event.txt", {"event id = \"a\", タイミング = \"GameBegin\", 条件 = \"Battle_IsLeft()\""}, OnEventEntry,
         "40059-0"},
    };
    for (const auto& c : cases) {
        // Rows reuse the ids "m" and "a", and the two duplicate rows store their first entry
        // before the second is refused. Without the clearing, later rows would stop at the
        // duplicate check and not at their own fault.
        m_database.missions.clear();
        m_database.events.clear();
        const std::string codes = ReadFile(c.file, c.lines, c.handler);
        // "40059-0" is a marker in this table, not a code to compare: such a row has to be
        // refused, with whatever code the script compiler gives.
        if (std::string(c.codes) == "40059-0") {
            EXPECT_NE(codes, "ok") << c.lines.front();
        } else {
            EXPECT_EQ(codes, c.codes) << c.lines.front();
        }
    }
}

// One episode with nested blocks, to check what an inner item takes over from the block around it:
// a script, a mission as key, or membership in the episode. The battle stands outside the episode
// on purpose, as the contrast to the events inside.
TEST_F(CCampaignReadersTest, EpisodeMissionsAndEvents) {
    WriteFile("s.txt", {""});
    WriteFile("t.txt", {""});
    ASSERT_EQ(ReadEpisode({"#base_path \"../../\"",
                           "episode id = \"E\", script = \"s.txt\" {",
                           "  mission id = \"m\", name = \"[ID]@[Spot]\", spot = \"町\", kind = \"探\", type = \"Mix\",",
                           "    state = \"隣接\", skill = \"弓:1\", unit = \"甲\", member = 2, script = \"t.txt\",",
                           "    operate = \"IsEventClear(\\\"x\\\"), IsMissionClear(\\\"m\\\")\" {",
                           "    event timing = \"MissionMain\", battle = 1",
                           "    event page = \"p[ID]\", timing = \"MissionMain\", battle = 2, script = \"None\"",
                           "    event id = \"entry\", timing = \"MissionEntry\", script = \"None\"",
                           "  }",
                           "  event id = \"n\", timing = \"GameBegin\", critical = false, rate = 50%, priority = 7",
                           "}",
                           "battle id = \"戦\" {",
                           "  event id = \"b\", timing = \"BattleAfter\", script = \"None\"",
                           "}"}),
              "ok");
    const CMissionDefinition& mission = m_database.GetMission("m");
    // Both marks are replaced in one name: "[ID]@[Spot]" with the id "m" and the spot 町 gives
    // "m@町".
    EXPECT_EQ(mission.name, "m@町");
    EXPECT_EQ(mission.type, 6);
    EXPECT_EQ(mission.state, 5);
    EXPECT_EQ(mission.unitLimit, 2);
    EXPECT_EQ(mission.battleNum, 3);
    // The operate text is split at the comma between the two calls, giving two expressions. Its
    // quotes are escaped twice, once for C++ and once for the definition file, so that the
    // compiled expression sees plain quotes.
    EXPECT_EQ(mission.operate.size(), 2u);
    // Events without an id take their script path (and page).
    std::string scriptId;
    // The event with battle = 1 has no id and no script of its own, so it gets the mission's t.txt
    // and that path as its id. The search goes by the ending, which leaves the test free of how
    // the path begins.
    for (const auto& [id, event] : m_database.events) {
        // The length test must come first. For a short id such as "n", `id.size() - 5` would wrap
        // round to a huge position and std::string::compare would throw std::out_of_range.
        if (id.size() > 5 && id.compare(id.size() - 5, 5, "t.txt") == 0) scriptId = id;
    }
    ASSERT_FALSE(scriptId.empty());
    EXPECT_EQ(scriptId, m_database.GetEvent(scriptId).script.GetText());
    // "None" is no script: the id is "___" and the page as written; the
    // page then takes the id for its "[ID]".
    ASSERT_TRUE(m_database.events.count("___p[ID]"));
    // The page "p[ID]" takes the id "___p[ID]" and becomes "p___p[ID]". The "[ID]" that came in
    // with the id is still there, so the replacement is not run again on its own result.
    EXPECT_EQ(m_database.GetEvent("___p[ID]").page, "p___p[ID]");
    // An event inside a mission block gets the mission's id as its key without writing one. The
    // event of the battle block gets the battle's id in the same way.
    EXPECT_EQ(m_database.GetEvent(scriptId).key, "m");
    // Neither event writes `critical`, so the value comes from the timing: true for MissionEntry,
    // false for MissionMain. Event "n" shows the other way, with a value written out.
    EXPECT_TRUE(m_database.GetEvent("entry").critical);
    EXPECT_FALSE(m_database.GetEvent(scriptId).critical);
    EXPECT_EQ(m_database.GetEvent("n").rate, 0.5);
    EXPECT_EQ(m_database.GetEvent("n").priority, 7);
    // Event "n" names no script and stands directly in the episode, so it takes the episode's
    // s.txt, not the t.txt of the mission beside it.
    EXPECT_EQ(m_database.GetEvent("n").script.GetRelativeString(), "s.txt");
    const CEpisodeDefinition& episode = m_database.GetEpisode("E");
    EXPECT_EQ(episode.missions, (std::vector<std::string>{"m"}));
    // Three events of the mission block plus "n" make 4: events nested in a mission count for the
    // episode too.
    EXPECT_EQ(episode.events.size(), 4u);
    // An event of a top-level battle is in no episode.
    EXPECT_EQ(m_database.GetEvent("b").key, "戦");
}

// Faults of single items in an otherwise good episode. Rows can rely on the defaults of ReadItem:
// the row for 40060-922 writes no timing, so its event has ゲーム開始, which an event inside a mission
// block may not have.
TEST_F(CCampaignReadersTest, EpisodeItemFaults) {
    // A mission without its id and its body. Rows append the id, one faulty key and the braces, so
    // they differ from a good mission by that key.
    const std::string m = "mission name = \"n\", spot = \"野\", kind = \"探\"";
    // The rows for 野 and 町 show that `state` depends on the spot. It is refused for 野 (40060-631)
    // but needed for 町 (40060-637), and a word that is no state, such as 隣, stops with its own
    // code, 40060-777.
    const struct {
        std::string item;
        const char* codes;
    } cases[] = {
        {"mission id = \"a\", name = \"n\", spot = \"野\", kind = \"探\" { } " + m + ", id = \"a\" { }", "40060-583"},
        {"mission id = \"a\", name = \"n\", spot = \"無\", kind = \"探\" { }", "40060-598"},
        {"mission id = \"a\", spot = \"野\", kind = \"探\" { }", "40060-606"},
        {"mission id = \"a\", name = \"n\", spot = \"野\", kind = \"無\" { }", "40060-615"},
        {"mission id = \"a\", name = \"n\", spot = \"野\", kind = \"探\", type = \"mix\" { }", "40061-77"},
        {"mission id = \"a\", name = \"n\", spot = \"野\", kind = \"探\", state = \"隣接\" { }", "40060-631"},
        {"mission id = \"a\", name = \"n\", spot = \"町\", kind = \"探\" { }", "40060-637"},
        {"mission id = \"a\", name = \"n\", spot = \"町\", kind = \"探\", state = \"隣\" { }", "40060-777"},
        {m + ", id = \"a\", money = -1 { }", "40060-663"},
        {m + ", id = \"a\", unit = \"甲, 丁\" { }", "40060-674"},
        {m + ", id = \"a\", member = -1 { }", "40060-679"},
        {m + ", id = \"a\", exclusive = \"zz\" { }", "40060-739"},
        {m + ", id = \"a\", after = \"zz\" { }", "40060-759"},
        {"event id = \"a\" event id = \"a\"", "40060-887"},
        {m + ", id = \"a\" { event id = \"x\" }", "40060-922"},
        {"battle id = \"戦\" { event id = \"x\", timing = \"敵国ターン\" }", "40060-937"},
        {"battle id = \"戦\" { event id = \"x\", timing = \"BattleEnd\", key = \"戦\" }", "40060-961"},
        {"event id = \"x\", timing = \"MissionBefore\", key = \"赤\"", "40060-984"},
        {"event id = \"x\", timing = \"MissionMain\", key = \"赤\"", "40060-992"},
        {"event id = \"x\", timing = \"EnemyTurn\", key = \"野\"", "40060-1002"},
        {m + ", id = \"a\" { event id = \"x\", timing = \"BattleBegin\" }", "40060-1014"},
        {"event id = \"x\", rate = 101%", "40060-1066"},
        {"event id = \"x\", critical = 1", "40060-1079"},
        {"event id = \"x\", after = \"zz\"", "40060-1155"},
        {"event id = \"x\", timing = \"zz\"", "40061-403"},
        {"event id = \"x\", begin = \"Battle_IsLeft()\"", "not ok"},
    };
    for (const auto& c : cases) {
        // ReadItem clears events and episodes but not missions, and the mission rows all use the
        // id "a".
        m_database.missions.clear();
        const std::string codes = ReadItem(c.item);
        // "not ok" stands for any refusal; it is used where the code comes from compiling the
        // condition and the exact number is not what the row is about.
        if (std::string(c.codes) == "not ok") {
            EXPECT_NE(codes, "ok") << c.item;
        } else {
            EXPECT_EQ(codes, c.codes) << c.item;
        }
    }
    // 100% is allowed; critical "Auto" follows the timing.
    ASSERT_EQ(ReadItem("event id = \"x\", rate = 100%, critical = \"Auto\", timing = \"MissionEntry\""), "ok");
    EXPECT_TRUE(m_database.GetEvent("x").critical);
    EXPECT_EQ(m_database.GetEvent("x").rate, 1.0);
}

// Each instruction word with an id of its table and with one of none.
TEST_F(CCampaignReadersTest, ClearActionsCheckEveryWordsIds) {
    // The last rows test the shape of the list. `{ }` is an empty list and is accepted; `{ "a" }`
    // is a list with an element that is no command (40060-1174); a bare "a" is neither a command
    // nor a list (40060-1192). @未知() is a well-formed command whose word is unknown (40060-1938).
    const struct {
        const char* good;
        const char* bad;
        const char* codes;
    } cases[] = {
        {"@道表示(id = \"町_野\")", "@道表示(id = \"x\")", "40060-1240"},
        {"@スポット表示(id = \"野\")", "@スポット表示(id = \"x\")", "40060-1251"},
        {"@都市表示(id = \"町\")", "@都市表示(id = \"x\")", "40060-1262"},
        {"@地域表示(id = \"G\")", "@地域表示(id = \"x\")", "40060-1273"},
        {"@地図移動(spot = \"野\")", "@地図移動(spot = \"x\")", "40060-1284"},
        {"@地図詳細移動(x = 1, y = 2)", "@地図詳細移動(x = \"1\")", "40059-0"},
        {"@英雄獲得(id = \"甲\")", "@英雄獲得(id = \"x\")", "40060-1305"},
        {"@英雄獲得静穏(id = \"甲\")", "@英雄獲得静穏(id = \"x\")", "40060-1305"},
        {"@英雄変更(id1 = \"甲\", id2 = \"乙\")", "@英雄変更(id1 = \"甲\", id2 = \"x\")", "40060-1322"},
        {"@英雄除外(id = \"甲\")", "@英雄除外静穏(id = \"x\")", "40060-1333"},
        {"@都市獲得(id = \"町\")", "@都市獲得(id = \"x\")", "40060-1344"},
        {"@都市侵略(id = \"町\")", "@都市侵略(id = \"x\")", "40060-1355"},
        {"@宝具獲得(id = \"薬\")", "@宝具獲得(id = \"x\")", "40060-1366"},
        {"@商品追加(id = \"薬\")", "@商品追加(id = \"x\")", "40060-1383"},
        {"@商品削除(id = \"薬\")", "@商品削除(id = \"x\")", "40060-1400"},
        {"@キャラクリ(id = \"甲\")", "@キャラクリ(id = \"x\")", "40060-1437"},
        {"@キャラクリ静穏(id = \"甲\", num = 2)", "@キャラクリ静穏(id = \"x\")", "40060-1450"},
        {"@兵力設定静穏(id = \"甲\", num = 2)", "@兵力設定静穏(id = \"x\")", "40060-1463"},
        {"@英雄所属(id = \"甲\", 国 = \"赤\")", "@英雄所属(id = \"甲\", 国 = \"x\")", "40060-1478"},
        {"@英雄活動(id = \"甲\", 活動 = false)", "@英雄活動(id = \"x\")", "40060-1491"},
        {"@都市所属(id = \"町\", 国 = \"赤\")", "@都市所属(id = \"町\", 国 = \"x\")", "40060-1506"},
        {"@都市生産(id = \"町\", 資金 = 3)", "@都市生産(id = \"x\")", "40060-1519"},
        {"@防壁増減(id = \"町\", 防壁 = -3)", "@防壁増減(id = \"x\")", "40060-1532"},
        {"@戦場変更(id = \"町\", 戦場 = \"原\")", "@戦場変更(id = \"町\", 戦場 = \"x\")", "40060-1547"},
        {"@国活動(id = \"赤\")", "@国活動(id = \"x\")", "40060-1560"},
        {"@国関係(id = \"赤\", 関係 = \"同盟\")", "@国関係(id = \"赤\", 関係 = \"仲良し\")", "40059-1538"},
        {"@国征服(id = \"赤\")", "@国征服(id = \"赤\", 征服国 = \"x\")", "40060-1607"},
        {"@首都変更(id = \"赤\", 首都 = \"町\")", "@首都変更(id = \"赤\", 首都 = \"x\")", "40060-1622"},
        {"@自国変更(id = \"青\")", "@自国変更(id = \"x\")", "40060-1633"},
        {"@ボーナス(id = \"S\")", "@ボーナス(id = \"x\")", "40060-1656"},
        {"@トロフィー獲得(id = \"T\")", "@トロフィー獲得(id = \"x\")", "40060-1667"},
        {"@条件(判定 = \"a\", 実行 = @英雄獲得(id = \"甲\"))", "@条件(判定 = \"a\", 実行 = @英雄獲得(id = \"x\"))",
         "40060-1305"},
        {"@条件(実行 = @条件(実行 = @行動ポイント増加()))", "@条件(判定 = \"a\")", "40060-1938"},
        {"@戦闘_ユニット追加(unit = \"甲\", left = true, x = 1, y = 2, power = 5, near = true, lock = false)",
         "@戦闘_ユニット追加(unit = \"x\")", "40060-1733"},
        {"@戦闘_ユニット削除(unit = \"甲\")", "@戦闘_ユニット削除(unit = \"x\")", "40060-1744"},
        {"@戦闘_兵力全快(unit = \"甲\")", "@戦闘_兵力全快(unit = \"x\")", "40060-1763"},
        {"@戦闘_兵力変化(unit = \"甲\", rate = 0.5)", "@戦闘_兵力変化(unit = \"x\")", "40060-1776"},
        {"@戦闘_状態追加(unit = \"甲\", state = \"毒\")", "@戦闘_状態追加(unit = \"甲\", state = \"x\")", "40060-1803"},
        {"@戦闘_状態全体追加(state = \"毒\")", "@戦闘_状態全体追加(state = \"x\")", "40060-1818"},
        {"@戦闘_技追加(unit = \"甲\", tech = \"斬\")", "@戦闘_技追加(unit = \"甲\", tech = \"x\")", "40060-1833"},
        {"@戦闘_属性変化(unit = \"甲\", attribute = \"A\")", "@戦闘_属性変化(unit = \"甲\", attribute = \"x\")",
         "40060-1848"},
        {"@戦闘_行動予約(unit = \"甲\", tech = \"斬\", x = 1, y = 1, time = 3)", "@戦闘_行動予約(unit = \"甲\", tech = \"x\")",
         "40060-1889"},
        {"@戦闘_条件(判定 = \"a\", 実行 = @戦闘_中断())", "@戦闘_条件(実行 = @戦闘_ユニット削除(unit = \"x\"))",
         "40060-1744"},
        {"@戦闘_リスト制限(unit = \"x\")", "@戦闘_リスト許可(unit = \"x\")", "40060-1934"},
        {"{ @ゲーム終了(kind = \"a\"), @ムー大陸出現() }", "{ \"a\" }", "40060-1174"},
        {"{ }", "\"a\"", "40060-1192"},
        {"@スタッフロール(true_end = true)", "@未知()", "40060-1938"},
    };
    for (const auto& c : cases) {
        // The event id "x" can be used for both halves of a row, because ReadItem empties the
        // event table before each read.
        EXPECT_EQ(ReadItem(std::string("event id = \"x\", action = ") + c.good), "ok") << c.good;
        const std::string codes = ReadItem(std::string("event id = \"x\", action = ") + c.bad);
        // Here again "40059-0" only asks for a refusal. It marks the row that gives x as the text
        // "1" where a number is wanted.
        if (std::string(c.codes) == "40059-0") {
            EXPECT_NE(codes, "ok") << c.bad;
        } else {
            EXPECT_EQ(codes, c.codes) << c.bad;
        }
    }
    // A single command and a vector of one give the same list.
    ASSERT_EQ(ReadItem("event id = \"x\", action = @英雄獲得(id = \"甲\")"), "ok");
    // This has to be a copy. The next ReadItem clears the event table, and a reference into the
    // old event would be left dangling.
    const std::vector<CCommand> one = m_database.GetEvent("x").action;
    ASSERT_EQ(ReadItem("event id = \"x\", action = { @英雄獲得(id = \"甲\") }"), "ok");
    // Checked before `front()` is called, since `front()` on an empty vector is undefined
    // behaviour.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(m_database.GetEvent("x").action.front().ToText(), one.front().ToText());
}

// The expressions of `operate` must be separated by commas. Two calls with only a blank between
// them stop with 40060-2140, and a comma with nothing after it is refused as well, so the list
// cannot end in an empty expression.
TEST_F(CCampaignReadersTest, OperateListsAreCompiledExpressions) {
    ASSERT_EQ(ReadItem("event id = \"x\", operate = \"IsEventClear(\\\"a\\\"), IsMissionClear(\\\"b\\\")\""), "ok");
    EXPECT_EQ(m_database.GetEvent("x").operate.size(), 2u);
    EXPECT_EQ(ReadItem("event id = \"x\", operate = \"IsEventClear(\\\"a\\\") IsMissionClear(\\\"b\\\")\""),
              "40060-2140");
    EXPECT_NE(ReadItem("event id = \"x\", operate = \"IsEventClear(\\\"a\\\"),\""), "ok");
}

TEST_F(CCampaignReadersTest, TrophiesSuccessionsAndMedals) {
    // Both tables are emptied so that the numbers and ids below come from these files alone.
    // GetTrophyByNumber counts in the order of reading, and entries already there would shift the
    // numbers.
    m_database.trophies.clear();
    m_database.successions.clear();
    ASSERT_EQ(ReadFile("Trophy.txt",
                       {"#base_path \"../../Pic/\"", "trophy id = \"a\", 画像 = \"[ID].png\", 得点 = 3, 条件 = 1",
                        "trophy id = \"b\", 説明 = \"x\", アイコン = \"i.png\", 得点 = 4, 条件 = 0"},
                       OnTrophyEntry),
              "ok");
    // Numbers start at 0: "a" is 0 and "b" is 1, so 2 is the first number past the end and stops
    // with a code instead of returning anything.
    EXPECT_EQ(m_database.GetTrophyByNumber(1).id, "b");
    // "a" gives no label, and its id is used in its place.
    EXPECT_EQ(m_database.GetTrophy("a").label, "a");
    // The base path "../../Pic/" is put before the file name, and the stored path has a backslash
    // even though the definition was written with slashes.
    EXPECT_EQ(m_database.GetTrophy("a").image.GetRelativeString(), "Pic\\a.png");
    EXPECT_EQ(Codes([&] { (void)m_database.GetTrophyByNumber(2); }), "40055-759");
    ASSERT_EQ(ReadFile("Succession.txt",
                       {"#base_instruction succession 可視 = true, 得点 = 1",
                        "succession id = \"s1\", 順番 = 2, 名前 = \"[ID]!\"", "succession id = \"s2\", 順番 = 2, 名前 = \"b\""},
                       OnSuccessionEntry),
              "ok");
    EXPECT_EQ(m_database.successions.at("s1")->name, "s1!");
    // "s1" and "s2" both have 順番 = 2 and both are kept: the place in the order need not be unique,
    // only the id.
    EXPECT_EQ(m_database.successions.at("s2")->sequence, 2);
    ASSERT_EQ(ReadFile("Medal.txt", {"medal id = \"m\", 名前 = \"[ID]章\""}, OnMedalEntry), "ok");
    const CMedalDefinition& medal = *m_database.medals.at("m");
    // A medal with nothing but its id and name can be won multiple times by default, and its three
    // numbers start at zero; the sum below tests them together.
    EXPECT_TRUE(medal.multiple);
    EXPECT_EQ(medal.point + medal.condition + medal.value, 0);
    // The first row for each file relies on "a", "s1" and "m" still being stored from above, so
    // nothing is cleared here. The id "s3" is used by two rows: the second stops at the missing
    // name and not as a duplicate, so a refused succession is not left in the table.
    const struct {
        const char* file;
        std::vector<std::string> lines;
        DefinitionEntryHandler handler;
        const char* codes;
    } faults[] = {
        {"Trophy.txt", {"trophy id = \"a\", 得点 = 1, 条件 = 1"}, OnTrophyEntry, "40061-592"},
        {"Trophy.txt", {"trophy id = \"c\", 得点 = 1"}, OnTrophyEntry, "40061-596"},
        {"Succession.txt", {"succession id = \"s1\", 順番 = 1, 名前 = \"a\", 得点 = 1, 可視 = true"}, OnSuccessionEntry,
         "40061-670"},
        {"Succession.txt", {"succession id = \"s3\", 名前 = \"a\", 得点 = 1, 可視 = true"}, OnSuccessionEntry, "40061-674"},
        {"Succession.txt", {"succession id = \"s3\", 順番 = 1, 得点 = 1, 可視 = true"}, OnSuccessionEntry, "40061-684"},
        {"Medal.txt", {"medal id = \"m\", 名前 = \"a\""}, OnMedalEntry, "40061-761"},
        {"Medal.txt", {"medal id = \"n\", 得点 = 3"}, OnMedalEntry, "40061-775"},
    };
    for (const auto& f : faults) EXPECT_EQ(ReadFile(f.file, f.lines, f.handler), f.codes) << f.lines.front();
}

// The voice units of the story data, for the tests.
class CTestVoiceUnits : public CVoiceUnitTable {
public:
    bool HasVoiceUnit(const std::string& id) const override { return id == "声A" || id == "声B"; }
};

TEST_F(CCampaignReadersTest, VoiceSetsAndMusic) {
    WriteFile("v.ogg", {""});
    CTestVoiceUnits units;
    // The readers get a pointer to a local object. It has to stay set while voice sets are read
    // and is taken back before the test ends, so that no later test reads through a pointer to a
    // dead object.
    SetVoiceUnitTable(&units);
    // "声[ID]" in set "A" becomes 声A, which the table knows. Voices that leave out 声 or 条件 take
    // them from the base instruction. Set "B" has an empty body, which is allowed, while a missing
    // body is a fault (40061-863).
    const std::string codes =
        ReadFile("Voice.txt",
                 {"#base_path \"../../\"", "#base_instruction voice 声 = \"v.ogg\", 条件 = \"true\"",
                  "voice_set id = \"A\", config = \"声[ID]\" {",
                  "  voice 種類 = \"ＭＶＰ獲得\", 確率 = 150%",
                  "  voice 種類 = \"戦闘変身\", 条件 = \"Battle_IsLeft()\", 優先度 = 2",
                  "}",
                  "voice_set id = \"B\", config = \"声B\" {", "}",
                  "voice_set id = \"C\", config = \"声A\" {", "  voice 種類 = \"ＭＶＰ獲得\"", "}"},
                 OnVoiceSetEntry);
    ASSERT_EQ(codes, "ok");
    // The list of one situation is gathered across the voice sets in reading order, so ＭＶＰ獲得 gives
    // the voice of "A" and then that of "C". The pointer is null, not an empty list, for a
    // situation without voices, so callers must test it before use.
    const auto* mvp = m_database.FindSituationVoices(20);
    ASSERT_NE(mvp, nullptr);
    ASSERT_EQ(mvp->size(), 2u);
    EXPECT_EQ((*mvp)[0]->voiceSet, "A");
    EXPECT_EQ((*mvp)[1]->voiceSet, "C");
    // A rate above 100% is accepted for voices and music, 150% being stored as 1.5; the rate of an
    // event stops at 100%.
    EXPECT_FLOAT_EQ((*mvp)[0]->rate, 1.5f);
    EXPECT_EQ(m_database.FindSituationVoices(1), nullptr);
    EXPECT_EQ(m_database.GetVoiceSet("A").voices.size(), 2u);
    EXPECT_TRUE(m_database.GetVoiceSet("B").voices.empty());
    // These files have no base instruction, so the last row really lacks a condition and stops
    // with 40047-114. The row before it writes MVP in half-width letters: the situation name must
    // match the full-width spelling exactly.
    const struct {
        std::vector<std::string> lines;
        const char* codes;
    } faults[] = {
        {{"voice_set id = \"A\", config = \"声A\" {", "}"}, "40061-850"},
        {{"voice_set id = \"D\", config = \"声Z\" {", "}"}, "40061-858"},
        {{"voice_set id = \"D\", config = \"声A\""}, "40061-863"},
        {{"voice_set id = \"D\", config = \"声A\" {", "  line", "}"}, "40061-894"},
        {{"voice_set id = \"D\", config = \"声A\" {", "  \"x\"", "}"}, "40061-903"},
        {{"voice_set id = \"D\", config = \"声A\" {"}, "40061-903"},
        {{"voice_set id = \"D\", config = \"声A\" {", "  voice 種類 = \"MVP獲得\", 条件 = \"true\"", "}"}, "40061-929"},
        {{"voice_set id = \"D\", config = \"声A\" {", "  voice 種類 = \"英雄加入\"", "}"}, "40047-114"},
    };
    for (const auto& f : faults) {
        // A set may be stored before its body is read, so "D" is removed before each row. A
        // leftover would make the next row stop at the duplicate check, 40061-850. "A" has to
        // stay, because the first row needs it as the duplicate.
        m_database.voiceSets.erase("D");
        EXPECT_EQ(ReadFile("Voice.txt", f.lines, OnVoiceSetEntry), f.codes) << f.lines.front();
    }
    SetVoiceUnitTable(nullptr);
    ASSERT_EQ(ReadFile("BGM.txt",
                       {"#base_path \"../../\"", "bgm 曲 = \"v.ogg\", 種類 = \"MapEnemy\", 条件 = \"true\", 確率 = 150%",
                        "bgm 曲 = \"v.ogg\", 種類 = \"BattleMain\", 条件 = \"Battle_IsLeft()\""},
                       OnBgmEntry),
              "ok");
    // The music of a scene works like the voices of a situation: a list for MapEnemy, and a null
    // pointer for a scene for which nothing was read.
    EXPECT_FLOAT_EQ(m_database.FindSceneMusic(4)->front()->rate, 1.5f);
    EXPECT_EQ(m_database.FindSceneMusic(7), nullptr);
    EXPECT_EQ(ReadFile("BGM.txt", {"bgm 曲 = \"v.ogg\", 種類 = \"title\", 条件 = \"true\""}, OnBgmEntry), "40061-1092");
    EXPECT_NE(ReadFile("BGM.txt", {"bgm 種類 = \"Title\", 条件 = \"Battle_IsLeft()\""}, OnBgmEntry), "ok");
}
// A value the script language refuses while a condition runs stops with the
// engine's box naming the file, the line and the cause; a condition of an
// episode item names its own file and line as well.
TEST_F(CCampaignReadersTest, RefusedValueInConditionNamesItsPlace) {
    struct Case {
        const char* condition;
        const char* cause;
    };
    const Case cases[] = {
        {"Int(\\\"2\\\") >= 2", "a value of a type the operation does not take"},
        {"Bool(\\\"x\\\")", "a value of a type the operation does not take"},
    };
    for (const Case& c : cases) {
        m_database.events.clear();
        ASSERT_EQ(ReadFile("Event.txt", {"", std::string("event id = \"a\", タイミング = \"GameBegin\", 条件 = \"") +
                                                c.condition + "\""},
                           OnEventEntry),
                  "ok")
            << c.condition;
        EXPECT_EQ(Codes([&] { Holds(m_database.GetEvent("a").condition); }), "40047-132") << c.condition;
        EXPECT_NE(LastBoxText().find("Event.txt (2)"), std::string::npos) << LastBoxText();
        EXPECT_NE(LastBoxText().find(c.cause), std::string::npos) << LastBoxText();
    }
    m_database.events.clear();
    ASSERT_EQ(ReadItem("event id = \"e\", begin = \"Int(\\\"2\\\") >= 2\""), "ok");
    EXPECT_EQ(Codes([&] { Holds(m_database.GetEvent("e").condition); }), "40047-132");
    // The item is on the third line of the text that ReadItem builds, after the base instruction
    // and the episode head.
    EXPECT_NE(LastBoxText().find("(3)"), std::string::npos) << LastBoxText();
}
// The bonus list: each entry's fields, the condition compiled for the
// scripts, the step as a fraction; a repeated id, an unknown item and a
// step out of range stop at their line.
TEST_F(CCampaignReadersTest, BonusListFromItsFile) {
    ASSERT_EQ(ReadFile("Bonus.txt",
                       {"#base_instruction bonus 説明 = \"[ID]の説明\"",
                        "bonus id = \"薬箱\", 宝 = \"薬\", 条件 = \"true\"",
                        "bonus id = \"強敵\", 条件 = \"false\", 効果 = true, 戦力率 = 20%", "bonus id = \"空\""},
                       OnBonusEntry),
              "ok");
    // GetBonus returns a more general type, and the cast reaches the fields of the definition. A
    // cast to a reference throws std::bad_cast on a wrong type, so the test would fail here and
    // not read foreign memory.
    const auto& box = dynamic_cast<const CBonusDefinition&>(m_database.GetBonus("薬箱"));
    EXPECT_EQ(box.explanation, "薬箱の説明");
    EXPECT_EQ(box.item, "薬");
    EXPECT_FALSE(box.getEffect);
    EXPECT_TRUE(Holds(box.condition));
    const auto& hard = dynamic_cast<const CBonusDefinition&>(m_database.GetBonus("強敵"));
    EXPECT_TRUE(hard.getEffect);
    // 20% is stored as the fraction 0.2, a value that has no exact binary form; the comparison
    // therefore allows the small rounding that EXPECT_DOUBLE_EQ accepts.
    EXPECT_DOUBLE_EQ(hard.powerRateStep, 0.2);
    EXPECT_FALSE(Holds(hard.condition));
    // The entry "空" gives no condition. That is no fault for a bonus, unlike a mission, and the
    // condition can be asked whether it is empty.
    EXPECT_TRUE(dynamic_cast<const CBonusDefinition&>(m_database.GetBonus("空")).condition.IsEmpty());
    struct Case {
        const char* entry;
        const char* codes;
    };
    // The first row needs 薬箱 from the good file above, so the bonuses are not cleared. -100% and
    // 1001% lie just outside the two ends of the range. The condition "1" is refused while the
    // file is read, because a number is no truth value.
    const Case cases[] = {
        {"bonus id = \"薬箱\"", "40061-1210"},
        {"bonus id = \"x\", 宝 = \"無\"", "40061-1214"},
        {"bonus id = \"x\", 戦力率 = -100%", "40061-1218"},
        {"bonus id = \"x\", 戦力率 = 1001%", "40061-1218"},
        {"bonus id = \"x\", 条件 = \"1\"", "40047-120"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadFile("Bonus.txt", {"", c.entry}, OnBonusEntry), c.codes) << c.entry;
        EXPECT_NE(LastBoxText().find("Bonus.txt (2)"), std::string::npos) << LastBoxText();
    }
}
// A refused key names itself, and a value out of its range shows the value
// as written and the range it must keep, with the file and line in the box.
TEST_F(CCampaignReadersTest, KeyAndRangeRefusalsNameTheKeyAndTheValue) {
    // Must come before the reads: the tests that look for a cause on standard error call it first.
    InstallErrorCauseReporting();
    const std::string spot = "スポット = \"野\", 種類 = \"探\", 名前 = \"n\", 条件 = \"true\"";
    // The cause repeats the value as the file has it, percent sign included. The row with 1000.5%
    // shows that the limit is not applied to a rounded value: half a percent above 1000% is
    // already refused.
    const struct {
        const char* file;
        std::string entry;
        DefinitionEntryHandler handler;
        const char* codes;
        const char* cause;
    } cases[] = {
        {"Mission.txt", "mission id = \"m\", 資金 = -1, " + spot, OnMissionEntry, "40061-225",
         "資金 = -1 is out of its range (0 or more)"},
        {"Mission.txt", "mission id = \"m\", 人数 = -7, " + spot, OnMissionEntry, "40061-241",
         "人数 = -7 is out of its range (0 or more)"},
        {"Mission.txt", "mission id = \"m\", スポット = \"野\", 種類 = \"探\", 条件 = \"true\"", OnMissionEntry,
         "40061-210", "the key 名前 is missing"},
        {"Event.txt", "event id = \"a\", タイミング = \"GameBegin\", 条件 = \"true\", 確率 = 101%", OnEventEntry,
         "40061-383", "確率 = 101% is out of its range (0% to 100%)"},
        {"Bonus.txt", "bonus id = \"x\", 戦力率 = -100%", OnBonusEntry, "40061-1218",
         "戦力率 = -100% is out of its range (-99% to 1000%)"},
        {"Bonus.txt", "bonus id = \"x\", 戦力率 = 1000.5%", OnBonusEntry, "40061-1218",
         "戦力率 = 1000.5% is out of its range"},
        {"Succession.txt", "succession id = \"s\", 名前 = \"a\", 得点 = 1, 可視 = true", OnSuccessionEntry,
         "40061-674", "the key 順番 is missing"},
        {"Succession.txt", "succession id = \"s\", 順番 = 1, 得点 = 1, 可視 = true", OnSuccessionEntry, "40061-684",
         "the key 名前 is missing"},
        {"Medal.txt", "medal id = \"m\", 得点 = 1", OnMedalEntry, "40061-775", "the key 名前 is missing"},
    };
    for (const auto& c : cases) {
        // The rows reuse a few short ids across the files. All tables that these handlers fill are
        // emptied, so a row cannot be refused as a duplicate in place of the fault it tests.
        m_database.missions.clear();
        m_database.events.clear();
        m_database.successions.clear();
        m_database.medals.clear();
        m_database.bonuses.clear();
        std::string errors;
        // `errors` is filled as a side effect of Capturing, so it is looked at only in the
        // statements after this one; the message of this check prints the entry instead.
        EXPECT_EQ(Capturing([&] { return ReadFile(c.file, {"", c.entry}, c.handler); }, errors), c.codes) << c.entry;
        // Tells a missing cause line apart from a cause with the wrong words, which ExpectCause
        // checks next.
        ASSERT_NE(errors.find("[cause] "), std::string::npos) << errors;
        ExpectCause(errors, c.cause);
        EXPECT_NE(LastBoxText().find(std::string(c.file) + " (2)"), std::string::npos) << LastBoxText();
    }
}

// The readers' other refusals name what they refuse too, never only the
// entry: a word none of those a key takes, a key the entry lacks, a key
// given where it has no meaning, an item placed where it cannot stand.
TEST_F(CCampaignReadersTest, OtherRefusalsSayWhatTheyRefuse) {
    InstallErrorCauseReporting();
    const struct {
        const char* file;
        std::string entry;
        DefinitionEntryHandler handler;
        const char* cause;
    } cases[] = {
        {"Event.txt", "event id = \"b\", タイミング = \"GameBegin\", 基本条件 = \"x\", 条件 = \"true\"", OnEventEntry,
         "基本条件 = x is given, but the timing GameBegin takes none"},
        {"BGM.txt", "bgm 曲 = \"a.ogg\", 種類 = \"Nowhere\"", OnBgmEntry, "種類 = Nowhere is no music scene"},
        {"ItemMix.txt", "itemmix id1 = \"a\", id2 = \"b\"", OnItemMixEntry, "the key mixed is missing"},
        {"Attribute.txt", "attribute id = \"火\", 種類 = \"Neither\", 名前 = \"火\"", OnAttributeEntry,
         "種類 = Neither is none of Attack, Defense, Both"},
        {"TechKind.txt", "tech_kind id = \"k\", 名前 = \"n\", 系統 = \"回復\", 属性 = \"火\"", OnTechKindEntry,
         "属性 = 火 is given to a kind whose 系統 is not 攻撃"},
    };
    for (const auto& c : cases) {
        m_database.events.clear();
        m_database.attributes.clear();
        m_database.techKinds.clear();
        std::string errors;
        EXPECT_NE(Capturing([&] { return ReadFile(c.file, {"", c.entry}, c.handler); }, errors), "ok") << c.entry;
        ExpectCause(errors, c.cause);
        EXPECT_NE(LastBoxText().find(std::string(c.file) + " (2)"), std::string::npos) << LastBoxText();
    }
    // Items of an episode placed where they cannot stand, and a word no
    // item has.
    const struct {
        const char* item;
        const char* cause;
    } items[] = {
        {"wait turn = 1", "wait stands before any event or mission of its block"},
        {"multi clear = \"FREE\" { wait turn = 1 }", "wait is placed outside a serial block"},
        {"multi clear = \"FREE\" { border begin = \"true\" }", "border is placed outside a serial block"},
        {"frob", "\"frob\" is none of event, mission, multi, serial, battle, episode_begin, border, wait"},
    };
    for (const auto& c : items) {
        std::string errors;
        EXPECT_NE(Capturing([&] { return ReadItem(c.item); }, errors), "ok") << c.item;
        ExpectCause(errors, c.cause);
    }
}

// A file read by its full path (as a tool reads its temporary copy of the
// data folder) is named in the box below the data folder, with "/".
TEST_F(CCampaignReadersTest, BoxNamesTheFileBelowTheDataFolder) {
    WriteDefine("Bonus.txt", {"", "bonus id = \"x\", 戦力率 = 1001%"});
    // The reader is called directly with the full path, since the point is how a long path is
    // shortened for the box. Codes turns the stop into the text that is compared.
    const std::string codes = Codes(
        [&] { ReadDefinitionFile(m_database, CPath(GetBaseFolder() + "ZELGame\\Define\\Bonus.txt"), m_context, OnBonusEntry); });
    EXPECT_EQ(codes, "40061-1218");
    // The "\n" belongs to the test: it shows that the name starts its line in the box, with no
    // folder in front. Without it, the full path with slashes would match too.
    EXPECT_NE(LastBoxText().find("\nZELGame/Define/Bonus.txt (2)"), std::string::npos) << LastBoxText();
}

// The episode file's own keys are named the same way.
TEST_F(CCampaignReadersTest, EpisodeKeysOutOfRangeAreNamed) {
    InstallErrorCauseReporting();
    const struct {
        const char* item;
        const char* cause;
    } cases[] = {
        {"event id = \"x\", rate = 101%", "rate = 101% is out of its range (0% to 100%)"},
        {"mission id = \"a\", name = \"n\", spot = \"野\", kind = \"探\", money = -2 { }",
         "money = -2 is out of its range (0 or more)"},
        {"mission id = \"a\", name = \"n\", spot = \"野\", kind = \"探\", member = -1 { }",
         "member = -1 is out of its range (0 or more)"},
        {"mission id = \"a\", spot = \"野\", kind = \"探\" { }", "the key name is missing"},
    };
    for (const auto& c : cases) {
        // Three rows use the mission id "a", and ReadItem leaves the missions in place.
        m_database.missions.clear();
        testing::internal::CaptureStderr();
        EXPECT_NE(ReadItem(c.item), "ok") << c.item;
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find(c.cause), std::string::npos) << errors;
    }
}
} // namespace
