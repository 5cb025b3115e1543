/*
 * Holds the tables of all game definitions, fills them from the definition files and hands out
 * records by id. LoadAll empties everything, then reads the files in a fixed order, passing one
 * context to the readers; entries in later files refer to records from earlier ones, so the order
 * is part of the rules. Most getters go through one lookup that treats an unknown id as a fault,
 * while the few for optional data answer with null or an empty string. References and pointers
 * handed out stay good only until the next Clear or LoadAll. Two pointers set from outside are
 * shared by the whole program.
 */
#include "game/defs/CDefinitionDatabase.h"

#include "core/CFile.h"
#include "core/CPath.h"
#include "core/ErrorCause.h"
#include "core/NearestNames.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/DefinitionPaths.h"
#include "game/defs/DefinitionReader.h"
#include "game/defs/UnitValues.h"


namespace {
// Both are borrowed: nothing here deletes them, so whoever sets them must keep the objects alive.
// They are null until set, and clearing a database leaves them as they are.
CFunctionProvider* g_battleFunctions = nullptr;
const CVoiceUnitTable* g_voiceUnits = nullptr;

// `what` names the kind for the author: "no unit ID (nearest: ...)".
template <class T>
T& Lookup(const CDefinitionTable<T>& table, const std::string& id, int line, const char* what) {
    auto found = table.find(id);
    if (found == table.end() || !found->second) {
        std::vector<std::string> known;
        known.reserve(table.size());
        for (const auto& entry : table) known.push_back(entry.first);
        // The cause must be set before the fault is raised, because control does not come back
        // from it. The list of known ids is built only on this path, so a successful lookup costs
        // no more than the search.
        SetErrorCause(DescribeUnknownName(std::string("no ") + what, id, known));
        DefinitionInternalFault(kReaderSource, line);
    }
    return *found->second;
}

// The second folder's files are read only when they can be opened.
bool CanOpen(const CPath& path) {
    // The file is opened just as a test; the reader is given the path and opens it for itself.
    CFile file;
    return file.OpenRead(path, true) == 0;
}

// Covers only files of the main folder that are read entry by entry through a handler. Files with
// a reader of their own, and those of the second folder, are called with their full path in
// LoadAll.
void ReadWith(CDefinitionDatabase& database, const char* name, DefinitionLoadContext& context,
              DefinitionEntryHandler handler) {
    ReadDefinitionFile(database, CPath(std::string("ZELGame\\Define\\") + name), context, handler);
}
} // namespace

void SetBattleFunctionSource(CFunctionProvider* battleFunctions) { g_battleFunctions = battleFunctions; }
CFunctionProvider* GetBattleFunctionSource() { return g_battleFunctions; }
void SetVoiceUnitTable(const CVoiceUnitTable* units) { g_voiceUnits = units; }
const CVoiceUnitTable* GetVoiceUnitTable() { return g_voiceUnits; }

CDefinitionDatabase::CDefinitionDatabase() = default;
CDefinitionDatabase::~CDefinitionDatabase() { Clear(); }

// The tables are made on the first call, so a database that never needs them does not hold them.
// Clear drops them and the next call makes new, empty ones, so a reference must not be kept across
// Clear.
CUnitValueTables& CDefinitionDatabase::UnitValues() {
    if (!m_unitValues) m_unitValues = std::make_unique<CUnitValueTables>();
    return *m_unitValues;
}

// Returns the database to its empty state, for a new load and on destruction. A table added to the
// class has to be cleared here too, or its records would outlast a reload.
void CDefinitionDatabase::Clear() {
    skills.clear();
    attributes.clear();
    attributeRates.clear();
    // The counts belong to the rate table: GetAttributeRate uses the defence count as the row
    // length, so they are reset along with the rates.
    attackAttributeCount = 0;
    defenceAttributeCount = 0;
    techKinds.clear();
    techs.clear();
    abilities.clear();
    items.clear();
    itemMixes.clear();
    battleKinds.clear();
    battleBacks.clear();
    models.clear();
    battlePanels.clear();
    battleObjects.clear();
    battleWalls.clear();
    battleFields.clear();
    battleStates.clear();
    battleAIs.clear();
    spotAreas.clear();
    spotKinds.clear();
    spotBacks.clear();
    mapGroups.clear();
    spots.clear();
    routes.clear();
    units.clear();
    m_unitValues.reset();
    countries.clear();
    countryOrder.clear();
    cities.clear();
    teams.clear();
    battleSets.clear();
    episodes.clear();
    missionKinds.clear();
    missions.clear();
    events.clear();
    bonuses.clear();
    trophies.clear();
    medals.clear();
    successions.clear();
    voiceSets.clear();
    voiceLines.clear();
    // This table holds bare pointers to voice lines and does not own them. Clearing it only drops
    // the pointers, so it does not matter that other voice tables were emptied first.
    situationVoices.clear();
    sceneMusic.clear();
}

