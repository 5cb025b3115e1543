// Creating pieces, transformation, like rewards, and folding the value
// states into the pieces' modifiers.
#include "core/CRandom.h"
#include "core/Saturate.h"
#include "game/battle/BattleErrors.h"
#include "game/battle/CBattle.h"
#include "game/battle/BattleControls.h"
#include "game/campaign/ForceOdds.h"
#include "game/defs/CDefinitionDatabase.h"

#include <algorithm>
#include <cmath>

namespace {
// Generator uses, mixed into their seeds.
constexpr uint32_t kFirstWaitSalt = 1;
constexpr uint32_t kControlSalt = 2;
constexpr uint32_t kRandomKindSalt = 3;

// The sum is formed in 64 bits and only then clamped, so two 32-bit values cannot overflow on the
// way: 2147483647 plus 5 stays 2147483647.
int32_t AddSaturated(int32_t a, int64_t b) { return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX)); }

void AppendOnce(std::vector<std::string>& list, const std::string& id) {
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

// Copies fighting values only; power, like and side are left to the callers, which treat them
// differently. Techs and abilities are replaced, not merged, so anything equipment or rewards had
// appended is gone afterwards and has to be added again, as Transform does.
void CopySourceValues(CBattlePiece& piece, const CUnitState& source) {
    piece.attack = source.attack;
    piece.defense = source.defense;
    piece.speed = source.speed;
    piece.critical = source.critical;
    piece.attribute = source.attribute;
    piece.techs.assign(source.techs.begin(), source.techs.end());
    piece.abilities.assign(source.abilities.begin(), source.abilities.end());
}
} // namespace

// Only the piece's own coordinates change. The occupant of the cell is the caller's to keep in
// step, as CreatePiece does right after its call.
void CBattle::MovePieceTo(CBattlePiece& piece, int32_t column, int32_t row) {
    piece.column = column;
    piece.row = row;
}

// A piece whose side is true gets manual control whatever its unit's definition says, and aiUnitId
// is not read for it. The line argument only serves the fault report. Every replacement for the
// same piece passes the same salt and creation number to the seed.
void CBattle::ReplaceControl(CBattlePiece& piece, const std::string& aiUnitId, int line) {
    const uint32_t seed = GeneratorSeed(kControlSalt, piece.creationNumber);
    if (piece.side) {
        piece.controlCommand = CCommand("Manual");
        piece.control = std::make_unique<CPieceControlManual>(*this, m_scene, seed);
        return;
    }
    piece.controlCommand = m_definitions->GetUnit(aiUnitId).ai;
    // This refers into the piece's own controlCommand, so that command must not be assigned again
    // while the name is in use.
    const std::string& name = piece.controlCommand.GetName();
    if (name == "Random") {
        piece.control = std::make_unique<CPieceControlRandom>(*this, m_scene, seed);
    } else if (name == "Total") {
        auto total = std::make_unique<CPieceControlTotal>(*this, m_scene, seed);
        // The settings are read before the control is handed over, so if parsing throws, the piece
        // still holds its former control.
        ParsePieceAiSettings(*total, piece.controlCommand);
        piece.control = std::move(total);
    } else {
        BattleFault(kBattleModelSource, line, "the AI of unit " + aiUnitId + " is @" + name + ", not Random or Total");
    }
}

// Walks the items of the given source, which need not be the unit the piece shows. A 戦闘状態 effect
// becomes a state through AddState, which gets the piece's id and not the piece, so callers
// register the piece first. A 特性付加 effect becomes an ability, added once even if two items grant
// it. Other effects are passed over.
void CBattle::AddEquipmentStates(CBattlePiece& piece, const CUnitState& source) {
    for (const std::string& item : source.equips) {
        if (item.empty()) continue;
        for (const CCommand& effect : m_definitions->GetItem(item).effects) {
            if (effect.GetName() != "戦闘状態" && effect.GetName() != "特性付加") continue;
            std::string id;
            GetParams(effect, {ParamString("id", id)});
            if (effect.GetName() == "戦闘状態") AddState(1, piece.id, id, "", item, "");
            else AppendOnce(piece.abilities, id);
        }
    }
}

