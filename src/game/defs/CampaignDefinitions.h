#pragma once
#include "core/CPath.h"
#include "game/defs/MapDefinitions.h"
#include "script/runtime/CExprNode.h"
#include "script/value/CCommand.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// The records of the campaign's story: mission kinds, missions, events and
// episodes, the collected trophies, the successions a new play may take over,
// the medals of battles, and the voice lines and music the scenes choose from.

// Mission types ("形式"), timings of events, voice situations and music
// scenes: the codes the words of the files stand for.
namespace MissionType {
constexpr int32_t kQuest = 1, kInvade = 2, kEventInvade = 3, kEvent = 4, kShop = 5, kMix = 6;
}
namespace EventTiming {
constexpr int32_t kGameBegin = 100, kPlayerTurnBegin = 101, kPlayerTurnEnd = 102;
constexpr int32_t kMissionEntry = 200, kMissionBefore = 201, kMissionPlan = 202, kMissionMain = 203,
                  kMissionAfter = 204;
constexpr int32_t kEnemyTurn = 300;
constexpr int32_t kBattleFirst = 1000, kBattleLast = 1006;
inline bool IsBattle(int32_t timing) { return timing >= kBattleFirst && timing <= kBattleLast; }
inline bool IsMission(int32_t timing) { return timing >= kMissionEntry && timing <= kMissionAfter; }
} // namespace EventTiming

class CMissionKindDefinition : public CDefinitionRecord {
public:
    CPath icon;
    int32_t type = 0;
    int32_t order = 0; // over both mission kind files
};

class CMissionDefinition : public CDefinitionRecord {
public:
    std::string spot;
    int32_t type = 0;
    std::string name;
    std::string kind;
    int32_t battleNum = 0; // raised by the episode's MissionMain events
    std::string explain;
    int32_t state = 1; // spot condition code, 1 "なし"
    CExpression condition;
    bool repeat = false;
    std::map<std::string, int32_t> needSkills;
    int32_t needMoney = 0;
    std::set<std::string> needUnits;
    int32_t unitLimit = 9;
    std::vector<CExpression> operate;
    std::vector<CCommand> action;
    std::vector<std::string> needSkillKinds; // needSkills' ids in skill definition order
    int32_t order = 0;                       // over the mission file and the episode file
};

class CEventDefinition : public CDefinitionRecord {
public:
    CPath script; // empty: no script
    std::string page;
    int32_t timing = 0;
    std::string key; // mission, country or battle-set id the timing refers to
    CExpression condition;
    int32_t priority = 0;
    double rate = 1.0;
    bool repeat = false;
    bool critical = false;
    int32_t battle = 0;
    std::vector<CExpression> operate;
    std::vector<CCommand> action;
};

class CEpisodeDefinition : public CDefinitionRecord {
public:
    std::vector<std::string> missions; // defined in its body, nested blocks too, in file order
    std::vector<std::string> events;
    std::vector<std::string> others; // no reader fills it
    CExpression startCondition;
    CExpression clearCondition;
};

class CTrophyDefinition : public CDefinitionRecord {
public:
    std::string label;
    std::string explain;
    int32_t point = 0;
    int32_t condition = 0;
    int32_t number = 0; // trophies defined before it
    CPath image;        // base path "\" name, joined without looking for the file
    CPath icon;
};

class CSuccessionDefinition : public CDefinitionRecord {
public:
    std::string name;
    int32_t sequence = 0; // several may share one
    std::string explain;
    int32_t point = 0;
    bool visible = false;
    std::string unit;
};

class CMedalDefinition : public CDefinitionRecord {
public:
    std::string name;
    std::string japaneseName;
    int32_t point = 0;
    std::string explain;
    std::string series;
    bool multiple = true;
    int32_t condition = 0;
    std::string bonus;
    int32_t value = 0;
    std::string imageDetail, imageBattle, imageText; // joined path texts
};

class CVoiceLineDefinition {
public:
    CPath voice;
    std::string voiceSet;
    int32_t priority = 0;
    float rate = 1.0f;
    CExpression condition;
};

class CVoiceSetDefinition : public CDefinitionRecord {
public:
    std::string config; // voice unit id
    std::vector<const CVoiceLineDefinition*> voices; // owned by the database, in reading order
};

class CBgmDefinition {
public:
    CPath music;
    int32_t priority = 0;
    float rate = 1.0f;
    CExpression condition;
};