// The result is always 0; bad definitions are reported through faults, not through the return
// value. After a fault the tables hold whatever had been read up to then.
int CDefinitionDatabase::LoadAll(int64_t sceneValue, CFunctionProvider* sceneFunctions,
                                 CVariableProvider* sceneVariables) {
    // The readers add to the tables as they find them, so without this a second load would meet
    // the records of the first.
    Clear();
    ClearDefinitionPathCache();
    // The context lives on the stack of this call and only borrows the two providers, so its
    // address must not be kept after loading.
    DefinitionLoadContext context;
    context.database = this;
    context.sceneValue = sceneValue;
    context.sceneFunctions = sceneFunctions;
    context.sceneVariables = sceneVariables;
    const std::string main = "ZELGame\\Define\\";
    const std::string second = "ZELTolvane\\Define\\";

    ReadWith(*this, "Skill.txt", context, OnSkillEntry);
    ReadWith(*this, "Attribute.txt", context, OnAttributeEntry);
    ReadAttributeTable(*this, CPath(main + "AttributeTable.txt"), context);
    // The states come before the panels and the fields, because a panel's effect and the cells of
    // an effect grid are checked against them.
    ReadWith(*this, "BattleState.txt", context, OnBattleStateEntry);
    ReadWith(*this, "TechKind.txt", context, OnTechKindEntry);
    ReadTechFile(*this, CPath(main + "Tech.txt"), context);
    ReadAbilityFile(*this, CPath(main + "Ability.txt"), context);
    ReadWith(*this, "Item.txt", context, OnItemEntry);
    ReadWith(*this, "ItemMix.txt", context, OnItemMixEntry);
    ReadWith(*this, "Trophy.txt", context, OnTrophyEntry);
    ReadWith(*this, "BattleKind.txt", context, OnBattleKindEntry);
    ReadWith(*this, "BattleBack.txt", context, OnBattleBackEntry);
    ReadWith(*this, "BattlePanel.txt", context, OnBattlePanelEntry);
    ReadWith(*this, "BattleAI.txt", context, OnBattleAIEntry);
    ReadWith(*this, "Country.txt", context, OnCountryEntry);
    ReadWith(*this, "SpotArea.txt", context, OnSpotAreaEntry);
    ReadWith(*this, "SpotKind.txt", context, OnSpotKindEntry);
    ReadWith(*this, "SpotBack.txt", context, OnSpotBackEntry);
    ReadWith(*this, "Spot.txt", context, OnSpotEntry);
    // Fields come after backs, panels, objects and spots: a field may take its back from a spot
    // through the spot's own back record, and its grids are checked against panels and objects.
    ReadWith(*this, "BattleField.txt", context, OnBattleFieldEntry);
    ReadWith(*this, "City.txt", context, OnCityEntry);
    ReadWith(*this, "Route.txt", context, OnRouteEntry);
    ReadWith(*this, "Voice.txt", context, OnVoiceSetEntry);
    ReadUnitFile(*this, CPath(main + "Unit.txt"), context);
    ReadTeamFile(*this, CPath(main + "Team.txt"), context);
    // Battle sets go through the same reader as teams, in a file of their own.
    ReadTeamFile(*this, CPath(main + "BattleSet.txt"), context);
    ReadWith(*this, "MissionKind.txt", context, OnMissionKindEntry);
    ReadWith(*this, "Mission.txt", context, OnMissionEntry);
    ReadWith(*this, "Event.txt", context, OnEventEntry);

    // The second folder adds to the tables just filled. It is read after the main files, so its
    // entries can refer to the main records, and each of its files may be absent.
    if (const CPath tech(second + "Tech.txt"); CanOpen(tech)) ReadTechFile(*this, tech, context);
    if (const CPath voice(second + "Voice.txt"); CanOpen(voice)) ReadDefinitionFile(*this, voice, context, OnVoiceSetEntry);
    if (const CPath unit(second + "Unit.txt"); CanOpen(unit)) ReadUnitFile(*this, unit, context);
    if (const CPath team(second + "Team.txt"); CanOpen(team)) ReadTeamFile(*this, team, context);
    if (const CPath kinds(second + "MissionKind.txt"); CanOpen(kinds))
        ReadDefinitionFile(*this, kinds, context, OnMissionKindEntry);

    // Episodes are the exception: the second folder's file replaces the main one instead of adding
    // to it. The main file is read only if the second cannot be opened.
    const CPath secondEpisode(second + "Episode.txt");
    ReadEpisodeFile(*this, CanOpen(secondEpisode) ? secondEpisode : CPath(main + "Episode.txt"), context);
    ReadWith(*this, "Medal.txt", context, OnMedalEntry);
    ReadWith(*this, "Succession.txt", context, OnSuccessionEntry);
    ReadWith(*this, "BGM.txt", context, OnBgmEntry);
    // A game without bonuses may leave the file out.
    if (const CPath bonus(main + "Bonus.txt"); CanOpen(bonus)) ReadDefinitionFile(*this, bonus, context, OnBonusEntry);
    return 0;
}

