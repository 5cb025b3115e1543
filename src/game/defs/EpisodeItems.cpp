/*
 * Turns the mission and event items of an episode file into database records. Each parser reads
 * the item's keys, adds a new record, links it to the records it names, builds its condition with
 * the enclosing block, and returns the condition that the item is cleared. The top of the block
 * stack supplies the default script and owner; a mission pushes a block of its own for its body,
 * and events inside reach the mission through it. Conditions meant for other missions are only
 * collected in reading.files, not joined here.
 */
#include "core/CPath.h"
#include "core/SjisString.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/ChainedFunctions.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/DefinitionPaths.h"
#include "game/defs/EpisodeReading.h"
#include "game/defs/RecordSupport.h"
#include "script/runtime/CScriptEnvironment.h"

#include <limits>

namespace {
constexpr int kSource = kEpisodeSource;

// Adds in 64 bits and clamps, so a battle count cannot wrap: 2147483647 + 1 stays 2147483647.
int32_t AddSaturated(int32_t a, int32_t b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

// The mission an "after" or "exclusive" names gets `term` in front of its
// condition once the file is read.
void JoinLater(CEpisodeReading& reading, const std::string& mission, CCondition term, int line) {
    // Checked at once, so the named mission must already have its record when the naming item is
    // read. Several terms for one mission pile up in reading order.
    RequireRecord(reading.database.missions, "mission", mission, kSource, line);
    reading.files.missionTerms[mission].push_back(std::move(term));
}

// The owner a timing refers to must be a record of the timing's table.
void CheckEventOwner(CDefinitionDatabase& database, CEventDefinition& event, const std::string& owner) {
    // The caller must have set the event's timing and battle before this. Timings outside the
    // cases below keep their owner unchecked.
    const int32_t timing = event.timing;
    // Tested ahead of the general mission case, because only the main timing adds to the mission's
    // battle count. Two such events with battle 2 and 3 bring it from 0 to 5.
    if (timing == EventTiming::kMissionMain) {
        auto found = database.missions.find(owner);
        if (found == database.missions.end()) UnknownRecordFault(database.missions, "mission", owner, kSource, 992);
        found->second->battleNum = AddSaturated(found->second->battleNum, event.battle);
    } else if (EventTiming::IsMission(timing)) {
        RequireRecord(database.missions, "mission", owner, kSource, 984);
    } else if (timing == EventTiming::kEnemyTurn) {
        RequireRecord(database.countries, "country", owner, kSource, 1002);
    } else if (EventTiming::IsBattle(timing)) {
        RequireRecord(database.battleSets, "battle set", owner, kSource, 1014);
    }
}
} // namespace

// The code is the word's position counted from 1: なし is 1, 自国 is 2, 進軍可 is 6. Reordering the words
// would change the codes stored in missions. Any other word faults, an empty one included.
int32_t ParseSpotCondition(const std::string& word) {
    static const char* const kWords[] = {"なし", "自国", "他国", "敵国", "隣接", "進軍可"};
    int32_t code = 1;
    for (const char* candidate : kWords) {
        if (word == candidate) return code;
        ++code;
    }
    DefinitionSyntaxFault(kSource, 777,
                          "the spot condition " + word + " is none of なし, 自国, 他国, 敵国, 隣接, 進軍可");
}

// Adds the mission, parses its body, then hands out the conditions other missions get from it. The
// record has to exist before the body is parsed, because events in it look the mission up as their
// owner.
CCondition ParseEpisodeMission(CEpisodeReading& reading, CCommand& item, CEpisodeBlockStack& stack) {
    CDefinitionDatabase& database = reading.database;
    std::string id, name, explain, spot, kind, type, state, begin, end, skill, unit, script, operate, exclusive,
        after;
    bool repeat = false;
    int32_t money = 0, member = 9;
    CVariant action;
    GetParams(item, {ParamString("id", id), ParamString("name", name), ParamString("explain", explain),
                     ParamString("spot", spot), ParamString("kind", kind), ParamString("type", type),
                     ParamString("state", state), ParamString("begin", begin), ParamString("end", end),
                     ParamBool("repeat", repeat), ParamString("skill", skill), ParamInt("money", money),
                     ParamString("unit", unit), ParamInt("member", member), ParamString("script", script),
                     ParamString("operate", operate), ParamValue("action", action),
                     ParamString("exclusive", exclusive), ParamString("after", after)});
    // This reference to the enclosing block is held across the Push and Pop below and written
    // through at the end, so the stack must not move its blocks.
    CEpisodeBlock& block = stack.Top();
    RequireNewRecord(database.missions, "mission", id, kSource, 583);
    // Taken before the insertion, so the first mission gets 0.
    const auto order = static_cast<int32_t>(database.missions.size());
    CMissionDefinition& mission = InsertRecord(database.missions, id);
    mission.order = order;
    auto foundSpot = database.spots.find(spot);
    if (foundSpot == database.spots.end()) UnknownRecordFault(database.spots, "spot", spot, kSource, 598);
    CSpotDefinition& place = *foundSpot->second;
    place.missions.push_back(id);
    mission.spot = spot;
    name = WithId(name, id);
    // In the name, [Spot] becomes the spot's name; in `exclusive` and `after` below it becomes the
    // spot's id, since those must match mission ids. The test for an empty name comes after the
    // replacement.
    SjisReplaceAll(name, "[Spot]", place.name);
    if (name.empty()) MissingKeyFault(kSource, 606, "name");
    mission.name = name;
    mission.explain = explain;
    auto foundKind = database.missionKinds.find(kind);
    if (foundKind == database.missionKinds.end()) UnknownRecordFault(database.missionKinds, "mission kind", kind, kSource, 615);
    mission.kind = kind;
    mission.type = type.empty() ? foundKind->second->type : ParseMissionType(type);
    // Has to precede the body: its main-timing events add their battles through CheckEventOwner,
    // and a later reset would lose them.
    mission.battleNum = 0;
    // `state` goes with a city: required when the spot has one, refused when it has none. Without
    // a city the mission gets 1, the code of なし.
    if (!state.empty()) {
        if (place.city.empty())
            DefinitionSyntaxFault(kSource, 631,
                                  "state = " + state + " is given, but the spot " + spot + " has no city");
        mission.state = ParseSpotCondition(state);
    } else {
        if (!place.city.empty())
            DefinitionSyntaxFault(kSource, 637, "the spot " + spot + " has a city: the key state is missing");
        mission.state = 1;
    }
    const CCondition valid = BuildValidCondition(reading.environment, CCondition(), begin, end, block);
    mission.condition = valid.expression;
    // The record keeps the bare expression, which carries no depth. The depth is stored beside it
    // under the same id, because joining further terms to a condition takes its depth too.
    reading.files.missionDepths[id] = valid.depth;
    mission.repeat = repeat;
    if (money < 0) KeyRangeFault(kSource, 663, "money", IntText(money), "0 or more");
    mission.needMoney = money;
    ReadMissionNeeds(database, mission, skill, unit, kSource, 674);
    if (member < 0) KeyRangeFault(kSource, 679, "member", IntText(member), "0 or more");
    mission.unitLimit = member;
    // Events in the body without a script fall back on this one, so a mission that names none
    // passes on the enclosing block's.
    CPath bodyScript = block.script;
    if (!script.empty()) bodyScript = ResolveDefinitionPath(reading.basePath, script);
    ParseOperateList(operate, reading.environment, mission.operate);
    ParseActionList(database, action, mission.action);
    if (stack.episode) stack.episode->missions.push_back(id);

    // The kind denies events in the body the `key` parameter and the episode-only timings; the
    // owner ties them to this mission.
    auto body = std::make_unique<CEpisodeBlock>();
    body->kind = EpisodeBlockKind::kMission;
    body->mode = EpisodeBlockMode::kFree;
    body->owner = id;
    body->script = bodyScript;
    stack.Push(std::move(body));
    (void)ParseEpisodeBody(reading, stack);
    stack.Pop();

    CCondition cleared = CallCondition(reading.environment, "IsMissionClear", id);
    if (!exclusive.empty()) {
        SjisReplaceAll(exclusive, "[Spot]", spot);
        // The named mission receives !IsMissionValid(id), so its condition can hold only while
        // this mission is not valid.
        JoinLater(reading, exclusive, NotCondition(CallCondition(reading.environment, "IsMissionValid", id)), 739);
    }
    if (!after.empty()) {
        SjisReplaceAll(after, "[Spot]", spot);
        // The term goes to the mission that `after` names, not to this one: with after = m2 in
        // mission m1, m2 waits for IsMissionClear(m1).
        JoinLater(reading, after, cleared, 759);
    }
    // Recorded on the enclosing block; events in the body recorded themselves on the block that
    // was pushed for it.
    block.lastKind = EpisodeLastItem::kMission;
    block.lastId = id;
    return cleared;
}

// Adds the event and returns IsEventClear for it. The timing is parsed early because it decides
// which blocks may hold the event, what its owner must be and which functions its conditions can
// call.
CCondition ParseEpisodeEvent(CEpisodeReading& reading, CCommand& item, CEpisodeBlockStack& stack) {
    CDefinitionDatabase& database = reading.database;
    std::string id, script, page, timing, key, begin, end, operate, after;
    int32_t battle = 0, priority = 0;
    float rate = 100.0f;
    bool repeat = false;
    CVariant action, critical;
    GetParams(item, {ParamString("id", id), ParamString("script", script), ParamString("page", page),
                     ParamInt("battle", battle), ParamString("timing", timing), ParamString("key", key),
                     ParamString("begin", begin), ParamString("end", end), ParamInt("priority", priority),
                     ParamPercent("rate", rate), ParamBool("repeat", repeat), ParamValue("critical", critical),
                     ParamString("operate", operate), ParamValue("action", action), ParamString("after", after)});
    CEpisodeBlock& block = stack.Top();
    CPath path;
    // No script means the block's, "None" leaves the path empty, and anything else is resolved
    // against the base path.
    if (script.empty()) {
        path = block.script;
    } else if (script != "None") {
        path = ResolveDefinitionPath(reading.basePath, WithId(script, id));
    }
    // An event without an id is named after its script and page: path text a/b with page p2 gives
    // a/b___p2. Two such events with the same script and page therefore clash in the check for a
    // new record.
    if (id.empty()) {
        id = path.GetText();
        if (!page.empty()) id += "___" + page;
    }
    RequireNewRecord(database.events, "event", id, kSource, 887);
    CEventDefinition& event = InsertRecord(database.events, id);
    event.script = path;
    if (!page.empty()) event.page = WithId(page, id);
    event.battle = battle;
    event.timing = ParseEventTimingWord(timing);
    const bool episodeBlock = block.kind == EpisodeBlockKind::kEpisode;
    // A range test, so it depends on the numeric order of the EventTiming constants between these
    // two.
    if (event.timing >= EventTiming::kGameBegin && event.timing <= EventTiming::kPlayerTurnEnd && !episodeBlock)
        DefinitionSyntaxFault(kSource, 922, "the timing " + timing + " is allowed only in an episode's own body");
    if (event.timing == EventTiming::kEnemyTurn && !episodeBlock)
        DefinitionSyntaxFault(kSource, 937, "the timing EnemyTurn is allowed only in an episode's own body");
    // Inside a mission the owner is that mission's id; in an episode's own body `key` can replace
    // the block's owner.
    std::string owner = block.owner;
    if (!key.empty()) {
        if (!episodeBlock) DefinitionSyntaxFault(kSource, 961, "key is allowed only in an episode's own body");
        owner = key;
    }
    if (!owner.empty()) CheckEventOwner(database, event, owner);
    event.key = owner;

    // Battle timings compile their conditions and operate expressions against the battle functions
    // chained with the scene's; other timings use the reading's environment. The scene variables
    // are passed to the battle environment as well.
    CChainedFunctions battleFunctions(GetBattleFunctionSource(), reading.context.sceneFunctions);
    CScriptEnvironment battleEnvironment(&battleFunctions, reading.context.sceneVariables);
    CScriptEnvironment& env = EventTiming::IsBattle(event.timing) ? battleEnvironment : reading.environment;
    event.condition = BuildValidCondition(env, CCondition(), begin, end, block).expression;
    event.priority = priority;
    // Written as a negated range so that NaN, which fails both comparisons, faults too.
    if (!(rate >= 0.0f && rate <= 100.0f)) KeyRangeFault(kSource, 1066, "rate", PercentText(rate), "0% to 100%");
    // Stored as a fraction: 25% becomes 0.25, and the default of 100% becomes 1.
    event.rate = static_cast<double>(rate) * 0.01;
    event.repeat = repeat;
    // Left out or "Auto", the flag is true for the mission entry timing and false for the others.
    // Any other string faults.
    if (critical.IsEmpty() || (critical.GetCode() == kTypeString && critical.GetString() == "Auto")) {
        event.critical = event.timing == EventTiming::kMissionEntry;
    } else if (critical.GetCode() == kTypeBool) {
        event.critical = critical.GetBool();
    } else {
        DefinitionSyntaxFault(kSource, 1079, "critical is neither a bool nor \"Auto\"");
    }
    ParseOperateList(operate, env, event.operate);
    ParseActionList(database, action, event.action);
    if (stack.episode) stack.episode->events.push_back(id);
    block.lastKind = EpisodeLastItem::kEvent;
    block.lastId = id;
    // Made in the reading's environment even for a battle event, because the condition is used by
    // the items and missions around it, not by the battle.
    CCondition cleared = CallCondition(reading.environment, "IsEventClear", id);
    // As with a mission's `after`, the mission named here is the one that waits, but [Spot] is not
    // replaced.
    if (!after.empty()) JoinLater(reading, after, cleared, 1155);
    return cleared;
}
