#pragma once
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionReader.h"

#include <memory>
#include <string>

// The entry handlers and file readers of the definition files, in the order
// LoadAll reads them. Each handler answers 1 for its entry names, 0 else.
int OnSkillEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                 const CDefaultsTable&);
int OnAttributeEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                     const CDefaultsTable&);
void ReadAttributeTable(CDefinitionDatabase& database, const CPath& path, DefinitionLoadContext& context);
int OnBattleStateEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                       const CDefaultsTable&);
int OnTechKindEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                    const CDefaultsTable&);
void ReadTechFile(CDefinitionDatabase& database, const CPath& path, DefinitionLoadContext& context);
void ReadAbilityFile(CDefinitionDatabase& database, const CPath& path, DefinitionLoadContext& context);
// One diagram of cell symbols ended by "\" from the tokens after an entry.
void ParseRangeDiagram(CTextLexer& tokens, CRangeDiagram& diagram);
int OnItemEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                const CDefaultsTable&);
int OnItemMixEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                   const CDefaultsTable&);
int OnBattleKindEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                      const CDefaultsTable&);
int OnBattleBackEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                      const CDefaultsTable&);
int OnBattlePanelEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                       const CDefaultsTable&);
int OnBattleAIEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                    const CDefaultsTable&);
int OnCountryEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                   const CDefaultsTable&);
// The map: spot areas, kinds and backgrounds, spots with map groups, then
// (after the fields) cities and routes.
int OnSpotAreaEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                    const CDefaultsTable&);
int OnSpotKindEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                    const CDefaultsTable&);
int OnSpotBackEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                    const CDefaultsTable&);
int OnSpotEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                const CDefaultsTable&);
int OnCityEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                const CDefaultsTable&);
int OnRouteEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                 const CDefaultsTable&);
// The keys of a "city" entry, shared by the start-up reader and the reload.
struct CCityKeys {
    std::string id, spot, country, field;
    int32_t turns = 1;
    int32_t money = 0;
    int32_t wall = 0;
};
void ReadCityKeys(const CCommand& entry, CCityKeys& keys);
int OnBattleFieldEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                       const CDefaultsTable&);
int OnUnitEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                const CDefaultsTable&);
int OnTeamEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                const CDefaultsTable&);
void ReadUnitFile(CDefinitionDatabase& database, const CPath& path, DefinitionLoadContext& context);
void ReadTeamFile(CDefinitionDatabase& database, const CPath& path, DefinitionLoadContext& context);

// Field grids, shared by fields and battle-set blocks.
void ParseFieldPanelGrid(CDefinitionDatabase& database, const CCommand& entry, CTextLexer& tokens,
                         CBattleFieldDefinition& field);
void ParseFieldEffectGrid(CDefinitionDatabase& database, const CCommand& entry, CTextLexer& tokens,
                          CBattleFieldDefinition& field);
void ParseFieldObjectGrid(CDefinitionDatabase& database, const CCommand& entry, CTextLexer& tokens,
                          CBattleFieldDefinition& field);
std::unique_ptr<CBattleFieldDefinition> CloneBattleField(const CBattleFieldDefinition& field);

// Battle sets ("battle" in Team.txt and BattleSet.txt).
void ParseBattleSetEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
                         DefinitionLoadContext& context, CTextLexer& tokens, const CDefaultsTable& defaults);
// A formation grid block; `owner` is the team's or battle set's id.
void ParseFormationGrid(CDefinitionDatabase& database, CFormation& formation, DefinitionLoadContext& context,
                        CTextLexer& tokens, const std::string& owner, bool battleSet);
void ParseModelEntry(CDefinitionDatabase& database, const CCommand& entry, const std::string& basePath);
// `owner` empty outside blocks; `battleSet` only inside a battle set's block.
void ParseUnitEntry(const std::string& owner, CDefinitionDatabase& database, const CCommand& entry,
                    const std::string& basePath, const CBattleSetDefinition* battleSet);

// The campaign's files: trophies (after the item mixes), voice sets (after
// the routes), mission kinds, missions and events (after the battle sets),
// the episode file, then medals, successions and music.
int OnTrophyEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                  const CDefaultsTable&);
int OnVoiceSetEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                    const CDefaultsTable&);
int OnMissionKindEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                       const CDefaultsTable&);
int OnMissionEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                   const CDefaultsTable&);
int OnEventEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                 const CDefaultsTable&);
void ReadEpisodeFile(CDefinitionDatabase& database, const CPath& path, DefinitionLoadContext& context);
int OnMedalEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                 const CDefaultsTable&);
int OnSuccessionEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                      const CDefaultsTable&);
int OnBgmEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
               const CDefaultsTable&);
// "Bonus.txt": what a new play may start with (the new-game bonus screen).
int OnBonusEntry(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                 const CDefaultsTable&);

// The words of the campaign's files and their codes: mission types
// (fault 77), event timings (Japanese first, then English; fault 403), spot
// conditions of episode missions (fault 777); voice situations and music
// scenes answer 0 for an unknown word.
int32_t ParseMissionType(const std::string& word);
int32_t ParseEventTimingWord(const std::string& word);
// The English name of a timing code, or empty.
std::string GetEventTimingName(int32_t code);
int32_t ParseSpotCondition(const std::string& word);
int32_t VoiceSituationCode(const std::string& word);
int32_t BgmSceneCode(const std::string& word);
// A condition key's text compiled as bool over the scene's functions, with
// the battle's built-ins in front for the conditions a battle evaluates.
CExpression CompileLoadCondition(DefinitionLoadContext& context, const std::string& text, bool battle);
// A mission's skill levels (with their ids in skill order) and its units
// ("a, b": each a unit, else fault `unitLine` of `unitSource`).
void ReadMissionNeeds(const CDefinitionDatabase& database, CMissionDefinition& mission, const std::string& skills,
                      const std::string& units, int unitSource, int unitLine);

// Relation words and codes of countries.
int32_t ParseCountryRelation(const std::string& word);
std::string CountryRelationName(int32_t code);

// Clear actions: the text of "キャラクリ" into numbered groups. `reload`
// selects the fault lines of the run-time reload.
void ParseClearActions(const CDefinitionDatabase& database, const std::string& text, CClearActionTable& groups,
                       bool reload);
void ApplyClearActionGroups(const CUnitDefinition& base, CUnitState& state);
void ApplyClearAction(CUnitState& state, const CCommand& action);