// In this getter and those like it, the number is the line reported in the fault and the text is
// the kind named in the message. Each getter has its own number, so a fault shows which lookup
// failed.
const CAttributeDefinition& CDefinitionDatabase::GetAttribute(const std::string& id) const {
    return Lookup(attributes, id, 496, "attribute");
}
const CSkillDefinition& CDefinitionDatabase::GetSkill(const std::string& id) const { return Lookup(skills, id, 517, "skill"); }
const CTechKindDefinition& CDefinitionDatabase::GetTechKind(const std::string& id) const {
    return Lookup(techKinds, id, 525, "tech kind");
}
const CTechDefinition& CDefinitionDatabase::GetTech(const std::string& id) const { return Lookup(techs, id, 533, "tech"); }
const CAbilityDefinition& CDefinitionDatabase::GetAbility(const std::string& id) const {
    return Lookup(abilities, id, 541, "ability");
}
const CItemDefinition& CDefinitionDatabase::GetItem(const std::string& id) const { return Lookup(items, id, 549, "item"); }
const CSpotAreaDefinition& CDefinitionDatabase::GetSpotArea(const std::string& id) const {
    return Lookup(spotAreas, id, 557, "spot area");
}
const CSpotKindDefinition& CDefinitionDatabase::GetSpotKind(const std::string& id) const {
    return Lookup(spotKinds, id, 565, "spot kind");
}
const CSpotBackDefinition& CDefinitionDatabase::GetSpotBack(const std::string& id) const {
    return Lookup(spotBacks, id, 573, "spot back");
}
const CSpotDefinition& CDefinitionDatabase::GetSpot(const std::string& id) const { return Lookup(spots, id, 581, "spot"); }
const CRouteDefinition& CDefinitionDatabase::GetRoute(const std::string& id) const {
    return Lookup(routes, id, 589, "route");
}
// Returns a record that can be changed although the method is const. A change is seen by everyone
// who uses this unit and lasts until the next load.
CUnitDefinition& CDefinitionDatabase::GetUnit(const std::string& id) const { return Lookup(units, id, 597, "unit"); }
// Like GetUnit, this gives write access to the shared record.
CCountryDefinition& CDefinitionDatabase::GetCountry(const std::string& id) const {
    return Lookup(countries, id, 614, "country");
}
const CCityDefinition& CDefinitionDatabase::GetCity(const std::string& id) const { return Lookup(cities, id, 622, "city"); }
const CTeamDefinition& CDefinitionDatabase::GetTeam(const std::string& id) const { return Lookup(teams, id, 630, "team"); }
const CBattleSetDefinition& CDefinitionDatabase::GetBattleSet(const std::string& id) const {
    return Lookup(battleSets, id, 638, "battle set");
}
const CBattleKindDefinition& CDefinitionDatabase::GetBattleKind(const std::string& id) const {
    return Lookup(battleKinds, id, 646, "battle kind");
}
const CBattleBackDefinition& CDefinitionDatabase::GetBattleBack(const std::string& id) const {
    return Lookup(battleBacks, id, 654, "battle back");
}
const CBattlePanelDefinition& CDefinitionDatabase::GetBattlePanel(const std::string& id) const {
    return Lookup(battlePanels, id, 662, "battle panel");
}
const CBattleObjectDefinition& CDefinitionDatabase::GetBattleObject(const std::string& id) const {
    return Lookup(battleObjects, id, 670, "battle object");
}
const CBattleWallDefinition& CDefinitionDatabase::GetBattleWall(const std::string& id) const {
    return Lookup(battleWalls, id, 678, "battle wall");
}
const CBattleFieldDefinition& CDefinitionDatabase::GetBattleField(const std::string& id) const {
    return Lookup(battleFields, id, 686, "battle field");
}
const CBattleStateDefinition& CDefinitionDatabase::GetBattleState(const std::string& id) const {
    return Lookup(battleStates, id, 694, "battle state");
}
const CEpisodeDefinition& CDefinitionDatabase::GetEpisode(const std::string& id) const {
    return Lookup(episodes, id, 710, "episode");
}
const CMissionKindDefinition& CDefinitionDatabase::GetMissionKind(const std::string& id) const {
    return Lookup(missionKinds, id, 718, "mission kind");
}
const CMissionDefinition& CDefinitionDatabase::GetMission(const std::string& id) const {
    return Lookup(missions, id, 726, "mission");
}
const CEventDefinition& CDefinitionDatabase::GetEvent(const std::string& id) const { return Lookup(events, id, 735, "event"); }
// The result has only the base type, because the header of the bonus class includes the database
// header and not the other way round. Code that needs the bonus fields has to cast.
const CDefinitionRecord& CDefinitionDatabase::GetBonus(const std::string& id) const {
    return Lookup(bonuses, id, 743, "bonus");
}
const CTrophyDefinition& CDefinitionDatabase::GetTrophy(const std::string& id) const {
    return Lookup(trophies, id, 751, "trophy");
}
// The table is keyed by id, so a number is found by walking through it, and the first match wins.
// The method ends in a fault without a return value, which relies on the fault not returning.
const CTrophyDefinition& CDefinitionDatabase::GetTrophyByNumber(int32_t number) const {
    for (const auto& [id, trophy] : trophies) {
        if (trophy && trophy->number == number) return *trophy;
    }
    DefinitionInternalFault(kReaderSource, 759);
}
const CVoiceSetDefinition& CDefinitionDatabase::GetVoiceSet(const std::string& id) const {
    return Lookup(voiceSets, id, 790, "voice set");
}
// A situation without voices is normal, so this answers null where the getters would fault. The
// caller must test for it and must not delete the lines.
const std::vector<const CVoiceLineDefinition*>* CDefinitionDatabase::FindSituationVoices(int32_t situation) const {
    auto found = situationVoices.find(situation);
    return found == situationVoices.end() ? nullptr : &found->second;
}
// Null again means that nothing was defined for the scene. The records stay owned by the database.
const std::vector<std::unique_ptr<CBgmDefinition>>* CDefinitionDatabase::FindSceneMusic(int32_t scene) const {
    auto found = sceneMusic.find(scene);
    return found == sceneMusic.end() ? nullptr : &found->second;
}