// Does its checks first, so a refused piece leaves no entry behind, then registers the piece and
// fills it. The wait comes last because it depends on modifiers that equipment, panel and ability
// states can change. Returns null when a piece that is not temporary belongs to another country
// than its side, so callers must test the result.
CBattlePiece* CBattle::CreatePiece(const std::string& id, const std::string& unitId, bool side, int32_t column,
                                   int32_t row, bool temporary) {
    if (m_pieces.count(id)) BattleFault(kBattleModelSource, 244, "a second piece " + id);
    const CUnitState* source = m_play ? m_play->FindUnitState(unitId, false) : nullptr;
    // Remembered here because source is about to be pointed at the local start state and then no
    // longer tells where the unit came from.
    const bool campaignSource = source != nullptr;
    CUnitState started; // a unit outside the campaign starts as its definition says
    if (!source) {
        if (!temporary) BattleFault(kBattleModelSource, 256, "unit " + unitId + " is not in the campaign");
        started = m_definitions->GetUnit(unitId).initialState;
        source = &started;
    }
    // An inactive unit is still created, but off the field; at -1, -1 it also skips the cell
    // checks below.
    if (!source->active) column = row = -1;
    if (!temporary && source->country != GetSide(side).country) return nullptr;
    if (source->powerNow < 1) {
        column = row = -1;
    } else if (column != -1 || row != -1) {
        // Only -1, -1 means off the field; a half-set place such as -1, 2 is a fault. The bounds
        // and HasCells are tested before CellSlot is asked for the cell.
        if (column < 0 || column >= kFieldColumns || row < 0 || row >= kFieldRows || !HasCells()) {
            BattleFault(kBattleModelSource, 285, "piece " + id + " placed outside the field");
        }
        const CFieldCell& cell = CellSlot(column, row);
        if (!cell.occupant.empty()) BattleFault(kBattleModelSource, 285, "the start cell of " + id + " is taken");
        if (!cell.wall.empty()) BattleFault(kBattleModelSource, 287, "the start cell of " + id + " has a wall");
    }
    auto owned = std::make_unique<CBattlePiece>();
    CBattlePiece& piece = *owned;
    // The map owns the piece and the list holds a bare pointer to it. The reference taken above
    // stays valid, since moving the unique_ptr does not move the piece itself.
    m_pieces[id] = std::move(owned);
    m_pieceList.push_back(&piece);
    // Numbers are handed out only after the checks have passed, so a refused piece does not shift
    // the seeds of later ones.
    piece.creationNumber = m_creationCounter++;
    piece.id = id;
    piece.unitId = unitId;
    piece.side = side;
    MovePieceTo(piece, column, row);
    if (piece.IsOnField()) CellSlot(column, row).occupant = id;
    piece.temporary = temporary;
    piece.fieldLock = false;
    piece.like = source->likeNow;
    piece.powerMax = std::max(source->powerMax, 0);
    // The maximum is floored at 0 first because clamp needs a lower bound no greater than the
    // upper one. A source with 150 of 100 starts at 100.
    piece.powerNow = std::clamp(source->powerNow, 0, piece.powerMax);
    CopySourceValues(piece, *source);

    // Scales only pieces of the false side that start from their definition; units found in the
    // campaign keep their power as it stands there. With a factor of 1.5, 800 of 1000 becomes 1200
    // of 1500.
    if (!side && !campaignSource) {
        const int32_t mode = m_scene->GetBattleSetup().powerMode;
        // Outside a campaign only the absolute mode has what it reckons with.
        const std::optional<double> factor = m_play ? EnemyPowerFactor(*m_play, mode, GetSide(false).country)
                                             : mode == kForceAbsolute ? std::optional<double>(1.0)
                                                                      : std::nullopt;
        if (!factor) BattleFault(kBattleModelSource, 363, "unknown power mode " + std::to_string(mode));
        const double f = *factor;
        piece.powerMax = std::max(SaturateToInt32(piece.powerMax * f), 0);
        piece.powerNow = std::clamp(SaturateToInt32(piece.powerNow * f), 0, piece.powerMax);
    }
    ReplaceControl(piece, unitId, 394);
    AddEquipmentStates(piece, *source);
    ApplyPanelState(id);
    ApplyAllAbilityStates();
    CRandom random;
    random.Seed(GeneratorSeed(kFirstWaitSalt, piece.creationNumber));
    // For a non-negative draw the base lies between 80 and 99: a draw of 47 gives 7 + 80 = 87. At
    // speed 10 with neutral modifiers that makes 15 * 87 * 0.04 = 52.2.
    piece.wait = SaturateToInt32(ComputeWait(piece, random.Next() % 20 + 80));
    return &piece;
}

