#pragma once
#include "game/defs/BattleDefinitions.h"
#include "game/defs/CountryDefinitions.h"
#include "game/defs/ItemDefinitions.h"
#include "game/defs/MapDefinitions.h"
#include "game/defs/SkillDefinitions.h"
#include "game/defs/TechDefinitions.h"
#include "game/defs/UnitDefinitions.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CFunctionProvider;
class CVariableProvider;

// A record whose reader comes later (missions, events, trophies, ...): the
// database owns and returns it; its reader derives its own record.
template <class T>
using CDefinitionTable = std::map<std::string, std::unique_ptr<T>>;

// Every static record of the game, each kind in its table keyed by id (bytes
// compared). Filled once by LoadAll; the reloads change records in place.
class CDefinitionDatabase {
public:
    CDefinitionDatabase() = default;
    virtual ~CDefinitionDatabase();
    CDefinitionDatabase(const CDefinitionDatabase&) = delete;
    CDefinitionDatabase& operator=(const CDefinitionDatabase&) = delete;

    // Empties the database and reads every definition file in the fixed
    // order; every failure is a fatal box. Returns 0.
    int LoadAll(int64_t sceneValue, CFunctionProvider* sceneFunctions, CVariableProvider* sceneVariables);
    void Clear();

    // Lookups: an id that is not in its table is the "Internal Error" box.
    const CAttributeDefinition& GetAttribute(const std::string& id) const;
    const CSkillDefinition& GetSkill(const std::string& id) const;
    const CTechKindDefinition& GetTechKind(const std::string& id) const;
    const CTechDefinition& GetTech(const std::string& id) const;
    const CAbilityDefinition& GetAbility(const std::string& id) const;
    const CItemDefinition& GetItem(const std::string& id) const;
    const CSpotAreaDefinition& GetSpotArea(const std::string& id) const;
    const CSpotKindDefinition& GetSpotKind(const std::string& id) const;
    const CSpotBackDefinition& GetSpotBack(const std::string& id) const;
    const CSpotDefinition& GetSpot(const std::string& id) const;
    const CRouteDefinition& GetRoute(const std::string& id) const;
    CUnitDefinition& GetUnit(const std::string& id) const;
    CCountryDefinition& GetCountry(const std::string& id) const;
    const CCityDefinition& GetCity(const std::string& id) const;
    const CTeamDefinition& GetTeam(const std::string& id) const;
    const CBattleSetDefinition& GetBattleSet(const std::string& id) const;
    const CBattleKindDefinition& GetBattleKind(const std::string& id) const;
    const CBattleBackDefinition& GetBattleBack(const std::string& id) const;
    const CBattlePanelDefinition& GetBattlePanel(const std::string& id) const;
    const CBattleObjectDefinition& GetBattleObject(const std::string& id) const;
    const CBattleWallDefinition& GetBattleWall(const std::string& id) const;
    const CBattleFieldDefinition& GetBattleField(const std::string& id) const;
    const CBattleStateDefinition& GetBattleState(const std::string& id) const;
    const CDefinitionRecord& GetEpisode(const std::string& id) const;
    const CDefinitionRecord& GetMissionKind(const std::string& id) const;
    const CDefinitionRecord& GetMission(const std::string& id) const;
    const CDefinitionRecord& GetEvent(const std::string& id) const;
    const CDefinitionRecord& GetBonus(const std::string& id) const;
    const CDefinitionRecord& GetTrophy(const std::string& id) const;
    const CDefinitionRecord& GetVoiceSet(const std::string& id) const;

    // The rate of an attack of the attacker's attribute on the defender's.
    double GetAttributeRate(const std::string& attacker, const std::string& defender) const;
    // The unit's name, or empty for an unknown id (no box).
    std::string GetUnitDisplayName(const std::string& id) const;

    // The tables, in the database's member order.
    CDefinitionTable<CSkillDefinition> skills;
    CDefinitionTable<CAttributeDefinition> attributes;
    std::vector<double> attributeRates; // attack rows × defence columns, row-major
    int32_t attackAttributeCount = 0;
    int32_t defenceAttributeCount = 0;
    CDefinitionTable<CTechKindDefinition> techKinds;
    CDefinitionTable<CTechDefinition> techs;
    CDefinitionTable<CAbilityDefinition> abilities;
    CDefinitionTable<CItemDefinition> items;
    CDefinitionTable<CItemMixDefinition> itemMixes; // by the mixed item's id
    CDefinitionTable<CBattleKindDefinition> battleKinds;
    CDefinitionTable<CBattleBackDefinition> battleBacks;
    CDefinitionTable<CModelDefinition> models;
    CDefinitionTable<CBattlePanelDefinition> battlePanels;
    CDefinitionTable<CBattleObjectDefinition> battleObjects;
    CDefinitionTable<CBattleWallDefinition> battleWalls;
    CDefinitionTable<CBattleFieldDefinition> battleFields;
    CDefinitionTable<CBattleStateDefinition> battleStates;
    CDefinitionTable<CBattleAIDefinition> battleAIs;
    CDefinitionTable<CSpotAreaDefinition> spotAreas;
    CDefinitionTable<CSpotKindDefinition> spotKinds;
    CDefinitionTable<CSpotBackDefinition> spotBacks;
    CDefinitionTable<CMapGroupDefinition> mapGroups;
    CDefinitionTable<CSpotDefinition> spots;
    CDefinitionTable<CRouteDefinition> routes;
    CDefinitionTable<CUnitDefinition> units;
    CDefinitionTable<CCountryDefinition> countries;
    std::vector<std::string> countryOrder;
    CDefinitionTable<CCityDefinition> cities;
    CDefinitionTable<CTeamDefinition> teams;
    CDefinitionTable<CBattleSetDefinition> battleSets;
    CDefinitionTable<CDefinitionRecord> episodes;
    CDefinitionTable<CDefinitionRecord> missionKinds;
    CDefinitionTable<CDefinitionRecord> missions;
    CDefinitionTable<CDefinitionRecord> events;
    CDefinitionTable<CDefinitionRecord> bonuses;
    CDefinitionTable<CDefinitionRecord> trophies;
    CDefinitionTable<CDefinitionRecord> medals;
    CDefinitionTable<CDefinitionRecord> successions;
    CDefinitionTable<CDefinitionRecord> voiceSets;
};

// Reads a whole file into the database (a file reader of LoadAll).
struct DefinitionLoadContext;
using DefinitionFileReader = void (*)(CDefinitionDatabase& database, const CPath& path,
                                      DefinitionLoadContext& context);

// The files LoadAll reads with readers that other libraries register (the
// voice, mission, event, episode, trophy, medal, succession and music
// files). A file without a registered reader is not
// read, and its tables stay empty.
enum class DefinitionFileKind {
    kTrophy, kVoice, kMissionKind, kMission, kEvent, kEpisode, kMedal, kSuccession, kBgm, kCount
};
void SetDefinitionFileReader(DefinitionFileKind kind, DefinitionFileReader reader);
