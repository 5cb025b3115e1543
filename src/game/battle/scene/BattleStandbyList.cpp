// The stand-by list (rows, validity, sorting), the range panels the script
// draws and reserved actions.
#include "game/battle/scene/CBattleScene.h"

#include "game/api/GameDataContext.h"
#include "game/battle/BattleErrors.h"
#include "game/campaign/HeroName.h"
#include "game/campaign/ListSort.h"
#include "game/defs/CDefinitionDatabase.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace {

// Ties a sort kind to its two labels, `even` for the kind's plain direction and `odd` for the
// other. Kinds 10 and 11 have no row, so SortPieceList treats them as kind 1.
struct SortLabel {
    int32_t kind;
    ESortLabel even;
    ESortLabel odd;
};
// The battle's kinds with the labels of the map's lists.
constexpr SortLabel kSortLabels[] = {
    {1, ESortLabel::kName, ESortLabel::kClass},
    {2, ESortLabel::kAttributeNear, ESortLabel::kAttributeFar},
    {3, ESortLabel::kPowerNowHighLow, ESortLabel::kPowerNowLowHigh},
    {4, ESortLabel::kPowerMaxHighLow, ESortLabel::kPowerMaxLowHigh},
    {5, ESortLabel::kAttackHighLow, ESortLabel::kAttackLowHigh},
    {6, ESortLabel::kDefenseHighLow, ESortLabel::kDefenseLowHigh},
    {7, ESortLabel::kSpeedHighLow, ESortLabel::kSpeedLowHigh},
    {8, ESortLabel::kLuckHighLow, ESortLabel::kLuckLowHigh},
    {9, ESortLabel::kAbility, ESortLabel::kName},
    {12, ESortLabel::kFavorite, ESortLabel::kFavoriteReversed},
};

// A copy of what the comparators need from one piece, taken once so that sorting never goes back
// to the battle or the definitions. An attribute that is not in the definitions leaves
// attributeIndex at -1, which sorts before row 0.
struct PieceRow {
    std::string id;
    int32_t attack = 0, defense = 0, speed = 0, luck = 0;
    int32_t powerNow = 0, powerMax = 0;
    std::string name;
    int32_t ordinal = 0;
    int32_t attributeIndex = -1;
    std::string abilityId, abilityName;
    int32_t favorite = 0;
    bool valid = false;
};

// Applies a modifier block and drops the fraction toward zero, so 12.9 gives 12 and -3.7 gives -3.
// NaN becomes 0, and the clamp must come before the cast because converting a double outside the
// int32 range is undefined.
int32_t Effective(const CBattleParamModifier& block, int32_t value) {
    const double x = std::trunc(CBattleParamModifier::Apply(value, block));
    if (std::isnan(x)) return 0;
    return static_cast<int32_t>(std::clamp(x, -2147483648.0, 2147483647.0));
}

// Columns 0 to 2 are the player's half and columns from 3 up the other side's, so for the player
// column 2 is own and column 3 is not.
bool OwnSide(const CFieldPoint& cell, bool player) { return player ? cell.column <= 2 : cell.column >= 3; }
} // namespace

// Null means the kind is not in the table, and SortPieceList uses that as its test for a known
// kind. A row added to the table therefore needs its own case in the switch there, or it sorts by
// favorite through the default.
const char* PieceSortLabel(int32_t kind, bool odd) {
    for (const SortLabel& label : kSortLabels) {
        if (label.kind == kind) return SortLabelText(odd ? label.odd : label.even);
    }
    return nullptr;
}

// The state lives in the play data and is returned by reference, so a kind set through it is still
// there when the list is built again.
CListSortState& CBattleScene::BattleSortState() { return GetGameData().GetPlay().listSort[kPieceListSort]; }

// A missing piece, missing play data or a unit without a campaign state all end as a null `unit`
// and answer false. The unit must also be active and the piece have power left. `used` matters
// only when the setup has freeTeam: there a used unit is refused, elsewhere it is ignored.
bool CBattleScene::IsValidStandByPiece(const std::string& pieceId) {
    const CBattlePiece* piece = m_battle.FindPiece(pieceId);
    CPlayData* play = m_battle.GetPlayData();
    const CUnitState* unit = piece && play ? play->FindUnitState(piece->unitId, false) : nullptr;
    if (!unit || !unit->active || piece->powerNow <= 0) return false;
    return !m_setup.freeTeam || !unit->used;
}