// The piece keeps its id, unitId, cell and wait; its fighting values, control and shown unit
// change. The order matters: the values are overwritten first, then equipment and like rewards are
// laid over them.
void CBattle::Transform(const std::string& pieceId, const std::string& newUnitId) {
    CBattlePiece& piece = GetPiece(pieceId);
    const CUnitState* source = m_play ? m_play->FindUnitState(newUnitId, false) : nullptr;
    CUnitState started; // a unit outside the campaign starts as its definition says
    if (!source) {
        started = m_definitions->GetUnit(newUnitId).initialState;
        source = &started;
    }

    // The companion carries the new unit's own values under the bare unit
    // id. A piece of that id already there (an earlier transformation's) is
    // refreshed in place: what names it keeps a live piece.
    CBattlePiece* companion = FindPiece(newUnitId);
    // A new companion keeps the default cell -1, -1, so the choice of the actor and the order list
    // pass over it although it joins m_pieceList.
    if (!companion) {
        auto owned = std::make_unique<CBattlePiece>();
        companion = owned.get();
        m_pieces[newUnitId] = std::move(owned);
        m_pieceList.push_back(companion);
        companion->creationNumber = m_creationCounter++;
        companion->id = newUnitId;
    }
    // When the piece's own id is the new unit id, the lookup finds the piece itself, and its
    // values are handled below instead.
    if (companion != &piece) {
        companion->unitId = newUnitId;
        companion->side = piece.side;
        companion->temporary = piece.temporary;
        companion->like = piece.like;
        companion->powerMax = std::max(source->powerMax, 0);
        companion->powerNow = std::clamp(source->powerNow, 0, companion->powerMax);
        CopySourceValues(*companion, *source);
    }

    piece.transformUnitId = newUnitId;
    const int32_t newMax = std::max(source->powerMax, 0);
    // The maximum is only ever raised here, and the current power keeps its share of it: 300 of
    // 600 against a new maximum of 900 becomes 450 of 900. The share has to be taken before
    // powerMax is overwritten. A smaller or equal new maximum leaves both values alone.
    if (piece.powerMax < newMax) {
        const double scaled = static_cast<double>(piece.powerNow) / piece.powerMax * newMax;
        piece.powerMax = newMax;
        piece.powerNow = std::clamp(SaturateToInt32(scaled), 0, piece.powerMax);
    }
    CopySourceValues(piece, *source);
    ReplaceControl(piece, newUnitId, 587);
    // Equipment is taken from the piece's original unit, while the like rewards below come from
    // the new unit's definition, measured by the piece's own like.
    const CUnitState* own = m_play ? m_play->FindUnitState(piece.unitId, false) : nullptr;
    CUnitState ownStart;
    if (!own) {
        ownStart = m_definitions->GetUnit(piece.unitId).initialState;
        own = &ownStart;
    }
    AddEquipmentStates(piece, *own);
    ApplyLikeRewards(piece, newUnitId);
    // Makes the next GetModifiers fold the states again instead of returning the old modifiers.
    piece.statesChanged = true;
}

void CBattle::ApplyLikeRewards(CBattlePiece& piece, const std::string& unitId) {
    for (const auto& [level, group] : m_definitions->GetUnit(unitId).ClearActions()) {
        // Stopping here relies on the levels coming in ascending order. With a like of 30 and
        // levels 10, 20 and 40, the first two are granted and the walk ends at 40.
        if (level > piece.like) break;
        if (!group) continue;
        for (const CCommand& command : group->actions) ApplyRewardCommand(piece, command);
    }
    // Runs after the rewards, since an Ability reward may just have extended the list.
    ApplyAbilityStates(piece.id);
}

