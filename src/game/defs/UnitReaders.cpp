/*
 * Builds model and unit records from their entries. A unit is laid down in layers: the base unit
 * first, then the model, then the entry's own keys, with later layers replacing earlier ones.
 * Checks for needed parts therefore look at the finished unit and not at its keys. Large or
 * repeated values pass through the database's value tables to be shared between records. Models,
 * base units, countries, attributes and the other records an entry names must already be in the
 * database when the entry is parsed.
 */
#include "core/CPath.h"
#include "core/SjisString.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/DefinitionPaths.h"
#include "game/defs/RecordSupport.h"
#include "game/defs/UnitKeys.h"
#include "game/defs/UnitValues.h"

namespace {
constexpr int kSource = kUnitSource;

// The battle AI's think command with the entry's parameters laid over it.
CCommand OverlayOnAI(const CDefinitionDatabase& database, const CCommand& ai, int line) {
    // The command's name selects the battle AI. An unknown name must end in the fault, since
    // `found` is used next.
    auto found = database.battleAIs.find(ai.GetName());
    if (found == database.battleAIs.end()) UnknownRecordFault(database.battleAIs, "battle AI", ai.GetName(), kSource, line);
    // A copy, so the merge leaves the battle AI's own command as it was for the next unit.
    CCommand combined = found->second->think;
    CCommand::MergeParams(combined, ai);
    return combined;
}

// The ids of a comma list, each one a record of `table` (`kind` names the
// table in the cause of an unknown one).
template <class Table>
std::list<std::string> CheckedIds(const Table& table, const char* kind, const std::string& text, int line) {
    // The order of the text and repeated ids are kept; only the existence of each record is
    // tested.
    std::list<std::string> ids = SjisSplitToList(text, ',');
    for (const std::string& id : ids) RequireRecord(table, kind, id, kSource, line);
    return ids;
}

// Leaves out what is the unit's own: id, class, ordinal and clear actions. Fields are copied one
// by one, as the record owns its clear actions through a unique pointer and cannot be copied
// whole; a new field that should be inherited has to be added here.
void CopyFromBase(CUnitDefinition& unit, const CUnitDefinition& base) {
    unit.name = base.name;
    unit.reading = base.reading;
    unit.model = base.model;
    unit.icon = base.icon;
    unit.standingPicture = base.standingPicture;
    unit.secondPicture = base.secondPicture;
    unit.missionFace = base.missionFace;
    unit.piece = base.piece;
    unit.troop = base.troop;
    unit.ai = base.ai;
    unit.voiceSet = base.voiceSet;
    unit.recovery = base.recovery;
    unit.reinforcement = base.reinforcement;
    unit.powerAsHitPoints = base.powerAsHitPoints;
    unit.purge = base.purge;
    unit.movable = base.movable;
    unit.initialState = base.initialState;
    // The state was copied whole, so the parts that are not inherited are emptied again: a derived
    // unit names its own country and its own items.
    unit.initialState.country = {};
    unit.initialState.equips = {};
}

// Replaces what a base gave, even with an empty value: a model without a voice set removes the
// base's. Name, reading, icon, mission face, skills, attack, defense and speed are not touched and
// stay as the base left them.
void TakeModel(CUnitValueTables& values, CUnitDefinition& unit, const CModelDefinition& model) {
    unit.model = values.Text(model.id);
    unit.standingPicture = model.standingPicture;
    unit.secondPicture = model.secondPicture;
    unit.piece = model.piece;
    unit.troop = model.troop;
    unit.ai = model.ai;
    unit.voiceSet = values.Text(model.voiceSet);
    unit.powerAsHitPoints = model.powerAsHitPoints;
    unit.purge = model.purge;
    unit.movable = model.movable;
    unit.initialState.attribute = values.Text(model.attribute);
    unit.initialState.techs = model.techs;
    unit.initialState.abilities = model.abilities;
    unit.initialState.critical = model.critical;
    unit.initialState.recover = model.recover;
}

// Only the mark counts as missing, so a given 0 is written over an inherited value.
void SetIfGiven(int32_t value, int32_t& field) {
    if (value != kNotGiven) field = value;
}
} // namespace

