#pragma once
#include "game/defs/BattleDefinitions.h"
#include "game/defs/CampaignDefinitions.h"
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
class CUnitValueTables;

// A record whose reader comes later (missions, events, trophies, ...): the
// database owns and returns it; its reader derives its own record.
template <class T>
using CDefinitionTable = std::map<std::string, std::unique_ptr<T>>;

// Every static record of the game, each kind in its table keyed by id (bytes
// compared). Filled once by LoadAll; the reloads change records in place.
class CDefinitionDatabase {
public:
    CDefinitionDatabase();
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
    const CEpisodeDefinition& GetEpisode(const std::string& id) const;
    const CMissionKindDefinition& GetMissionKind(const std::string& id) const;
    const CMissionDefinition& GetMission(const std::string& id) const;
    const CEventDefinition& GetEvent(const std::string& id) const;
    const CDefinitionRecord& GetBonus(const std::string& id) const;
    const CTrophyDefinition& GetTrophy(const std::string& id) const;
    // The trophy whose number is `number`; none is the "Internal Error" box.
    const CTrophyDefinition& GetTrophyByNumber(int32_t number) const;
    const CVoiceSetDefinition& GetVoiceSet(const std::string& id) const;
    // The lines of a voice situation and the music of a scene, in reading
    // order; null when none has that code (never a box).
    const std::vector<const CVoiceLineDefinition*>* FindSituationVoices(int32_t situation) const;
    const std::vector<std::unique_ptr<CBgmDefinition>>* FindSceneMusic(int32_t scene) const;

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
    CDefinitionTable<CEpisodeDefinition> episodes;
    CDefinitionTable<CMissionKindDefinition> missionKinds;
    CDefinitionTable<CMissionDefinition> missions;
    CDefinitionTable<CEventDefinition> events;
    CDefinitionTable<CDefinitionRecord> bonuses;
    CDefinitionTable<CTrophyDefinition> trophies;
    CDefinitionTable<CMedalDefinition> medals;
    CDefinitionTable<CSuccessionDefinition> successions;
    CDefinitionTable<CVoiceSetDefinition> voiceSets;
    std::vector<std::unique_ptr<CVoiceLineDefinition>> voiceLines; // every line, in reading order
    std::map<int32_t, std::vector<const CVoiceLineDefinition*>> situationVoices;
    std::map<int32_t, std::vector<std::unique_ptr<CBgmDefinition>>> sceneMusic;

    // The values the unit records share, each kept once (the unit readers').
    CUnitValueTables& UnitValues();

private:
    std::unique_ptr<CUnitValueTables> m_unitValues;
};

// What the definitions need of later layers, installed once by them (the
// battle's built-ins, the story data's voice units); without them, battle
// conditions see the scene's functions alone and no voice unit exists.
class CVoiceUnitTable {
public:
    virtual ~CVoiceUnitTable() = default;
    virtual bool HasVoiceUnit(const std::string& id) const = 0;
};
void SetBattleFunctionSource(CFunctionProvider* battleFunctions);
CFunctionProvider* GetBattleFunctionSource();
void SetVoiceUnitTable(const CVoiceUnitTable* units);
const CVoiceUnitTable* GetVoiceUnitTable();