int32_t CBattleScene::CountValidStandByPieces() {
    int32_t count = 0;
    for (const std::string& id : m_battle.GetSide(true).standBy) count += IsValidStandByPiece(id) ? 1 : 0;
    return count;
}

// Fills the list at `target` in a fixed order of messages: an AddItem per piece, AddItemEnd, the
// sort, and last the locks, which name items by ids sent earlier. It leaves the battle's pieces
// alone, unlike InitAllPieceList, which rebuilds them.
void CBattleScene::InitPieceList(const std::string& target) {
    CListSortState& state = BattleSortState();
    // Zero stands for no kind chosen yet and becomes 1, the name order; the choice is stored, not
    // just used here.
    if (state.sortKind == 0) state.sortKind = 1;
    // Remembers the ids already sent, so a piece that is both in standBy and on the field, or is
    // found at more than one cell, gets one item from the field scan.
    std::set<std::string> sent;
    auto add = [&](const std::string& id) {
        sent.insert(id);
        CCommand item("AddItem");
        item.AddStringParam("id", id);
        item.AddBoolParam("valid", IsValidStandByPiece(id));
        SendToPath(target, item);
    };
    const CBattleSide& side = m_battle.GetSide(true);
    // The loop walks a copy, so a change to standBy while messages are being sent cannot
    // invalidate the iteration.
    for (const std::string& id : std::vector<std::string>(side.standBy)) add(id);
    // Adds the pieces standing on columns 0 to 2 after the stand-by ones. SortPieceList builds its
    // rows from standBy alone, so pieces found only here take no part in the order it sends.
    for (int32_t y = 0; y < kFieldRows; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            const CBattlePiece* piece = m_battle.GetPieceAt(x, y);
            if (piece && !sent.count(piece->id)) add(piece->id);
        }
    }
    CCommand end("AddItemEnd");
    end.AddIntParam("line", 0);
    SendToPath(target, end);
    SortPieceList(target, state);
    // LockItem carries no id and so goes out first; the FreeItem messages then name the exceptions
    // one by one.
    if (side.listLock) {
        SendToPath(target, CCommand("LockItem"));
        for (const std::string& id : side.freedIds) {
            CCommand freed("FreeItem");
            freed.AddStringParam("id", id);
            SendToPath(target, freed);
        }
    }
}

// Rebuilds the player's stand-by side from the units of the setup's country, creating a piece for
// each one not on the field, and then sends and sorts the list as InitPieceList does. It needs
// play data, which it dereferences without a test.
void CBattleScene::InitAllPieceList(const std::string& target) {
    CListSortState& state = BattleSortState();
    if (state.sortKind == 0) state.sortKind = 1;
    // The write-back runs while the off-field pieces still exist; the next call removes them.
    m_battle.WriteBackPower();
    m_battle.RemoveOffFieldPieces();
    CBattleSide& side = m_battle.GetSide(true);
    // The old ids may name pieces that have just been removed. When the country is not found the
    // list stays empty, and AddItemEnd and the sort are still sent.
    side.standBy.clear();
    CPlayData& play = *m_battle.GetPlayData();
    const auto country = play.countries.find(m_setup.playerCountry);
    if (country != play.countries.end()) {
        // A copy again, so that creating pieces or sending messages cannot disturb the set being
        // walked.
        const std::set<std::string> units = country->second.units;
        for (const std::string& unit : units) {
            // A unit on the field keeps the piece it has. One whose piece cannot be created is
            // skipped before the push, so standBy receives only ids that have a piece.
            if (m_battle.IsUnitOnField(unit)) continue;
            if (!m_battle.CreatePiece("P" + unit, unit, true, -1, -1, false)) continue;
            side.standBy.push_back("P" + unit);
            CCommand item("AddItem");
            item.AddStringParam("id", "P" + unit);
            item.AddBoolParam("valid", IsValidStandByPiece("P" + unit));
            SendToPath(target, item);
        }
    }
    CCommand end("AddItemEnd");
    end.AddIntParam("line", 0);
    SendToPath(target, end);
    SortPieceList(target, state);
}

