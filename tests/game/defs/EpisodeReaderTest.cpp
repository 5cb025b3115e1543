/*
 * These tests read episode files and check the conditions the reader builds for events, missions
 * and episodes. Handwritten cases set the player's progress in m_progress and compare each
 * condition with the block rules written out in C++. Other cases cover the fault codes, very long
 * bodies and the heap blocks spent per record. The last test generates random nested episodes
 * together with their expected rules, and compares both over random progress. Since the database
 * lives as long as the test, tests that read several files clear its records or use fresh ids.
 */
#include "EpisodeTestSupport.h"

#include "game/defs/RosterPage.h"
#include "support/CountingNew.h"

#include <functional>
#include <set>

namespace {
// Holds and Valid answer from m_progress, so a test changes that and asks again without reading
// the file a second time. The small helpers here read the same maps, to state the expected value.
class CEpisodeTest : public CCampaignTest {
protected:
    // Every combination of the events in `events` cleared (with `elapse`
    // turns since) and the missions in `valid` valid: `check` runs once per
    // combination.
    void ForEachState(const std::vector<std::string>& events, const std::vector<std::string>& valid,
                      const std::function<void(const std::string&)>& check) {
        // The low bits stand for the events and the bits above them for the missions. Five events
        // and one mission give 64 combinations, each with three elapse values, so 192 checks. The
        // cost doubles with every name added, and the shift needs the count to stay below 32.
        const size_t count = events.size() + valid.size();
        for (uint32_t bits = 0; bits < (1u << count); ++bits) {
            for (int32_t elapse : {0, 1, 2}) {
                m_progress.clearedEvents.clear();
                m_progress.validMissions.clear();
                std::string state;
                for (size_t i = 0; i < events.size(); ++i) {
                    if (bits & (1u << i)) {
                        // Within one state all cleared events share the same elapse, so these
                        // states do not cover events cleared at different times.
                        m_progress.clearedEvents[events[i]] = elapse;
                        state += events[i] + "@" + std::to_string(elapse) + " ";
                    }
                }
                for (size_t i = 0; i < valid.size(); ++i) {
                    if (bits & (1u << (events.size() + i))) {
                        m_progress.validMissions.insert(valid[i]);
                        state += "valid:" + valid[i] + " ";
                    }
                }
                check(state);
            }
        }
    }
    bool Cleared(const std::string& event) const { return m_progress.clearedEvents.count(event) != 0; }
    // An event not cleared gives -1, which is below every wait, even one of 0 turns.
    int32_t Elapse(const std::string& event) const {
        auto found = m_progress.clearedEvents.find(event);
        return found == m_progress.clearedEvents.end() ? -1 : found->second;
    }
    bool IsValid(const std::string& mission) const { return m_progress.validMissions.count(mission) != 0; }
};

// Starts with a comma so that it can be appended directly after the last key of an item.
const std::string kTiming = ", timing = \"ゲーム開始\"";

// In a serial body each item waits for the one before it. The wait adds turns to that, and the
// border adds a begin and an end.
TEST_F(CEpisodeTest, SerialBodiesWaitForTheItemBeforeBordersAndWaits) {
    ASSERT_EQ(ReadEpisode({"#base_instruction event script = \"None\"",
                           "episode id = \"E\" {",
                           "  event id = \"a\"" + kTiming,
                           "  wait turn = 2",
                           "  event id = \"b\"" + kTiming,
                           "  border begin = \"IsMissionValid(\\\"gate\\\")\", end = \"IsEventClear(\\\"stop\\\")\"",
                           "  event id = \"c\"" + kTiming,
                           "  event id = \"d\"" + kTiming,
                           "}"}),
              "ok");
    const CEpisodeDefinition& episode = m_database.GetEpisode("E");
    EXPECT_EQ(episode.events, (std::vector<std::string>{"a", "b", "c", "d"}));
    ForEachState({"a", "b", "c", "d", "stop"}, {"gate"}, [&](const std::string& state) {
        EXPECT_TRUE(Holds(episode.startCondition)) << state;
        EXPECT_TRUE(Valid("a")) << state;
        // The wait puts two turns on top of a's clear: with a cleared at elapse 1, b is not valid
        // yet.
        EXPECT_EQ(Valid("b"), Elapse("a") >= 2 && Cleared("a")) << state;
        // The border reaches the items after it, not the one before.
        EXPECT_EQ(Valid("c"), IsValid("gate") && Cleared("b") && !Cleared("stop")) << state;
        // The border's begin counts only for the next item: d needs c but no longer the gate. Its
        // end goes on, so "stop" closes c and d alike.
        EXPECT_EQ(Valid("d"), Cleared("c") && !Cleared("stop")) << state;
        // The episode is cleared by its last item alone. "stop" makes d invalid but does not undo
        // a clear that already happened.
        EXPECT_EQ(Holds(episode.clearCondition), Cleared("d")) << state;
    });
}

// Five items follow each other in the episode body, four of them blocks, and each waits only for
// the completion of the one before. So f does not ask for "go" again, and a state with a1 and a2
// cleared makes it valid even when "go" is not.
TEST_F(CEpisodeTest, MultiBlocksCompleteByAndFreeOrTheirClearCondition) {
    ASSERT_EQ(ReadEpisode({"#base_instruction event script = \"None\"",
                           "episode id = \"E\", begin = \"IsEventClear(\\\"go\\\")\" {",
                           "  multi {",
                           "    event id = \"a1\"" + kTiming,
                           "    event id = \"a2\"" + kTiming,
                           "  }",
                           "  multi clear = \"FREE\" {",
                           "    event id = \"f\"" + kTiming,
                           "  }",
                           "  event id = \"n\"" + kTiming,
                           "  multi clear = \"IsEventClear(\\\"x\\\")\", leave = true {",
                           "    event id = \"l\"" + kTiming,
                           "  }",
                           "  multi clear = \"IsEventClear(\\\"y\\\")\" {",
                           "    event id = \"s\"" + kTiming,
                           "  }",
                           "}"}),
              "ok");
    const CEpisodeDefinition& episode = m_database.GetEpisode("E");
    ForEachState({"go", "a1", "a2", "n", "x", "y"}, {}, [&](const std::string& state) {
        const bool go = Cleared("go");
        EXPECT_EQ(Holds(episode.startCondition), go) << state;
        EXPECT_EQ(Valid("a1"), go) << state;
        EXPECT_EQ(Valid("a2"), go) << state;
        // "AND" completes when both are cleared; "FREE" as soon as it starts.
        EXPECT_EQ(Valid("f"), Cleared("a1") && Cleared("a2")) << state;
        EXPECT_EQ(Valid("n"), Cleared("a1") && Cleared("a2")) << state;
        // With "leave" the items stay valid after the clear condition holds.
        EXPECT_EQ(Valid("l"), Cleared("n")) << state;
        // Without it, they stop being valid.
        EXPECT_EQ(Valid("s"), Cleared("x") && !Cleared("y")) << state;
        // The last block completes by its own clear condition, whether or not s was ever cleared
        // or the block had begun.
        EXPECT_EQ(Holds(episode.clearCondition), Cleared("y")) << state;
    });
}

// C stands last in the file on purpose: an episode_begin that names an episode already read is a
// fault, 40060-1993 in the table of faults below.
TEST_F(CEpisodeTest, BeginningsFromOtherEpisodesJoinAndBattleBlocksWaitForNothing) {
    ASSERT_EQ(ReadEpisode({"#base_instruction event script = \"None\"",
                           "episode id = \"A\" {",
                           "  event id = \"a\"" + kTiming,
                           "  episode_begin id = \"C\"",
                           "  battle id = \"戦\", begin = \"IsEventClear(\\\"a\\\")\" {",
                           "    event id = \"w\", timing = \"BattleBegin\", end = \"Battle_IsLeft()\"",
                           "  }",
                           "  event id = \"b\"" + kTiming,
                           "}",
                           "episode id = \"B\" {",
                           "  event id = \"c\"" + kTiming,
                           "  episode_begin id = \"C\"",
                           "}",
                           "episode id = \"C\", begin = \"IsEventClear(\\\"z\\\")\" {",
                           "}"}),
              "ok");
    const CEpisodeDefinition& a = m_database.GetEpisode("A");
    const CEpisodeDefinition& c = m_database.GetEpisode("C");
    // The battle's event is listed with the episode's own, in the order of the file.
    EXPECT_EQ(a.events, (std::vector<std::string>{"a", "w", "b"}));
    // The event takes the id of the battle block around it as its key.
    EXPECT_EQ(m_database.GetEvent("w").key, "戦");
    // Battle_IsLeft() answers from m_battle and not from the progress, so it needs a loop outside
    // ForEachState.
    for (bool left : {false, true}) {
        m_battle.left = left;
        ForEachState({"a", "c", "z"}, {}, [&](const std::string& state) {
            // Both beginnings and C's own "begin".
            EXPECT_EQ(Holds(c.startCondition), Cleared("a") && Cleared("c") && Cleared("z")) << state;
            // An empty body is cleared as soon as it starts.
            EXPECT_EQ(Holds(c.clearCondition), Holds(c.startCondition)) << state;
            // The battle's functions reach its events' conditions.
            EXPECT_EQ(Valid("w"), !left && Cleared("a")) << state;
            // The battle block between a and b does not count as a step: b waits for a, and w does
            // not matter.
            EXPECT_EQ(Valid("b"), Cleared("a")) << state;
        });
    }
}

TEST_F(CEpisodeTest, ConditionsAreTreesCallingTheProgressFunctions) {
    ASSERT_EQ(ReadEpisode({"episode id = \"E\" {",
                           "  event id = \"a\", script = \"None\"" + kTiming,
                           "  wait turn = 3",
                           "  mission id = \"m\", name = \"[Spot]\", spot = \"野\", kind = \"探\" {",
                           "  }",
                           "  wait turn = 1",
                           "  event id = \"b\", script = \"None\"" + kTiming,
                           "}"}),
              "ok");
    // Each new term goes in front of the older ones, so the wait's term comes before the plain
    // clear of the same event.
    EXPECT_EQ(m_database.GetMission("m").condition.ToText(),
              "(IsEventClearElapse(\"a\",3)&&IsEventClear(\"a\"))");
    // A mission as predecessor gives the mission functions in place of the event ones, with the
    // same shape.
    EXPECT_EQ(m_database.GetEvent("b").condition.ToText(),
              "(IsMissionClearElapse(\"m\",1)&&IsMissionClear(\"m\"))");
    EXPECT_EQ(m_database.GetEpisode("E").clearCondition.ToText(), "IsEventClear(\"b\")");
    // An episode with no begin, which no other episode begins, has the constant true and not an
    // empty condition.
    EXPECT_EQ(m_database.GetEpisode("E").startCondition.ToText(), "true");
    // The roster's story page shows them with full-width brackets and "&"
    // doubled for its markup.
    const std::string page = MakeRosterPage(m_database);
    // Both "&" of "&&" are doubled, which makes four. The quotes inside have a backslash, as the
    // text stands within a quoted string of the page.
    EXPECT_NE(page.find("3）&&&&IsEventClear（\\\"a\\\"））\""), std::string::npos);
    EXPECT_NE(page.find("\"E: true → IsEventClear（\\\"b\\\"）\""), std::string::npos);
}

// The items that set the conditions of earlier missions.
TEST_F(CEpisodeTest, AfterAndExclusiveJoinTheNamedMissionsConditions) {
    // The mission named by "after" and "exclusive" has to exist first, so it is read from a file
    // of its own. Its condition "true" leaves the outcome to the two joined terms.
    ASSERT_EQ(ReadFile("Mission.txt", {"mission id = \"old\", スポット = \"野\", 種類 = \"探\", 名前 = \"古\", 条件 = \"true\""},
                       OnMissionEntry),
              "ok");
    ASSERT_EQ(ReadEpisode({"#base_instruction event script = \"None\"",
                           "episode id = \"E\" {",
                           "  multi clear = \"FREE\" {",
                           "    mission id = \"m1\", name = \"一\", spot = \"野\", kind = \"探\", exclusive = \"old\" {",
                           "    }",
                           "    event id = \"e\", after = \"old\"" + kTiming,
                           "  }",
                           "}"}),
              "ok");
    // "after" adds that e is cleared, and "exclusive" adds that m1 is not valid. Either one alone
    // is enough to close "old".
    ForEachState({"e"}, {"m1"}, [&](const std::string& state) {
        EXPECT_EQ(Valid("old"), Cleared("e") && !IsValid("m1")) << state;
    });
}

TEST_F(CEpisodeTest, EveryFaultNamesItsLine) {
    // A complete mission head, so that the row using it can only fail at the mission nested
    // inside.
    const std::string mission = "mission id = \"m\", name = \"n\", spot = \"野\", kind = \"探\"";
    // A wait needs an item before it in a serial body. As the first item it gets 40060-2032, and
    // so does a second wait in a row, because the first one used up the predecessor. Inside a
    // multi block it is refused under a code of its own.
    const struct {
        std::vector<std::string> lines;
        const char* codes;
    } cases[] = {
        {{"episode_x id = \"E\" {", "}"}, "40060-144"},
        {{"\"text\""}, "40060-148"},
        {{"# include 3"}, "40060-93"},
        {{"# base_instruction \"x\""}, "40060-104"},
        {{"# base_folder \"x\""}, "40047-174"},
        {{"episode id = \"E\" {", "}", "episode id = \"E\" {", "}"}, "40060-195"},
        {{"episode id = \"E\""}, "40060-381"},
        {{"episode id = \"E\" {", mission + " {", "  mission id = \"m2\" {", "}", "}", "}"}, "40060-412"},
        {{"battle id = \"戦\" {", "  battle id = \"戦\" {", "  }", "}"}, "40060-426"},
        {{"episode id = \"E\" {", "  item id = \"x\"", "}"}, "40060-443"},
        {{"episode id = \"E\" {", "  )"}, "40060-478"},
        {{"episode id = \"E\" {", "  \"x\""}, "40060-482"},
        {{"episode id = \"E\" {", "}", "episode id = \"F\" {", "  episode_begin id = \"E\"", "}"}, "40060-1993"},
        {{"episode id = \"E\" {", "  episode_begin id = \"G\"", "}"}, "40060-46"},
        {{"episode id = \"E\" {", "  multi {", "    border begin = \"true\"", "  }", "}"}, "40060-2007"},
        {{"episode id = \"E\" {", "  multi {", "    wait turn = 1", "  }", "}"}, "40060-2030"},
        {{"episode id = \"E\" {", "  wait turn = 1", "}"}, "40060-2032"},
        {{"episode id = \"E\" {", "  event id = \"a\", script = \"None\"" + kTiming, "  wait turn = 1", "  wait turn = 1", "}"},
         "40060-2032"},
        {{"episode id = \"E\" {", "  battle id = \"無\" {", "  }", "}"}, "40060-2088"},
        {{"episode id = \"E\", begin = \"1\" {", "}"}, "40047-120"},
        {{"episode id = \"E\" {", "  multi clear = \"\" {", "  }", "}"}, "40047-114"},
    };
    for (const auto& c : cases) {
        // The rows use the ids E and m again and again. Records left from an earlier row would
        // turn the next one into a duplicate, 40060-195.
        m_database.episodes.clear();
        m_database.missions.clear();
        EXPECT_EQ(ReadEpisode(c.lines), c.codes) << c.lines.front();
    }
    EXPECT_NE(LastBoxText().find("Episode.txt"), std::string::npos);
}

// Include cycles, deep blocks and long joins end in their boxes, quickly.
TEST_F(CEpisodeTest, HostileStructuresAreRefused) {
    // The two files include each other, and Episode.txt only leads into the circle. The check must
    // therefore look at the whole chain of open files and not just at the first one.
    WriteDefine("Self.txt", {"#include \"Other.txt\""});
    WriteDefine("Other.txt", {"#include \"Self.txt\""});
    EXPECT_EQ(ReadEpisode({"#include \"Self.txt\""}), "40060-97");
    // The episode's own body and 80 serial blocks make 81 open levels.
    EXPECT_EQ(ReadEpisode({"episode id = \"E\" " + Repeat("{ serial ", 80) + "{" + Repeat("}", 82)}), "40060-386");
}

// A chain of borders has no length limit: the beginning of what follows
// them holds while every border's does, however many there are.
TEST_F(CEpisodeTest, BorderChainsOfAnyLengthHoldWhileEveryBorderDoes) {
    // The directive supplies script and timing, so the event at the end needs nothing but its id.
    std::vector<std::string> lines = {"#base_instruction event script = \"None\", timing = \"ゲーム開始\"",
                                      "episode id = \"E\" {"};
    // Far more terms than a condition handled by one nested call per term could be sure to survive
    // when it is evaluated, printed or freed.
    const int count = 20000;
    for (int i = 0; i < count; ++i)
        lines.push_back("border begin = \"IsEventClear(\\\"b" + std::to_string(i) + "\\\")\", end = \"false\"");
    lines.push_back("event id = \"last\"");
    lines.push_back("}");
    ASSERT_EQ(ReadEpisode(lines), "ok");
    const CExpression& condition = m_database.events.at("last")->condition;
    // No border's event is cleared yet. The end "false" of each border never closes anything, so
    // only the begins decide.
    EXPECT_FALSE(Holds(condition));
    for (int i = 0; i < count; ++i) m_progress.clearedEvents["b" + std::to_string(i)] = 0;
    EXPECT_TRUE(Holds(condition));
    // A term from the middle, b10000, must count as much as those at the ends.
    m_progress.clearedEvents.erase("b" + std::to_string(count / 2));
    EXPECT_FALSE(Holds(condition));
    // The text names every border, the latest first.
    const std::string text = condition.ToText();
    EXPECT_LT(text.find("\"b19999\""), text.find("\"b0\""));
}

TEST_F(CEpisodeTest, AnAndBlockOfManyEventsIsOneFlatChain) {
    std::vector<std::string> lines = {"#base_instruction event script = \"None\", timing = \"ゲーム開始\"",
                                      "episode id = \"E\" {", "multi {"};
    const int count = 20000;
    for (int i = 0; i < count; ++i) lines.push_back("event id = \"e" + std::to_string(i) + "\"");
    lines.push_back("}");
    lines.push_back("}");
    ASSERT_EQ(ReadEpisode(lines), "ok");
    const CEpisodeDefinition& episode = m_database.GetEpisode("E");
    // Printed as the script prints its own chain of "&&", the latest first.
    const std::string text = episode.clearCondition.ToText();
    // A chain of n terms has n - 1 opening brackets, all at the front. Three events would print as
    // ((e2&&e1)&&e0), each shortened here to its id, so 20000 events start with 19999 brackets.
    const std::string head = std::string(count - 1, '(') + "IsEventClear(\"e19999\")&&IsEventClear(\"e19998\"))&&";
    const std::string tail = "&&IsEventClear(\"e1\"))&&IsEventClear(\"e0\"))";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // If the text were shorter than the tail, the subtraction below would wrap round and substr
    // would throw, so the test stops here instead.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    for (int i = 0; i < count; ++i) m_progress.clearedEvents["e" + std::to_string(i)] = 0;
    EXPECT_TRUE(Holds(episode.clearCondition));
    // e0 is the last term of the printed chain, so this shows that evaluation reaches the very
    // end.
    m_progress.clearedEvents.erase("e0");
    EXPECT_FALSE(Holds(episode.clearCondition));
}

// What one more record costs the reader in heap blocks: the difference of
// two files of n and 2n records, over n. The file's text, the reading's
// state and the episode record are the same in both, so only the records'
// own blocks count: the record and its table entry, its items' parameters
// and its condition's term. A reader that builds a tree of nodes per term
// or copies strings per record shows here.
TEST_F(CEpisodeTest, EachRecordOfALongBodyCostsAFewBlocks) {
    // One kind of record to measure. The item function writes the line for a given id, so the same
    // loop can serve events and missions.
    struct Case {
        const char* what;
        const char* block; // the body the records stand in
        std::function<std::string(const std::string&)> item;
        int64_t bound; // heap blocks per record
    };
    const std::vector<Case> cases = {
        {"events of an AND block", "multi {", [](const std::string& id) { return "event id = \"" + id + "\""; }, 10},
        {"events of a serial block", "serial {", [](const std::string& id) { return "event id = \"" + id + "\""; }, 10},
        {"events of a FREE block", "multi clear = \"FREE\" {",
         [](const std::string& id) { return "event id = \"" + id + "\""; }, 10},
        {"missions of an AND block", "multi {",
         [](const std::string& id) {
             return "mission id = \"" + id + "\", name = \"[Spot]\", spot = \"野\", kind = \"探\" { }";
         },
         18},
    };
    // Counts on through all cases and passes and goes into every id. Events and missions of
    // earlier passes stay in the database, and ids used twice would collide with them.
    int file = 0;
    for (const Case& c : cases) {
        int64_t counts[2] = {};
        const int base = 500;
        for (int pass = 0; pass < 2; ++pass) {
            const std::string episode = "E" + std::to_string(++file);
            std::vector<std::string> lines = {"#base_instruction event script = \"None\", timing = \"ゲーム開始\"",
                                              "episode id = \"" + episode + "\" {", c.block};
            // 500 records in the first pass and 1000 in the second.
            const int count = base * (pass + 1);
            for (int i = 0; i < count; ++i) lines.push_back(c.item(episode + "_" + std::to_string(i)));
            lines.push_back("}");
            lines.push_back("}");
            WriteDefine("Episode.txt", lines);
            // Both passes have to start with the same empty cache, or paths remembered from the
            // first would change the count of the second.
            ClearDefinitionPathCache();
            // Declared outside the counted part, so the result can be checked after counting has
            // ended.
            std::string codes;
            counts[pass] = CountAllocations([&] {
                codes = Codes([&] { ReadEpisodeFile(m_database, DefinePath("Episode.txt"), m_context); });
            });
            ASSERT_EQ(codes, "ok") << c.what;
            // The episodes read before stay: each pass's file names only its own.
            m_database.episodes.clear();
        }
        // What both passes have in common cancels out. With counts of 4600 and 9100, for example,
        // the 500 extra records cost 4500 blocks, or 9 each. The division drops the remainder, so
        // a true 10.9 still passes a bound of 10.
        const int64_t perRecord = (counts[1] - counts[0]) / base;
        EXPECT_LE(perRecord, c.bound) << c.what << ": " << counts[0] << " and " << counts[1] << " blocks";
        std::printf("[ blocks   ] %s: %lld a record\n", c.what, static_cast<long long>(perRecord));
    }
}
} // namespace