void CBattle::ApplyRewardCommand(CBattlePiece& piece, const CCommand& command) {
    const std::string& name = command.GetName();
    if (name == "Param") {
        std::string kind;
        int32_t value = 0;
        GetParams(command, {ParamString("kind", kind), ParamInt("value", value)});
        if (kind == "Attack") piece.attack = AddSaturated(piece.attack, value);
        else if (kind == "Defense") piece.defense = AddSaturated(piece.defense, value);
        else if (kind == "Speed") piece.speed = AddSaturated(piece.speed, value);
        else if (kind == "Critical") piece.critical = AddSaturated(piece.critical, value);
        else if (kind == "PowerMax") {
            // The maximum moves first because the current power is clamped to it. A value of 200
            // turns 500 of 800 into 700 of 1000; -400 turns it into 100 of 400.
            piece.powerMax = std::max(AddSaturated(piece.powerMax, value), 0);
            piece.powerNow = std::clamp(AddSaturated(piece.powerNow, value), 0, piece.powerMax);
        } else if (kind != "Recover") {
            // Recover is accepted without effect; any other kind not handled above is reported.
            BattleSyntaxFault(kBattleModelSource, 746, "unknown like reward Param kind " + kind);
        }
    } else if (name == "Tech" || name == "Ability") {
        std::string id;
        GetParams(command, {ParamString("id", id)});
        AppendOnce(name == "Tech" ? piece.techs : piece.abilities, id);
    } else if (name != "Skill" && name != "Slot" && name != "Item") {
        BattleFault(kBattleModelSource, 803, "unknown like reward @" + name);
    }
}

// ---- modifiers

double CBattleParamModifier::Apply(double x, const CBattleParamModifier& m) {
    // The two rates both work on the original x: 100 with rate 1.5, addRate 0.2 and add 10 gives
    // 150 + 20 + 10 = 180. A max of 50 limits the gain of 80, giving 150. A max of 0 means no
    // limit, and a positive one does not touch a lowered result.
    double r = x * m.rate + x * m.addRate + m.add;
    if (m.max != 0 && m.max < r - x) r = x + m.max;
    return r;
}

namespace {
// Folds a value block into a modifier: the add truncated (negative adds
// zeroed under 装備弱体回避), rates multiplied; need, rest and max stay out.
void Accumulate(CBattleParamModifier& m, double add, double addRate, double rate) {
    // Adds and addRates sum while rates multiply: rates 1.5 and 2.0 make 3.0, addRates 0.1 and 0.2
    // make 0.3. Truncating and zeroing the add happens in FoldStates before the call.
    m.add += add;
    m.addRate += addRate;
    m.rate *= rate;
}
} // namespace

bool g_battleReadCaches = true;

void SetBattleReadCaches(bool enabled) { g_battleReadCaches = enabled; }

