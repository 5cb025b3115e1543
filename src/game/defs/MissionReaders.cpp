/*
 * Reads mission kinds, missions and events into the definition database, and translates the words
 * for mission types and event timings into codes. Kinds come before missions, because a mission
 * copies its type from its kind, and missions and countries come before the events that name them
 * in 基本条件. Conditions are compiled while loading, against the variables and functions of the load
 * context; battle timings add the battle functions. The parsers end in a fault on an unknown word,
 * so their callers need no error value.
 */
#include "core/CPath.h"
#include "core/SjisString.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/ChainedFunctions.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/DefinitionPaths.h"
#include "game/defs/RecordSupport.h"
#include "script/runtime/CScriptEnvironment.h"

#include <algorithm>
#include <map>

namespace {
constexpr int kSource = kCampaignSource;

struct CWordCode {
    const char* word;
    int32_t code;
};

// The fault text in ParseMissionType lists these words by hand, so a new type has to be added
// there as well.
constexpr CWordCode kMissionTypes[] = {{"Quest", 1}, {"Invade", 2}, {"EventInvade", 3},
                                       {"Event", 4}, {"Shop", 5},   {"Mix", 6}};

struct CTimingWords {
    const char* english;
    const char* japanese;
    int32_t code;
};
// Both lookup maps are built from this table, so a new row is enough for parsing either spelling
// and for GetEventTimingName. Codes must stay distinct, since that function searches by code.
constexpr CTimingWords kTimings[] = {
    {"GameBegin", "ゲーム開始", 100},          {"PlayerTurnBegin", "ターン開始", 101},
    {"PlayerTurnEnd", "ターン終了", 102},      {"MissionEntry", "ミッション発生", 200},
    {"MissionBefore", "ミッション前", 201},    {"MissionPlan", "ミッション準備", 202},
    {"MissionMain", "ミッション実行", 203},    {"MissionAfter", "ミッション後", 204},
    {"EnemyTurn", "敵国ターン", 300},          {"BattleEntry", "戦闘導入", 1000},
    {"BattlePlan", "戦闘準備", 1001},          {"BattleBegin", "戦闘開始", 1002},
    {"BattleEnd", "戦闘終了", 1003},           {"BattleTurnBegin", "戦闘ターン開始", 1004},
    {"BattleTurnEnd", "戦闘ターン終了", 1005}, {"BattleAfter", "戦闘後", 1006}};

// Built on the first call and then shared. The map is sorted by word, not by code, so walking it
// does not follow the order of the table.
const std::map<std::string, int32_t>& EnglishTimings() {
    static const std::map<std::string, int32_t> table = [] {
        std::map<std::string, int32_t> words;
        for (const CTimingWords& timing : kTimings) words.emplace(timing.english, timing.code);
        return words;
    }();
    return table;
}

const std::map<std::string, int32_t>& JapaneseTimings() {
    static const std::map<std::string, int32_t> table = [] {
        std::map<std::string, int32_t> words;
        for (const CTimingWords& timing : kTimings) words.emplace(timing.japanese, timing.code);
        return words;
    }();
    return table;
}

} // namespace

// Compiles a condition with the functions its moment may use: the scene's functions alone, or the
// battle functions chained with them when `battle` is set.
CExpression CompileLoadCondition(DefinitionLoadContext& context, const std::string& text, bool battle) {
    if (!battle) return CompileDefinitionCondition(context.sceneVariables, context.sceneFunctions, text);
    // The chain is a local that ends with this call, so it serves the compilation only.
    CChainedFunctions functions(GetBattleFunctionSource(), context.sceneFunctions);
    return CompileDefinitionCondition(context.sceneVariables, &functions, text);
}

// The match is exact, including upper and lower case: "Quest" gives 1, "quest" is a fault.
int32_t ParseMissionType(const std::string& word) {
    for (const CWordCode& type : kMissionTypes) {
        if (word == type.word) return type.code;
    }
    DefinitionSyntaxFault(kSource, 77,
                          "the mission type " + word + " is none of Quest, Invade, EventInvade, Event, Shop, Mix");
}