// Random nested episode files against a small evaluator of the block rules
// written here over the same structure: every event's and mission's valid
// condition and every episode's start and clear condition agree over random
// cleared sets.
namespace {
// The evaluator's own copy of the progress. Events and missions share one map, which works because
// the generator gives their ids different first letters.
struct CState {
    std::map<std::string, int32_t> cleared; // id → turns since its clear
    std::set<std::string> valid;
};
using CRule = std::function<bool(const CState&)>; // empty: no condition

// An empty rule means no condition and drops out of the join; two empty rules give an empty one.
// The operands are captured by copy, so a rule already made keeps its meaning when a block's start
// is replaced later.
CRule And(const CRule& a, const CRule& b) {
    if (a && b) return [a, b](const CState& s) { return a(s) && b(s); };
    return a ? a : b;
}
// The opposite of no condition is still no condition, not "false": an item without an end is never
// closed by it.
CRule Not(const CRule& a) {
    if (!a) return a;
    return [a](const CState& s) { return !a(s); };
}
CRule Cleared(const std::string& id) {
    return [id](const CState& s) { return s.cleared.count(id) != 0; };
}
// The -1 for an id not cleared means that a wait of 0 turns still requires the clear.
CRule Elapsed(const std::string& id, int32_t turns) {
    return [id, turns](const CState& s) {
        auto found = s.cleared.find(id);
        return (found == s.cleared.end() ? -1 : found->second) >= turns;
    };
}
bool Eval(const CRule& rule, const CState& state) { return !rule || rule(state); }

// Writes an episode file and the rules it should produce in the same pass, so each item's text and
// expected condition come from the same random draws. The seed fixes everything, and a failing
// file can be rebuilt from its number alone. It produces only files the reader accepts, so its
// guards have to follow the reader's own restrictions.
class CRandomEpisodes {
public:
    explicit CRandomEpisodes(uint32_t start) : m_random(start) {}