// Rebuilds the modifiers from nothing, so effects of states that have gone need no undoing. It is
// not a pure read: testing 装備弱体回避 with false can use up a volatile trait, so call it through
// GetModifiers, which folds only when a flag asks for it.
void CBattle::FoldStates(CBattlePiece& piece) {
    (void)HasTrait(piece, "装備弱体回避", false);
    // Cleared after the trait test but before the walk: a flag raised by that test is dropped,
    // while one raised during the walk survives and leads to another fold.
    piece.statesChanged = false;
    piece.forceRecompute = false;
    piece.modifiers.fill(CBattleParamModifier{});
    // A piece without states is finished with the fresh modifiers; the walk would find nothing to
    // add.
    if (g_battleReadCaches && HoldsNoStates(piece)) return;
    auto fold = [&](int index, const CBattleParamModifier& v, double addFactor) {
        // Truncation comes before the factor, so a luck add of 7.9 counts as 7 * 5 = 35 and not
        // 39.5.
        double a = static_cast<double>(SaturateToInt32(v.add));
        if (InBattle()) {
            // A value whose need is not met leaves before the trait is tested, so it cannot use
            // the trait up. Outside a battle neither test is made.
            if (!CheckNeed(v.need, piece)) return;
            // Tested again for each lowering (a second volatile trait of the
            // kind is consumed too); erasing it leaves the walk's entry alone.
            if (a < 0 && HasTrait(piece, "装備弱体回避", false)) a = 0;
        }
        Accumulate(piece.modifiers[static_cast<size_t>(index)], a * addFactor, v.addRate, v.rate);
    };
    for (int block = 0; block < kStateBlockCount; ++block) {
        for (const auto& [key, entry] : piece.states[static_cast<size_t>(block)]) {
            if (entry->GetEntryType() != EStateEntryType::kValue) continue;
            const auto& value = static_cast<const CBattleStateValueEntry&>(*entry);
            const CBattleParamModifier& v = value.value;
            switch (value.kind) {
            case 1:
            case 2:
            case 3: fold(value.kind - 1, v, 1.0); break;
            case 4: fold(kModLuck, v, 5.0); break;
            // Each of the four folds tests the need and, for a lowering, the trait on its own.
            case 5:
                fold(kModAtk, v, 1.0);
                fold(kModDef, v, 1.0);
                fold(kModSpd, v, 1.0);
                fold(kModLuck, v, 5.0);
                break;
            case 6: {
                CRandom random;
                // A fresh generator seeded from piece and turn makes the pick repeatable:
                // refolding within a turn does not reroll it, and two kind 6 entries on one piece
                // pick the same slot.
                random.Seed(GeneratorSeed(kRandomKindSalt, piece.creationNumber) ^ static_cast<uint32_t>(turn));
                const int pick = random.Next() % 4;
                fold(pick, v, pick == 3 ? 5.0 : 1.0);
                break;
            }
            default:
                // Kind 7 lands in slot 4 and kind 30 in slot 27, the last of the 28. Kinds 10 and
                // 15 depend on the attack and are left to GetAttributeModifiers.
                if (value.kind >= 7 && value.kind <= 30 && value.kind != 10 && value.kind != 15) {
                    fold(value.kind - 3, v, 1.0);
                }
                break;
            }
        }
    }
}

// The reference points into the piece, so a later fold changes what the caller sees through it.
std::array<CBattleParamModifier, kModCountAll>& CBattle::GetModifiers(CBattlePiece& piece) {
    if (piece.statesChanged || piece.forceRecompute) FoldStates(piece);
    return piece.modifiers;
}

// Refills just the two attribute slots for one attack kind and returns the rest as last folded,
// without looking at the change flags. The two slots hold until the next fold or a call with
// another kind.
std::array<CBattleParamModifier, kModCountAll>& CBattle::GetAttributeModifiers(CBattlePiece& piece,
                                                                                const std::string& attackKind) {
    static const char* const kAttackKinds[] = {"攻撃_闘", "攻撃_戦", "攻撃_剣", "攻撃_槍", "攻撃_投",
                                               "攻撃_弓", "攻撃_銃", "攻撃_砲", "攻撃_術"};
    CBattleParamModifier& dealt = piece.modifiers[kModAttributeDamage];
    CBattleParamModifier& taken = piece.modifiers[kModAttributeDamageTaken];
    dealt = CBattleParamModifier{};
    taken = CBattleParamModifier{};
    for (int block = 0; block < kStateBlockCount; ++block) {
        for (const auto& [key, entry] : piece.states[static_cast<size_t>(block)]) {
            if (entry->GetEntryType() != EStateEntryType::kValue) continue;
            const auto& value = static_cast<const CBattleStateValueEntry&>(*entry);
            if (value.kind != 10 && value.kind != 15) continue;
            const int32_t need = value.value.need;
            // Here need names an attack kind instead of a condition: 23 gives index 2, 攻撃_剣. The
            // range test comes first to keep the index inside the nine names.
            if (need < 21 || need > 29 || attackKind != kAttackKinds[need - 21]) continue;
            Accumulate(value.kind == 10 ? dealt : taken, value.value.add, value.value.addRate, value.value.rate);
        }
    }
    return piece.modifiers;
}