// Tries the Japanese word first, then the English one, so "戦闘開始" and "BattleBegin" both give 1002.
int32_t ParseEventTimingWord(const std::string& word) {
    if (auto found = JapaneseTimings().find(word); found != JapaneseTimings().end()) return found->second;
    if (auto found = EnglishTimings().find(word); found != EnglishTimings().end()) return found->second;
    DefinitionSyntaxFault(kSource, 403, "the timing " + word + " is no event timing");
}

// The way back from a code always gives the English word, even if the definition used the Japanese
// one: 300 gives "EnemyTurn". A code outside the table gives an empty string.
std::string GetEventTimingName(int32_t code) {
    for (const auto& [name, timing] : EnglishTimings()) {
        if (timing == code) return name;
    }
    return std::string();
}

// Fills the skills and units a mission asks for. Skills and units must be loaded already.
// `unitSource` and `unitLine` are passed on to the check of the unit names, so that the caller
// decides which place is reported.
void ReadMissionNeeds(const CDefinitionDatabase& database, CMissionDefinition& mission, const std::string& skills,
                      const std::string& units, int unitSource, int unitLine) {
    ParseSkillLevelList(database, skills, mission.needSkills);
    for (const auto& [skill, level] : mission.needSkills) mission.needSkillKinds.push_back(skill);
    // Orders the skills by their ordinal in the database rather than by the order of needSkills.
    // Skills with equal ordinals keep the order they were collected in.
    std::stable_sort(mission.needSkillKinds.begin(), mission.needSkillKinds.end(),
                     [&](const std::string& a, const std::string& b) {
                         return database.GetSkill(a).ordinal < database.GetSkill(b).ordinal;
                     });
    if (units.empty()) return;
    for (const std::string& piece : SjisSplit(units, ',')) {
        // Trimmed so that "A, B" names the units "A" and "B", not " B".
        const std::string unit = SjisTrim(piece);
        RequireRecord(database.units, "unit", unit, unitSource, unitLine);
        mission.needUnits.insert(unit);
    }
}

int OnMissionKindEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
                       DefinitionLoadContext&, CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "mission_kind") return 0;
    std::string id, icon, form;
    GetParams(entry, {ParamString("id", id), ParamString("アイコン", icon), ParamString("形式", form)});
    RequireNewRecord(database.missionKinds, "mission kind", id, kSource, 58);
    const auto order = static_cast<int32_t>(database.missionKinds.size());
    CMissionKindDefinition& kind = InsertRecord(database.missionKinds, id);
    kind.order = order;
    if (!icon.empty()) kind.icon = ResolveDefinitionPath(basePath, WithId(icon, id));
    // An empty or missing 形式 matches no word and ends in the fault of ParseMissionType.
    kind.type = ParseMissionType(form);
    return 1;
}