// The rates lie in one flat list, row after row, with one row for each attacking attribute and one
// column for each defending one. With 5 defence attributes, row 2 and column 3 give index 2 * 5 +
// 3 = 13.
double CDefinitionDatabase::GetAttributeRate(const std::string& attacker, const std::string& defender) const {
    const CAttributeDefinition& attack = GetAttribute(attacker);
    const CAttributeDefinition& defence = GetAttribute(defender);
    // The value -1 marks an attribute with no row, or no column, in the table. It must be caught
    // before the casts below, which would turn it into a huge unsigned number.
    if (attack.attackRow == -1) DefinitionInternalFault(kReaderSource, 506);
    if (defence.defenceColumn == -1) DefinitionInternalFault(kReaderSource, 508);
    const size_t index = static_cast<size_t>(attack.attackRow) * static_cast<size_t>(defenceAttributeCount) +
                         static_cast<size_t>(defence.defenceColumn);
    // A table that was never read (or read short) has no cell: an internal fault.
    if (index >= attributeRates.size()) DefinitionInternalFault(kReaderSource, 508);
    return attributeRates[index];
}

// Made for display, so an unknown id gives an empty string instead of a fault. The name is
// returned as a copy and stays valid after a reload.
std::string CDefinitionDatabase::GetUnitDisplayName(const std::string& id) const {
    auto found = units.find(id);
    return found != units.end() && found->second ? found->second->name : std::string();
}