    std::vector<std::string> lines;
    std::map<std::string, CRule> valid;  // every event and mission
    std::map<std::string, CRule> starts; // every episode
    std::map<std::string, CRule> clears;
    std::vector<std::string> ids;        // events and missions, for the states

    // Meant to run once per object, since it only appends. E0 is built first because its body may
    // begin E1, and E1's start rule must include those beginnings.
    void Build() {
        lines.push_back("#base_instruction event script = \"None\"");
        std::map<std::string, CRule> beginnings;
        for (int e = 0; e < 2; ++e) {
            const std::string id = "E" + std::to_string(e);
            const std::string begin = Atom();
            lines.push_back("episode id = \"" + id + "\"" + Keys("begin", begin) + " {");
            // Kind 1 is an episode body, 2 a mission's and 3 a battle's. Mode 1 is serial and 2
            // waits for all its items; 5 covers FREE blocks, blocks with a clear condition, and
            // the bodies of missions and battles.
            CBlock root{1, 1, {}, {}, 0, ""};
            root.start = begin.empty() ? CRule() : Cleared(begin);
            CRule start = And(root.start, beginnings[id]);
            // The start is made an explicit "true" because Body skips items whose rule is empty,
            // and a FREE block passes its start on as its completion.
            if (!start) start = [](const CState&) { return true; };
            starts[id] = start;
            root.start = start;
            // Lets Item write episode_begin only within E0. In E1 the episode would name itself.
            m_episode = e;
            clears[id] = Body(root, 0);
            lines.push_back("}");
            // Taken only after the body of E0 is finished, when all its episode_begin items have
            // been joined.
            if (e == 0) beginnings["E1"] = m_beginE1;
        }
    }

private:
    // start is what the next item waits for, and it changes as a serial body goes on. alive
    // collects the ends and is kept for the rest of the block. lastKind is 0 when there is nothing
    // a wait could refer to, 1 after a mission and 2 after an event, with its id in lastId.
    struct CBlock {
        int kind, mode;
        CRule start, alive;
        int lastKind;
        std::string lastId;
    };