// Builds a row per stand-by piece, sorts by the chosen kind, then applies the favorite and valid
// passes and sends the order with its label. The passes are stable, so each later one outranks the
// earlier ones and leaves their order inside its groups.
void CBattleScene::SortPieceList(const std::string& target, CListSortState& state) {
    const CDefinitionDatabase& definitions = m_battle.Definitions();
    CPlayData* play = m_battle.GetPlayData();
    std::vector<PieceRow> rows;
    for (const std::string& id : m_battle.GetSide(true).standBy) {
        CBattlePiece* piece = m_battle.FindPiece(id);
        if (!piece) continue;
        PieceRow row;
        row.id = id;
        // The four battle values are compared with their modifiers applied, luck being read from
        // `critical`; the two power values are taken as they stand.
        const auto& blocks = m_battle.GetModifiers(*piece);
        row.attack = Effective(blocks[kModAtk], piece->attack);
        row.defense = Effective(blocks[kModDef], piece->defense);
        row.speed = Effective(blocks[kModSpd], piece->speed);
        row.luck = Effective(blocks[kModLuck], piece->critical);
        row.powerNow = piece->powerNow;
        row.powerMax = piece->powerMax;
        const auto unit = definitions.units.find(piece->unitId);
        if (unit != definitions.units.end() && unit->second) {
            row.name = unit->second->name;
            row.ordinal = unit->second->ordinal;
            // Only the first ability of the unit's definition counts for the ability sort, not
            // what the piece has gained or lost in battle.
            if (!unit->second->initialState.abilities.Get().empty()) {
                row.abilityId = unit->second->initialState.abilities.Get().front();
                const auto ability = definitions.abilities.find(row.abilityId);
                if (ability != definitions.abilities.end() && ability->second) row.abilityName = ability->second->name;
            }
        }
        // The hero sorts under the name held in the play data, which replaces the one from the
        // definition.
        if (piece->unitId == kHeroName && play) row.name = play->player.name;
        const CUnitState* state = play ? play->FindUnitState(piece->unitId, false) : nullptr;
        // The campaign state's attribute wins over the piece's own, which is used only when the
        // unit has no state. The sort index is the attribute's attackRow, not its id.
        const std::string& attribute = state ? state->attribute : piece->attribute;
        const auto found = definitions.attributes.find(attribute);
        if (found != definitions.attributes.end() && found->second) row.attributeIndex = found->second->attackRow;
        row.favorite = state ? state->favorite : 0;
        row.valid = IsValidStandByPiece(id);
        rows.push_back(std::move(row));
    }

    // A kind read from a play file outside the table sorts as the first.
    int32_t kind = state.sortKind;
    if (!PieceSortLabel(kind, false)) kind = 1;
    const bool odd = IsSortOdd(state);
    const auto attributeThenName = [](const PieceRow& a, const PieceRow& b) {
        return std::tie(a.attributeIndex, a.name) < std::tie(b.attributeIndex, b.name);
    };
    // Puts larger values first and settles ties by attribute, then name: attacks 50, 70, 50 give
    // the 70, then the two 50s by attribute. The returned lambda copies `field` and the
    // tie-breaker because it outlives this call.
    const auto byValue = [&](int32_t PieceRow::*field) {
        return [field, attributeThenName](const PieceRow& a, const PieceRow& b) {
            if (a.*field != b.*field) return a.*field > b.*field;
            return attributeThenName(a, b);
        };
    };
    CRowOrder<PieceRow> order(rows);
    switch (kind) {
    case 1:
        if (odd) order.Sort([](const PieceRow& a, const PieceRow& b) { return a.ordinal < b.ordinal; });
        else order.Sort([](const PieceRow& a, const PieceRow& b) { return NameCodeLess(a.name, b.name); });
        break;
    case 2: order.Sort(attributeThenName); break;
    case 3: order.Sort(byValue(&PieceRow::powerNow)); break;
    case 4: order.Sort(byValue(&PieceRow::powerMax)); break;
    case 5: order.Sort(byValue(&PieceRow::attack)); break;
    case 6: order.Sort(byValue(&PieceRow::defense)); break;
    case 7: order.Sort(byValue(&PieceRow::speed)); break;
    case 8: order.Sort(byValue(&PieceRow::luck)); break;
    case 9:
        // A piece without an ability has an empty id and so comes first in the plain direction.
        order.Sort([](const PieceRow& a, const PieceRow& b) {
            return std::tie(a.abilityId, a.abilityName) < std::tie(b.abilityId, b.abilityName);
        });
        break;
    // Only kind 12 gets here, since unknown kinds were turned into 1 above.
    default: order.Sort([](const PieceRow& a, const PieceRow& b) { return a.favorite > b.favorite; }); break;
    }
    // Kind 1 is left out because its odd form already has a comparator of its own, by ordinal. The
    // reversal must precede the passes below, or it would put favorites and valid pieces last.
    if (odd && kind != 1) order.Reverse();
    order.StablePass([](const PieceRow& a, const PieceRow& b) { return a.favorite > b.favorite; });
    const bool validFirst = IsValidFirst(state);
    // Validity outranks favorite because it runs last. Take A (favorite 0, valid), B (1, not
    // valid) and C (1, valid): the favorite pass gives B, C, A and this one C, A, B.
    if (validFirst) order.StablePass([](const PieceRow& a, const PieceRow& b) { return a.valid && !b.valid; });
    order.Send([&](const CCommand& command) { SendToPath(target, command); }, PieceSortLabel(kind, odd), validFirst);
}

