// Waits, the battle start, the choice of the acting piece, the order list
// and the brave a tech costs.
#include "core/CRandom.h"
#include "core/Saturate.h"
#include "game/battle/BattleErrors.h"
#include "game/battle/CBattle.h"
#include "game/defs/CDefinitionDatabase.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Continues the salts 1 to 3 used for pieces; a new generator use needs a number of its own.
constexpr uint32_t kStartSalt = 4;
constexpr int32_t kMaxCountdown = 10000;
} // namespace

// The factor 0.04 is 1/25, so speed 0 leaves the base as it is. At speed 10 a base of 100 gives 15
// * 100 * 0.04 = 60; at speed 22 it gives 12 and is lifted to the floor of 20.
double CBattle::ComputeWait(CBattlePiece& piece, double base) {
    auto& m = GetModifiers(piece);
    const double w = (25.0 - CBattleParamModifier::Apply(piece.speed, m[kModSpd])) *
                     CBattleParamModifier::Apply(base, m[kModDelay]) * 0.04;
    // NaN fails the comparison as well and takes the floor.
    return w > 20.0 ? w : 20.0;
}

// With keep true the traits are only looked at, as an estimate needs; with false a volatile one
// may be used up. ディレイ０ is applied after the floor, so it does reach 0.
double CBattle::ComputeTechWait(const std::string& techId, CBattlePiece& piece, bool keep) {
    const CTechDefinition& tech = m_definitions->GetTech(techId);
    int32_t base = tech.delay;
    // The trait is tested only for the two moves, so no other tech can use it up. The halving is
    // in integers: 35 becomes 17.
    if ((techId == "移動" || techId == "自由移動") && HasTrait(piece, "高速移動", keep)) base /= 2;
    const double w = ComputeWait(piece, base);
    return HasTrait(piece, "ディレイ０", keep) ? 0.0 : w;
}

double CBattle::ComputeChargeWait(CBattlePiece& piece, int32_t charge, bool keep) {
    auto& m = GetModifiers(piece);
    double w = CBattleParamModifier::Apply(charge, m[kModWait]);
    // Written as a negation so that NaN ends at 0 as well. Unlike a tech's wait, a charge ignores
    // speed and has no floor of 20.
    if (!(w >= 0.0)) w = 0.0;
    return HasTrait(piece, "ウエイト０", keep) ? 0.0 : w;
}

// Replaces the waits given at creation. One generator serves the cells row by row and draws only
// for occupied ones, so the waits depend on the placement. All waits are set before the first
// preparation effect runs.
void CBattle::StartBattle() {
    CRandom random;
    random.Seed(GeneratorSeed(kStartSalt, 0));
    for (int32_t r = 0; r < kFieldRows; ++r) {
        for (int32_t c = 0; c < kVisibleColumns; ++c) {
            CBattlePiece* piece = GetPieceAt(c, r);
            if (piece) piece->wait = SaturateToInt32(ComputeWait(*piece, random.Next() % 20 + 80));
        }
    }
    for (int32_t r = 0; r < kFieldRows; ++r) {
        for (int32_t c = 0; c < kVisibleColumns; ++c) {
            CBattlePiece* piece = GetPieceAt(c, r);
            if (!piece) continue;
            // Ids first: a preparation may change the blocks it walks.
            std::vector<std::string> states;
            for (const CStateBlock& block : piece->states) {
                for (const auto& [key, entry] : block) states.push_back(entry->stateId);
            }
            for (const std::string& id : states) ApplyPreparationEffect(m_definitions->GetBattleState(id), *piece);
        }
    }
}

// The earliest ready piece in m_pieceList wins, not the one with the lowest wait. NextTurn moves
// the last actor to the end, which lets pieces that are ready together take turns.
CBattlePiece* CBattle::FindReadyPiece() {
    for (CBattlePiece* piece : m_pieceList) {
        if (piece->powerNow >= 1 && piece->column >= 0 && piece->column <= 5 && piece->row >= 0 && piece->wait < 1) {
            return piece;
        }
    }
    return nullptr;
}

void CBattle::SelectActor() {
    m_acting = FindReadyPiece();
    if (!m_acting) {
        // Lowering every wait by the least wait among the pieces that can
        // act makes the same piece ready as that many single steps would,
        // however large the waits are; only a battle where none can act
        // has no actor.
        int64_t least = std::numeric_limits<int64_t>::max();
        for (const CBattlePiece* piece : m_pieceList) {
            if (piece->powerNow >= 1 && piece->column >= 0 && piece->column <= 5 && piece->row >= 0) {
                least = std::min<int64_t>(least, piece->wait);
            }
        }
        if (least == std::numeric_limits<int64_t>::max()) BattleFault(kBattleModelSource, 2911, "no piece can act");
        // No piece is ready, so least ≥ 1: after `least` steps its wait is 0.
        const int64_t steps = least;
        for (CBattlePiece* piece : m_pieceList) {
            // Pieces off the field are lowered too as long as they have power, and can fall below
            // 0: waits of 30, 45 and an off-field 10 become 0, 15 and -20. The 64-bit step and the
            // bound keep that from wrapping.
            if (piece->powerNow > 0) piece->wait = static_cast<int32_t>(std::max<int64_t>(int64_t{piece->wait} - steps, INT32_MIN));
        }
        m_acting = FindReadyPiece();
        if (!m_acting) BattleFault(kBattleModelSource, 2911, "no piece can act");
    }
    MarkFieldPiecesChanged();
    m_actingId = m_acting->id;
    m_actingSide = m_acting->side;
}