// A model has no base to fall back on, so its attribute, コマ, 部隊 and AI have to come from the entry
// itself. The voice set and both pictures may be left out.
void ParseModelEntry(CDefinitionDatabase& database, const CCommand& entry, const std::string& basePath) {
    std::string id, attribute, standing, second, voice, techs, abilities;
    CCommand piece, troop, ai;
    int32_t critical = 10, recover = 10;
    bool hitPoints = false, purge = false, movable = true;
    GetParams(entry, {ParamString("id", id), ParamString("属性", attribute), ParamString("立ち絵", standing),
                      ParamString("裸絵", second), ParamCommand("コマ", piece), ParamCommand("部隊", troop),
                      ParamCommand("AI", ai), ParamString("声", voice), ParamString("技", techs),
                      ParamString("特性", abilities), ParamInt("運", critical), ParamInt("治", recover),
                      ParamBool("体力扱い", hitPoints), ParamBool("パージ", purge), ParamBool("移動", movable)});
    RequireNewRecord(database.models, "model", id, kSource, 95);
    CModelDefinition& model = InsertRecord(database.models, id);
    auto found = database.attributes.find(attribute);
    if (found == database.attributes.end()) UnknownRecordFault(database.attributes, "attribute", attribute, kSource, 103);
    if (found->second->defenceColumn == -1) {
        DefinitionSyntaxFault(kSource, 105, "the attribute " + attribute + " has no column in the rate table");
    }
    model.attribute = attribute;
    if (!standing.empty()) model.standingPicture = ResolveDefinitionPath(basePath, WithId(standing, id));
    if (!second.empty()) model.secondPicture = ResolveDefinitionPath(basePath, WithId(second, id));
    // The name is tested before the command is moved into the value tables, because the local must
    // not be read after the move.
    if (piece.GetName().empty()) DefinitionSyntaxFault(kSource, 123, "the model " + id + " needs a コマ");
    CUnitValueTables& values = database.UnitValues();
    model.piece = values.Command(std::move(piece));
    if (troop.GetName().empty()) DefinitionSyntaxFault(kSource, 128, "the model " + id + " needs a 部隊");
    model.troop = values.Command(std::move(troop));
    // No test for a missing key is needed before this: the lookup by the command's name is the
    // test.
    model.ai = values.Command(OverlayOnAI(database, ai, 134));
    // The local is overwritten with the resolved id, so the one that is checked is also the one
    // stored.
    if (!voice.empty()) {
        voice = WithId(voice, id);
        RequireRecord(database.voiceSets, "voice set", voice, kSource, 159);
        model.voiceSet = voice;
    }
    model.techs = values.Ids(CheckedIds(database.techs, "tech", techs, 173));
    model.abilities = values.Ids(CheckedIds(database.abilities, "ability", abilities, 187));
    model.critical = critical;
    model.recover = recover;
    model.powerAsHitPoints = hitPoints;
    model.purge = purge;
    model.movable = movable;
}