// ---- ranges

namespace {
// Whether a cell is targetable under a target word; `fault` the line of an
// unknown word.
bool Targetable(int32_t word, const CBattlePiece* piece, bool player, int fault, const std::string& owner) {
    // `player` is the side that acts, so friend and enemy are relative to it. Both need a piece in
    // the cell; an empty cell matches only kTargetAll and kTargetUnExist.
    switch (word) {
    case kTargetNone: return false;
    case kTargetAll: return true;
    case kTargetUnExist: return piece == nullptr;
    case kTargetExist: return piece != nullptr;
    case kTargetFriend: return piece && piece->side == player;
    case kTargetEnemy: return piece && piece->side != player;
    default: BattleFault(kBattleSceneSource, fault, owner + " has an unknown target word");
    }
}
} // namespace

// The battle works out the cells and this only reports them, one command per cell; with no cells
// nothing is sent. `sample` is passed through unchanged.
void CBattleScene::CreateSelectRange(const std::string& target, const std::string& tech, int32_t x, int32_t y,
                                     bool player, bool sample) {
    std::vector<CFieldPoint> cells;
    m_battle.ComputeSelectRange(m_battle.Definitions().GetTech(tech), x, y, player, cells);
    for (const CFieldPoint& cell : cells) {
        CCommand command("OnBattleSystem_CreateSelectRange");
        command.AddIntParam("x", cell.column);
        command.AddIntParam("y", cell.row);
        command.AddBoolParam("sample", sample);
        SendToPath(target, command);
    }
}

// Places each point of the tech's diagram around (x, y), drops those RangeCell rejects or that lie
// on the wrong half, and sends the rest.
void CBattleScene::CreateEffectRange(const std::string& target, const std::string& techId, int32_t x, int32_t y,
                                     bool player) {
    const CTechDefinition& tech = m_battle.Definitions().GetTech(techId);
    for (const CRangeDiagram::CPoint& point : tech.effectRange.points) {
        CFieldPoint cell;
        if (!RangeCell(point, x, y, player, cell)) continue;
        // Inside this switch `continue` drops the point, while `break` goes on to send it. For a
        // player's tech with kSideEnemy, a cell in column 2 is dropped and one in column 3 kept.
        switch (tech.effectSide) {
        case kSideNone: continue;
        case kSideAll: break;
        case kSideFriend:
            if (!OwnSide(cell, player)) continue;
            break;
        case kSideEnemy:
            if (OwnSide(cell, player)) continue;
            break;
        default: BattleFault(kBattleSceneSource, 2659, "tech " + techId + " has an unknown effect side");
        }
        CCommand command("OnBattleSystem_CreateEffectRange");
        command.AddIntParam("x", cell.column);
        command.AddIntParam("y", cell.row);
        // A cell that cannot be targeted is still sent, with the flag false, so the panel shows
        // the full range.
        command.AddBoolParam("targetable",
                             Targetable(tech.target, m_battle.GetPieceAt(cell.column, cell.row), player, 2702, "tech " + techId));
        SendToPath(target, command);
    }
}