int OnMissionEntry(CDefinitionDatabase& database, CCommand& entry, const std::string&, DefinitionLoadContext& context,
                   CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "mission") return 0;
    std::string id, spot, kind, name, condition, skills, units, explain;
    bool repeat = false;
    // A mission that does not give 人数 is meant to keep the limit of 9 set here.
    int32_t money = 0, limit = 9;
    GetParams(entry, {ParamString("id", id), ParamString("スポット", spot), ParamString("種類", kind),
                      ParamString("名前", name), ParamString("条件", condition), ParamBool("再発生", repeat),
                      ParamString("スキル", skills), ParamInt("資金", money), ParamString("英雄", units),
                      ParamInt("人数", limit), ParamString("説明", explain)});
    // Must come before the id is checked and stored: "[Spot]_1" on the spot "Roma" becomes
    // "Roma_1", which lets one pattern give different ids on different spots.
    SjisReplaceAll(id, "[Spot]", spot);
    RequireNewRecord(database.missions, "mission", id, kSource, 170);
    const auto order = static_cast<int32_t>(database.missions.size());
    CMissionDefinition& mission = InsertRecord(database.missions, id);
    mission.order = order;
    auto foundSpot = database.spots.find(spot);
    if (foundSpot == database.spots.end()) UnknownRecordFault(database.spots, "spot", spot, kSource, 185);
    // The spot lists its missions by id, in the order they are loaded.
    foundSpot->second->missions.push_back(id);
    mission.spot = spot;
    auto foundKind = database.missionKinds.find(kind);
    if (foundKind == database.missionKinds.end()) UnknownRecordFault(database.missionKinds, "mission kind", kind, kSource, 192);
    mission.kind = kind;
    // The type is a copy, so changing the kind's type later does not reach missions already read.
    mission.type = foundKind->second->type;
    SjisReplaceAll(name, "[Spot]", spot);
    if (name.empty()) MissingKeyFault(kSource, 210, "名前");
    mission.name = name;
    // Missions are compiled without the battle functions, so a condition cannot rely on them here.
    mission.condition = CompileLoadCondition(context, condition, false);
    mission.repeat = repeat;
    if (money < 0) KeyRangeFault(kSource, 225, "資金", IntText(money), "0 or more");
    mission.needMoney = money;
    ReadMissionNeeds(database, mission, skills, units, kSource, 236);
    if (limit < 0) KeyRangeFault(kSource, 241, "人数", IntText(limit), "0 or more");
    mission.unitLimit = limit;
    mission.explain = explain;
    return 1;
}

// The timing steers the rest of the entry: it decides what 基本条件 may name and which functions 条件
// may call. It therefore has to be parsed before either is handled.
int OnEventEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
                 DefinitionLoadContext& context, CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "event") return 0;
    std::string id, script, page, timing, key, condition;
    int32_t priority = 0;
    float rate = 100.0f;
    bool repeat = false;
    GetParams(entry, {ParamString("id", id), ParamString("スクリプト", script), ParamString("ぺージ", page),
                      ParamString("タイミング", timing), ParamString("基本条件", key), ParamString("条件", condition),
                      ParamInt("優先度", priority), ParamPercent("確率", rate), ParamBool("再発生", repeat)});
    RequireNewRecord(database.events, "event", id, kSource, 299);
    CEventDefinition& event = InsertRecord(database.events, id);
    if (!script.empty()) event.script = ResolveDefinitionPath(basePath, WithId(script, id));
    if (!page.empty()) event.page = WithId(page, id);
    event.timing = ParseEventTimingWord(timing);
    if (!key.empty()) {
        // The key is a mission id for mission timings and a country id for EnemyTurn. Elsewhere it
        // would have no meaning, so giving one is an error instead of being ignored.
        if (EventTiming::IsMission(event.timing)) {
            RequireRecord(database.missions, "mission", key, kSource, 340);
        } else if (event.timing == EventTiming::kEnemyTurn) {
            RequireRecord(database.countries, "country", key, kSource, 332);
        } else {
            DefinitionSyntaxFault(kSource, 343,
                                  "基本条件 = " + key + " is given, but the timing " + timing +
                                      " takes none (only mission timings and EnemyTurn do)");
        }
    }
    event.key = key;
    event.condition = CompileLoadCondition(context, condition, EventTiming::IsBattle(event.timing));
    event.priority = priority;
    // Written as a negated range test so that a NaN is refused too; testing for below 0 or above
    // 100 would let it through.
    if (!(rate >= 0.0f && rate <= 100.0f)) KeyRangeFault(kSource, 383, "確率", PercentText(rate), "0% to 100%");
    // Stored as a fraction: 25% becomes 0.25, and the default of 100% becomes 1.
    event.rate = static_cast<double>(rate) * 0.01;
    event.repeat = repeat;
    return 1;
}