// `owner` and `battleSet` are empty and null for a unit of a plain unit file. With a battle set
// the unit is always Temp. As an example of the layers, a base with 運 20 and a model with 10 give
// 10, and an entry with 運 15 gives 15.
void ParseUnitEntry(const std::string& owner, CDefinitionDatabase& database, const CCommand& entry,
                    const std::string& basePath, const CBattleSetDefinition* battleSet) {
    CUnitKeys keys(entry);
    // An owner goes in front of the id, so "u" under owner "B" is stored as "B＠u" and the same id
    // can be used under different owners.
    const std::string id = owner.empty() ? keys.id : owner + "＠" + keys.id;
    RequireNewRecord(database.units, "unit", id, kSource, 299);
    // Taken before the insertion, so the first unit gets 0.
    const auto ordinal = static_cast<int32_t>(database.units.size());
    CUnitDefinition& unit = InsertRecord(database.units, id);
    unit.ordinal = ordinal;
    CUnitValueTables& values = database.UnitValues();
    CUnitStartState& state = unit.initialState;
    if (!keys.base.empty()) {
        // The base is looked up exactly as written, without the owner in front, so a base that has
        // an owner must be named by its full id.
        auto found = database.units.find(keys.base);
        if (found == database.units.end()) UnknownRecordFault(database.units, "unit", keys.base, kSource, 316);
        CopyFromBase(unit, *found->second);
        // Applies the base's clear actions to the copied state. They are read from the base record
        // because CopyFromBase does not bring them along, and the state is turned into a
        // CUnitState and back because that is the type they work on. This comes before the model,
        // whose techs, abilities, attribute, 運 and 治 then replace what the actions changed.
        if (keys.clearDone) {
            CUnitState grown = state;
            ApplyClearActionGroups(*found->second, grown);
            state = CUnitStartState(grown);
        }
    }
    if (!keys.model.empty()) {
        auto found = database.models.find(WithId(keys.model, id));
        if (found == database.models.end()) UnknownRecordFault(database.models, "model", WithId(keys.model, id), kSource, 358);
        TakeModel(values, unit, *found->second);
    }
    if (battleSet) {
        if (!keys.unitClass.empty()) DefinitionSyntaxFault(kSource, 386, "a battle set's unit takes no 分類");
        unit.unitClass = kUnitTemp;
    } else if (keys.unitClass.empty() || keys.unitClass == "Sub") {
        unit.unitClass = kUnitSub;
    } else if (keys.unitClass == "Main") {
        unit.unitClass = kUnitMain;
    } else if (keys.unitClass == "Temp") {
        unit.unitClass = kUnitTemp;
    } else {
        DefinitionSyntaxFault(kSource, 400, "分類 is Main, Sub or Temp, not " + keys.unitClass);
    }
    // A Temp unit belongs to no country in its record. In a battle set 所属 may be written but has
    // to repeat the set's country; it is checked and then not stored.
    if (unit.unitClass == kUnitTemp) {
        if (!keys.country.empty()) {
            if (!battleSet) DefinitionSyntaxFault(kSource, 417, "a Temp unit outside a battle set takes no 所属");
            if (keys.country != battleSet->country) {
                DefinitionSyntaxFault(kSource, 413, "所属 " + keys.country + " is not the battle set's country " +
                                                        battleSet->country);
            }
        }
        state.country = {};
    } else {
        // Main and Sub units need a known country. The link is kept on both sides, in the
        // country's list of units and in the unit's state, so a change to one has to be made to
        // the other.
        auto found = database.countries.find(keys.country);
        if (found == database.countries.end()) UnknownRecordFault(database.countries, "country", keys.country, kSource, 426);
        found->second->initialState.units.insert(id);
        state.country = values.Text(keys.country);
    }
    state.active = true;
    state.used = false;
    // A new name also replaces the inherited reading, which would otherwise still belong to the
    // base's name.
    if (!keys.name.empty()) unit.name = unit.reading = WithId(keys.name, id);
    if (unit.name.empty()) DefinitionSyntaxFault(kSource, 444, "the unit " + id + " needs a 名前 (or a ベース or モデル with one)");
    // The markup takes the record's name, which a derived unit may have
    // inherited, so a reading without its own name is never "(/reading)".
    if (!keys.ruby.empty()) unit.reading = MakeReading(unit.name, WithId(keys.ruby, id));
    if (unit.reading.empty()) unit.reading = unit.name;
    // The pictures come after the base and the model, so a key given here wins over both, and a
    // missing one keeps what they set.
    if (!keys.icon.empty()) unit.icon = ResolveDefinitionPath(basePath, WithId(keys.icon, id));
    if (!keys.missionFace.empty()) unit.missionFace = ResolveDefinitionPath(basePath, WithId(keys.missionFace, id));
    if (!keys.standing.empty()) unit.standingPicture = ResolveDefinitionPath(basePath, WithId(keys.standing, id));
    if (!keys.second.empty()) unit.secondPicture = ResolveDefinitionPath(basePath, WithId(keys.second, id));
    if (!keys.piece.GetName().empty()) unit.piece = values.Command(std::move(keys.piece));
    // Looks at the unit and not at the key, so an inherited コマ is enough. The same holds for 部隊,
    // AI, 属性 and 技 below.
    if (unit.piece.Get().GetName().empty()) {
        DefinitionSyntaxFault(kSource, 493, "the unit " + id + " needs a コマ (or a ベース or モデル with one)");
    }
    if (!keys.troop.GetName().empty()) unit.troop = values.Command(std::move(keys.troop));
    if (unit.troop.Get().GetName().empty()) {
        DefinitionSyntaxFault(kSource, 499, "the unit " + id + " needs a 部隊 (or a ベース or モデル with one)");
    }
    if (!keys.voice.empty()) {
        const std::string voice = WithId(keys.voice, id);
        RequireRecord(database.voiceSets, "voice set", voice, kSource, 506);
        unit.voiceSet = values.Text(voice);
    }
    // Starts from the named battle AI and not from the inherited command, so parameters set by the
    // base or the model are gone unless the entry repeats them.
    if (!keys.ai.GetName().empty()) unit.ai = values.Command(OverlayOnAI(database, keys.ai, 515));
    if (unit.ai.Get().GetName().empty()) DefinitionSyntaxFault(kSource, 537, "the unit " + id + " needs an AI (or a ベース or モデル with one)");
    // One key sets both values: 兵 500 starts the unit at 500 of 500.
    if (keys.power != kNotGiven) state.powerNow = state.powerMax = keys.power;
    SetIfGiven(keys.attack, state.attack);
    SetIfGiven(keys.defense, state.defense);
    SetIfGiven(keys.speed, state.speed);
    SetIfGiven(keys.critical, state.critical);
    SetIfGiven(keys.recover, state.recover);
    if (!keys.attribute.empty()) {
        auto found = database.attributes.find(keys.attribute);
        if (found == database.attributes.end()) UnknownRecordFault(database.attributes, "attribute", keys.attribute, kSource, 585);
        if (found->second->defenceColumn == -1) {
            DefinitionSyntaxFault(kSource, 587, "the attribute " + keys.attribute + " has no column in the rate table");
        }
        state.attribute = values.Text(keys.attribute);
    }
    if (state.attribute.Get().empty()) DefinitionSyntaxFault(kSource, 591, "the unit " + id + " needs a 属性 (or a ベース or モデル with one)");
    // A list given here replaces the inherited one as a whole; ids are not added to it. Abilities
    // and skills work the same way.
    if (!keys.techs.empty()) state.techs = values.Ids(CheckedIds(database.techs, "tech", keys.techs, 606));
    if (state.techs.Get().empty()) DefinitionSyntaxFault(kSource, 611, "the unit " + id + " needs a 技 (or a ベース or モデル with one)");
    if (!keys.abilities.empty()) {
        state.abilities = values.Ids(CheckedIds(database.abilities, "ability", keys.abilities, 626));
    }
    state.purge = keys.purge;
    state.charaMakeDone = keys.clearDone;
    if (!keys.skills.empty()) {
        std::map<std::string, int32_t> skills;
        ParseSkillLevelList(database, keys.skills, skills);
        state.skills = values.Levels(std::move(skills));
    }
    // Must come before the items, which are counted against the slots. Without the key the
    // inherited number applies.
    SetIfGiven(keys.slots, state.slotNum);
    if (!keys.equips.empty()) {
        const std::list<std::string> equips = CheckedIds(database.items, "item", keys.equips, 669);
        // Each item fills a slot: more items than slots would equip nothing real.
        if (static_cast<int64_t>(equips.size()) > state.slotNum) {
            DefinitionSyntaxFault(kSource, 670, std::to_string(equips.size()) + " items in " +
                                                    std::to_string(state.slotNum) + " slots (装備数)");
        }
        state.equips = values.Slots(std::vector<std::string>(equips.begin(), equips.end()));
    }
    SetIfGiven(keys.recovery, unit.recovery);
    SetIfGiven(keys.reinforcement, unit.reinforcement);
    // Three cases: a boolean is taken, an empty value keeps what the base or model set, and any
    // other type is a fault.
    if (keys.hitPoints.GetCode() == kTypeBool) {
        unit.powerAsHitPoints = keys.hitPoints.GetBool();
    } else if (!keys.hitPoints.IsEmpty()) {
        DefinitionSyntaxFault(kSource, 697, "体力扱い takes true or false");
    }
    // The table is created only for units that have the key, so the others carry just a null
    // pointer.
    if (!keys.clearActions.empty()) {
        CClearActionTable& actions = unit.EditClearActions();
        actions.clear();
        ParseClearActions(database, keys.clearActions, actions, false);
    }
}

// Units from a unit file get no owner and no battle set. The result is 1 for an entry it has
// parsed and 0 for a name it does not know.
int OnUnitEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath, DefinitionLoadContext&,
                CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() == "model") {
        ParseModelEntry(database, entry, basePath);
    } else if (entry.GetName() == "unit") {
        ParseUnitEntry(std::string(), database, entry, basePath, nullptr);
    } else {
        return 0;
    }
    return 1;
}

// Needs no extra symbols, unlike the tech files: models and units are read from their commands
// alone, and the handler leaves the lexer untouched.
void ReadUnitFile(CDefinitionDatabase& database, const CPath& path, DefinitionLoadContext& context) {
    ReadDefinitionFile(database, path, context, OnUnitEntry);
}