    // Gives 0 to n - 1, so n must be positive. The plain remainder of mt19937 gives the same files
    // on every standard library, which the library's own distributions do not promise.
    int Pick(int n) { return static_cast<int>(m_random() % static_cast<uint32_t>(n)); }
    // One of the free atoms, or none.
    std::string Atom() { return Pick(3) == 0 ? "p" + std::to_string(Pick(4)) : std::string(); }
    // ", key = condition" for an atom; nothing for none.
    static std::string Keys(const char* key, const std::string& atom) {
        return atom.empty() ? std::string() : std::string(", ") + key + " = \"IsEventClear(\\\"" + atom + "\\\")\"";
    }
    // A word and its keys (each given as ", key = value").
    static std::string Line(const std::string& word, const std::string& keys) {
        // Keys come with a leading ", ", and substr(2) removes it: "border" with ", begin = ..."
        // becomes "border begin = ...".
        return keys.empty() ? word : word + " " + keys.substr(2);
    }
    static CRule Rule(const std::string& atom) { return atom.empty() ? CRule() : Cleared(atom); }

    // With a parent, its start and alive are joined to the block's own; without one the block
    // stands alone, as a battle does. A border passes the block itself as parent, which works
    // because And builds the joined rule from copies before it is assigned.
    void SetBlock(CBlock& block, const std::string& begin, const std::string& end, const CBlock* parent) {
        if (!begin.empty()) block.start = parent ? And(Rule(begin), parent->start) : Rule(begin);
        else if (parent) block.start = parent->start;
        if (!end.empty()) block.alive = parent ? And(Not(Rule(end)), parent->alive) : Not(Rule(end));
        else if (parent) block.alive = parent->alive;
    }
    // An item is valid when its own begin holds, its own end does not, and the block has started
    // and not ended. With none of these present the rule is "true", so the map never holds an
    // empty one.
    CRule Valid(const std::string& begin, const std::string& end, const CBlock& block) {
        CRule rule = And(And(And(Rule(begin), Not(Rule(end))), block.start), block.alive);
        return rule ? rule : [](const CState&) { return true; };
    }