// Works like CreateEffectRange but without the filter by half, and each command also carries the
// ability and the origin cell as ox and oy.
void CBattleScene::CreateAbilityRange(const std::string& target, const std::string& abilityId, int32_t x, int32_t y,
                                      bool player) {
    const CAbilityDefinition& ability = m_battle.Definitions().GetAbility(abilityId);
    for (const CRangeDiagram::CPoint& point : ability.effectRange.points) {
        CFieldPoint cell;
        if (!RangeCell(point, x, y, player, cell)) continue;
        CCommand command("OnBattleSystem_CreateAbilityRange");
        command.AddStringParam("ability", abilityId);
        command.AddIntParam("ox", x);
        command.AddIntParam("oy", y);
        command.AddIntParam("x", cell.column);
        command.AddIntParam("y", cell.row);
        command.AddBoolParam("targetable", Targetable(ability.target, m_battle.GetPieceAt(cell.column, cell.row), player,
                                                      2877, "ability " + abilityId));
        SendToPath(target, command);
    }
}

void CBattleScene::ReservePieceAction(const std::string& pieceId, CFieldPoint cell, const std::string& tech,
                                      int32_t wait) {
    CBattlePiece& piece = m_battle.GetPiece(pieceId);
    // The piece's wait is held to -1..10000, while the reservation keeps the number as given:
    // 20000 leaves 10000 on the piece and 20000 in the entry. A second reservation for the same
    // piece replaces the first.
    piece.wait = std::clamp(wait, -1, 10000);
    m_reserved[pieceId] = ReservedAction{wait, tech, cell.column, cell.row};
}

// ---- the end's bonuses

void CBattleScene::GiveBonus(int32_t bonus, bool great, bool medal, bool quiet) {
    CPlayData& play = *m_battle.GetPlayData();
    // Walks a copy of the piece list and rewards only the player's pieces that are on the field,
    // have a unit and still have power.
    for (CBattlePiece* piece : std::vector<CBattlePiece*>(m_battle.GetPieceList())) {
        if (!piece->side || !piece->IsOnField() || piece->unitId.empty() || piece->powerNow <= 0) continue;
        // Each holder of the trait pays the full sum: starting powers of 300 and 450 give 750, and
        // two holders give it twice. The sum is kept in 64 bits and clamped so that the cast to
        // int32 fits. A great bonus skips the money.
        if (!great && m_battle.HasTrait(*piece, "資金ボーナス", false)) {
            int64_t money = 0;
            for (const CBattleUnitEntry& entry : m_battle.GetRecord().side[1].startUnits) money += entry.power;
            money = std::clamp<int64_t>(money, 0, 10000000);
            play.AddMoney(static_cast<int32_t>(money));
            if (!quiet) {
                CCommand report("GiveMoneyBonus");
                report.AddStringParam("piece", piece->id);
                report.AddIntParam("num", static_cast<int32_t>(money));
                SendToPath("Field", report);
            }
        }
        // Placed after the money, so a temporary piece can earn that but gains no power.
        if (piece->temporary) continue;
        CUnitParamModifiers effects;
        // Set up before the lookup, so a unit without a campaign state still has initialised
        // modifiers to calculate with.
        CPlayData::InitParamModifiers(effects);
        if (const CUnitState* unit = play.FindUnitState(piece->unitId, false)) play.GetUnitEffectParam(*unit, effects);
        const CParamModifier& recover = effects.entry[kModRecover];
        // With bonus 100, baseRate 1, rate 0.25 and add 5 this is 130.5, cut to 130; the 0.5 makes
        // the cut round positive results to the nearest whole. NaN gives 0, and the clamp keeps
        // the cast in range.
        const double raised = std::trunc(bonus * recover.baseRate + bonus * recover.rate + recover.add + 0.5);
        const int32_t e = std::isnan(raised) ? 0 : static_cast<int32_t>(std::clamp(raised, -1.0e9, 1.0e9));
        // The maximum goes up first because the next line clamps against it: 900 of 1000 with 130
        // added becomes 1030 of 1130. The campaign unit then gets the same two gains, so they
        // outlast the piece.
        m_battle.AddPiecePowerMax(piece->id, e);
        piece->powerNow = static_cast<int32_t>(std::clamp<int64_t>(int64_t{piece->powerNow} + e, 0, piece->powerMax));
        play.AddUnitPowerMax(piece->unitId, e);
        play.AddUnitPowerNow(piece->unitId, e);
        // `quiet` holds back the reports only; the money and power are given either way.
        if (!quiet) {
            CCommand report("GivePowerBonus");
            report.AddStringParam("piece", piece->id);
            report.AddIntParam("num", e);
            report.AddBoolParam("great", great);
            report.AddBoolParam("medal", medal);
            SendToPath("Field", report);
        }
    }
}