void CBattle::BuildOrder() {
    m_order.clear();
    for (CBattlePiece* piece : m_pieceList) {
        if (piece->powerNow == 0 || piece->column < 0 || piece->column > 5 || piece->row < 0) continue;
        m_order.push_back({piece->id, piece->wait, static_cast<int32_t>(m_order.size())});
    }
    // Stability leaves equal waits in m_pieceList order. Ranks are written only after this, when
    // the positions are final.
    std::stable_sort(m_order.begin(), m_order.end(),
                     [](const COrderEntry& a, const COrderEntry& b) { return a.wait < b.wait; });
    for (size_t i = 0; i < m_order.size(); ++i) GetPiece(m_order[i].pieceId).orderRank = static_cast<int32_t>(i);
}

std::string CBattle::GetOrderPieceId(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_order.size()) return {};
    return m_order[static_cast<size_t>(index)].pieceId;
}

int32_t CBattle::GetOrderIndex(const std::string& pieceId) const {
    for (size_t i = 0; i < m_order.size(); ++i) {
        if (m_order[i].pieceId == pieceId) return static_cast<int32_t>(i);
    }
    return -1;
}

// Counts the entries a new wait would stand behind, ties included: among 0, 20, 20 and 35, a wait
// of 20 gets slot 3. Stopping early relies on the sorting done by BuildOrder.
int32_t CBattle::GetOrderSlot(int32_t wait) const {
    int32_t count = 0;
    for (const COrderEntry& entry : m_order) {
        if (entry.wait > wait) break;
        ++count;
    }
    return count;
}

// Passes keep as true throughout, so asking for a forecast does not spend the acting piece's
// traits.
int32_t CBattle::EstimateOrder(const std::string& techId) {
    if (!m_acting) return GetOrderSlot(0);
    const CTechDefinition& tech = m_definitions->GetTech(techId);
    const double w = tech.charge >= 1 ? ComputeChargeWait(*m_acting, tech.charge, true)
                                      : ComputeTechWait(techId, *m_acting, true);
    return GetOrderSlot(SaturateToInt32(w));
}

// The turn number rises first because random value states are seeded from it. The last actor goes
// to the back before the next is chosen, and the order is built from the waits SelectActor has
// lowered.
void CBattle::NextTurn() {
    turn = turn < INT32_MAX ? turn + 1 : turn;
    if (m_acting) {
        CBattlePiece* acting = m_acting;
        std::erase(m_pieceList, acting);
        m_pieceList.push_back(acting);
    }
    SelectActor();
    BuildOrder();
}

int32_t CBattle::TechPayment(const CTechDefinition& tech, CBattlePiece& piece) {
    if (tech.brave < 1) return tech.brave;
    // Rounds halves up: a cost of 3 at half rate is 1.5 and becomes 2. Costs below 1 have already
    // been returned unchanged.
    const double reduced = std::floor(CBattleParamModifier::Apply(tech.brave, GetModifiers(piece)[kModBraveCost]) + 0.5);
    // A reduction never turns the payment into a gain.
    return std::max(SaturateToInt32(reduced), 0);
}

bool CBattle::CanUseTech(const std::string& techId, const std::string& pieceId) {
    const CTechDefinition& tech = m_definitions->GetTech(techId);
    if (tech.brave < 1) return true;
    CBattlePiece& piece = GetPiece(pieceId);
    if (HasTrait(piece, "ブレイブ不可", true)) return false;
    // The side must hold the larger of the cost and what 消費ブレイブ makes
    // of it: UseTech pays the latter.
    const int32_t need = std::max(tech.brave, TechPayment(tech, piece));
    return GetSide(m_actingSide).brave >= need;
}

// A charged tech passes through here twice. The first call stores the target, sets the charge
// wait, pays and returns true; the second finds preparing set, clears it and returns false with
// brave at 0, so it is not paid again. An uncharged tech pays and returns false.
bool CBattle::UseTech(const std::string& techId, int32_t column, int32_t row, int32_t& brave) {
    if (!m_acting) BattleFault(kBattleModelSource, 476, "a tech used with no acting piece");
    CBattlePiece& piece = *m_acting;
    const CTechDefinition& tech = m_definitions->GetTech(techId);
    const int32_t cost = tech.brave;
    brave = cost;
    bool reduced = false;
    if (cost >= 1) {
        brave = TechPayment(tech, piece);
        reduced = brave < cost;
    }
    bool prepared = false;
    if (tech.charge >= 1) {
        if (piece.preparing) {
            piece.preparing = false;
            piece.preparedBrave = 0;
            brave = 0;
            return false;
        }
        piece.preparing = true;
        piece.wait = SaturateToInt32(ComputeChargeWait(piece, tech.charge, false));
        piece.preparedTech = techId;
        piece.preparedColumn = column;
        piece.preparedRow = row;
        piece.preparedBrave = brave;
        prepared = true;
    }
    // A cost reduced to 0 still goes through UseBrave, while a tech whose cost was below 1 from
    // the start does not.
    if (brave > 0 || reduced) UseBrave(m_actingSide, brave);
    return prepared;
}

// Belongs after UseTech, which sets preparing: a piece that has begun a charge keeps its charge
// wait. The wait is worked out before the states count down, so it still reflects them as they
// stood during the turn.
void CBattle::EndTurnWait(const std::string& techId) {
    if (!m_acting) return;
    if (!m_acting->preparing) m_acting->wait = SaturateToInt32(ComputeTechWait(techId, *m_acting, false));
    CountDownStates(m_acting->id, false);
}