    // Writes one random item and returns what completes it, or an empty rule if the block need not
    // wait for it. From depth 3 on only choices 0 to 2 remain, which are events and missions, so
    // nesting always ends. A choice whose guard fails drops through to the nested block at the
    // end.
    CRule Item(CBlock& block, int depth) {
        const int choice = Pick(depth >= 3 ? 3 : 8);
        const std::string begin = Atom(), end = Atom();
        if (choice <= 1 || (choice == 2 && block.kind != 1)) { // an event
            const std::string id = "v" + std::to_string(m_next++);
            const char* timing = block.kind == 3 ? "BattleBegin" : block.kind == 2 ? "MissionBefore" : "GameBegin";
            lines.push_back("event id = \"" + id + "\", timing = \"" + timing + "\"" + Keys("begin", begin) +
                            Keys("end", end));
            // Has to be worked out before Body replaces the block's start with this item's clear,
            // or the event would wait for itself.
            valid[id] = Valid(begin, end, block);
            ids.push_back(id);
            block.lastKind = 2;
            block.lastId = id;
            return Cleared(id);
        }
        if (choice == 2) { // a mission with events in its body
            const std::string id = "m" + std::to_string(m_next++);
            lines.push_back("mission id = \"" + id + "\", name = \"n\", spot = \"野\", kind = \"探\"" + Keys("begin", begin) +
                            Keys("end", end) + " {");
            valid[id] = Valid(begin, end, block);
            ids.push_back(id);
            // The mission's body starts without any rule, so its events depend on their own begin
            // and end only. The body's kind is 2 and not 1, so Item can put nothing but events
            // there.
            CBlock body{2, 5, {}, {}, 0, ""};
            for (int i = Pick(3); i > 0; --i) (void)Item(body, 3);
            lines.push_back("}");
            block.lastKind = 1;
            block.lastId = id;
            return Cleared(id);
        }
        // The two guards match what the reader refuses: a wait outside a serial body, and a wait
        // with no item to refer to.
        if (choice == 3 && block.mode == 1 && block.lastKind != 0) {
            const int32_t turns = Pick(3);
            lines.push_back("wait turn = " + std::to_string(turns));
            // Joins the turns to the clear already required. Afterwards lastKind is 0, so two
            // waits never follow each other.
            block.start = And(Elapsed(block.lastId, turns), block.start);
            block.lastKind = 0;
            return CRule();
        }
        if (choice == 4 && block.mode == 1) {
            // A border with no key would read the next item's word as one.
            const std::string keys = Keys("begin", begin) + Keys("end", end);
            lines.push_back(Line("border", keys.empty() ? ", begin = \"true\"" : keys));
            // The begin is joined to the current start, which the next completed item replaces,
            // while the end joins alive and stays to the end of the block.
            SetBlock(block, begin, end, &block);
            return CRule();
        }
        if (choice == 5 && block.kind != 3) { // a battle block beside the rest
            lines.push_back("battle id = \"戦\"" + Keys("begin", begin) + Keys("end", end) + " {");
            CBlock battle{3, 5, {}, {}, 0, ""};
            // No parent: the battle takes over neither the start nor the ends of the block around
            // it.
            SetBlock(battle, begin, end, nullptr);
            for (int i = Pick(3); i > 0; --i) (void)Item(battle, 3);
            lines.push_back("}");
            // An empty rule, and lastKind is left alone, so the following item or wait still
            // refers to what stood before the battle.
            return CRule();
        }
        if (choice == 6 && m_episode == 0) {
            lines.push_back("episode_begin id = \"E1\"");
            // Records the start as it is at this point of the body. Several beginnings are joined,
            // so E1 needs them all.
            m_beginE1 = And(block.start, m_beginE1);
            return CRule();
        }
        // A multi or serial block.
        const bool serial = Pick(2) == 0;
        CBlock inner{block.kind, serial ? 1 : 2, {}, {}, 0, ""};
        // The nested block takes over the start and the ends in force around it, so a border's end
        // also closes the items inside.
        SetBlock(inner, begin, end, &block);
        CRule clear;
        std::string keys = Keys("begin", begin) + Keys("end", end);
        if (!serial) {
            // Form 0 stays a block that waits for all its items, form 1 is FREE, and form 2 has a
            // clear condition with "leave" chosen at random.
            const int form = Pick(3);
            if (form == 1) {
                inner.mode = 5;
                keys += ", clear = \"FREE\"";
            } else if (form == 2) {
                inner.mode = 5;
                const std::string atom = "p" + std::to_string(Pick(4));
                const bool leave = Pick(2) == 0;
                keys += ", clear = \"IsEventClear(\\\"" + atom + "\\\")\", leave = " + (leave ? "true" : "false");
                clear = Cleared(atom);
                // Without leave, the clear condition also ends the items. It is joined after
                // SetBlock, which would otherwise overwrite it.
                if (!leave) inner.alive = And(Not(clear), inner.alive);
            }
        }
        const std::string head = Line(serial ? "serial" : "multi", keys);
        lines.push_back(head + " {");
        CRule body = Body(inner, depth + 1);
        lines.push_back("}");
        // A wait written directly after a block has no single item to count turns from, so none
        // may follow.
        block.lastKind = 0;
        // A clear condition of its own replaces the completion of the items. Body still has to run
        // first, because it writes their lines.
        return clear ? clear : body;
    }

    // The items of a block (its braces are the caller's); its completion.
    CRule Body(CBlock& block, int depth) {
        CRule completion;
        std::vector<CRule> all;
        for (int i = 1 + Pick(4); i > 0; --i) {
            CRule done = Item(block, depth);
            // Waits, borders, battles and episode beginnings change at most the block's rules and
            // are not steps to be completed.
            if (!done) continue;
            if (block.mode == 1) {
                completion = done;
                // Replaces the start and does not add to it: the next item needs only this one.
                // The begin of an earlier border is dropped here too, while alive remains.
                block.start = done;
            } else if (block.mode == 2) {
                all.push_back(done);
            }
        }
        // Joined from the last item to the first, the order in which the reader's own chain is
        // printed. The truth of the rule does not depend on it.
        for (auto it = all.rbegin(); it != all.rend(); ++it) completion = And(completion, *it);
        // A mode 5 body, or one where no item counted, is complete as soon as it has started. In a
        // serial body of borders alone, that start includes their begins.
        if (block.mode == 5 || !completion) completion = block.start;
        return completion;
    }

    std::mt19937 m_random;
    int m_next = 0;
    int m_episode = 0;
    CRule m_beginE1;
};
} // namespace

TEST_F(CEpisodeTest, RandomEpisodesAgreeWithTheBlockRules) {
    int64_t checked = 0, held = 0;
    for (uint32_t file = 1; file <= 40; ++file) {
        CRandomEpisodes episodes(file);
        episodes.Build();
        // Every generated file numbers its items from 0 and uses E0 and E1, so all records of the
        // previous file have to go. The spot keeps a list of its missions, which is emptied along
        // with them.
        m_database.episodes.clear();
        m_database.events.clear();
        m_database.missions.clear();
        m_database.spots.at("野")->missions.clear();
        ASSERT_EQ(ReadEpisode(episodes.lines), "ok") << "file " << file;
        // Separate from the generator's own random numbers, but also seeded by the file number, so
        // the states of a failing file come back the same.
        std::mt19937 random(file * 7919u);
        // The ids of the file's items, plus p0 to p3, the free events its conditions name. Items
        // have to be among them because serial rules ask for their clears.
        std::vector<std::string> atoms = episodes.ids;
        for (int i = 0; i < 4; ++i) atoms.push_back("p" + std::to_string(i));
        for (int round = 0; round < 60; ++round) {
            CState state;
            m_progress.clearedEvents.clear();
            m_progress.clearedMissions.clear();
            for (const std::string& id : atoms) {
                // Leaves out about half of the ids, so both sides of most conditions come up. The
                // turns drawn below run from 0 to 2, the same range as the generated waits.
                if (random() % 2) continue;
                const int32_t turns = static_cast<int32_t>(random() % 3);
                // The same clear goes to both sides, the evaluator's state and the progress the
                // reader's conditions ask. Only mission ids begin with "m", and that letter picks
                // the map.
                state.cleared[id] = turns;
                (id[0] == 'm' ? m_progress.clearedMissions : m_progress.clearedEvents)[id] = turns;
            }
            for (const auto& [id, rule] : episodes.valid) {
                const bool expected = Eval(rule, state);
                ASSERT_EQ(Valid(id), expected) << "file " << file << " item " << id;
                ++checked;
                held += expected ? 1 : 0;
            }
            // Clear rules are stored under the same episode ids as start rules, so one loop checks
            // both.
            for (const auto& [id, rule] : episodes.starts) {
                ASSERT_EQ(Holds(m_database.GetEpisode(id).startCondition), Eval(rule, state)) << "file " << file;
                ASSERT_EQ(Holds(m_database.GetEpisode(id).clearCondition), Eval(episodes.clears.at(id), state))
                    << "file " << file << " episode " << id;
            }
        }
    }
    // The files hold items, and their conditions go both ways.
    EXPECT_GT(checked, 2000);
    // Guards against a test that agrees only because nearly everything is true or false. With 5000
    // checks, between 501 and 4499 of them have to hold.
    EXPECT_GT(held, checked / 10);
    EXPECT_LT(held, checked - checked / 10);
}
