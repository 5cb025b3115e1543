/*
 * Sets up a battle from the scene's setup block, owns its pieces, keeps their powers and the
 * sides' brave in range and records the outcome. m_pieces owns the pieces; the list, cells, order,
 * stand-by ids and acting piece only refer to them, so a piece has to go through DestroyPiece,
 * which drops those references first. Setup must run before the rest, as it provides the play
 * data, definitions, scene and cells. The recording methods read the pieces on the field,
 * WriteBackPower carries powers into the play data, and CheckInvariants tests that all these links
 * still agree.
 */
#include "game/battle/CBattle.h"

#include "core/Saturate.h"
#include "core/Timing.h"
#include "game/battle/BattleErrors.h"
#include "game/battle/BattleControls.h"
#include "game/defs/CDefinitionDatabase.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {
// Both bounds must fit in 32 bits, or the cast would change the value, and low must not exceed
// high. The power methods therefore need a powerMax of 0 or more.
int32_t Clamp64(int64_t value, int64_t low, int64_t high) {
    return static_cast<int32_t>(std::clamp(value, low, high));
}
} // namespace

CBattlePiece::CBattlePiece() = default;
CBattlePiece::~CBattlePiece() = default;

CBattle::CBattle() = default;

// Runs Clear while the members still exist, so the pieces go in the order set there and not in the
// order of member destruction.
CBattle::~CBattle() { Clear(); }

uint32_t CBattle::GeneratorSeed(uint32_t salt, uint32_t number) const {
    // A mix of the battle's seed, the generator's use and the piece's
    // creation number, so that no two generators of a battle share a
    // sequence and one seed replays the battle.
    uint64_t z = (static_cast<uint64_t>(m_seed) << 32) ^ (static_cast<uint64_t>(salt) << 24) ^ number;
    // From here on this is the SplitMix64 mixing step. Changing a constant or a shift changes the
    // draws of every battle replayed from a stored seed.
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<uint32_t>(z);
}

uint32_t BattleSeedOf(const CPlayData& play, const CBattleSetupBlock& setup) {
    // What the battle is, not when it is fought nor what else the play
    // holds: tuning one battle, or any stored value elsewhere, leaves the
    // draws of every other battle as they were.
    uint64_t z = 0xCBF29CE484222325ull;
    // FNV-1a over the bytes. The 0xFF after each string marks its end, so that "ab" followed by
    // "c" does not mix like "a" followed by "bc"; that byte does not occur in UTF-8 text.
    auto mix = [&z](std::string_view bytes) {
        for (const char c : bytes) z = (z ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
        z = (z ^ 0xFFu) * 0x100000001B3ull;
    };
    mix(setup.battleSet);
    mix(setup.field);
    mix(setup.enemyCountry);
    for (const int32_t value : {play.turn, play.battleNumber, play.playSeed}) {
        z = (z ^ static_cast<uint32_t>(value)) * 0x100000001B3ull;
        z ^= z >> 29;
    }
    return static_cast<uint32_t>(z ^ (z >> 32));
}

// The order matters: Clear resets the three pointers, so they are set after it, and the cells and
// temporaryCounter must be ready before PlaceFormation. `scene` must not be null. Without play
// data the seed comes from the clock, so draws differ between runs.
void CBattle::Setup(CPlayData* playData, const CDefinitionDatabase* definitions, CBattleSceneLink* scene) {
    Clear();
    m_play = playData;
    m_definitions = definitions;
    m_scene = scene;
    m_seed = playData ? BattleSeedOf(*playData, scene->GetBattleSetup()) : GetTimeMs();
    if (m_seedSource) m_seed = m_seedSource(m_seed);
    m_creationCounter = 0;
    const CBattleSetupBlock& setup = scene->GetBattleSetup();
    // The upper bound keeps PlaceFormation inside a row: it walks x up to m_fieldLength + 2, which
    // is at most kFieldColumns - 1.
    m_fieldLength = std::clamp(setup.fieldLength, 3, kFieldColumns - 3);
    for (int i = 0; i < 2; ++i) {
        CBattleSide& side = m_sides[static_cast<size_t>(i)];
        side = CBattleSide{};
        side.country = i == 0 ? setup.playerCountry : setup.enemyCountry;
        side.countryLevel = i == 0 ? 1 : setup.enemyLevel;
    }
    CreateFieldCells();
    LoadFieldCells();
    turnLimit = setup.turnLimit;
    turn = 1;
    m_actingId.clear();
    m_acting = nullptr;
    m_actingSide = true;
    temporaryCounter = 0;
    PlaceFormation();
    turnBrave = 2;
    opponentPowerRatio = 0.0f;
    CPlayData::ResetBattleResult(m_record);
    m_record.spare = 0; // the turns
}

void CBattle::Clear() {
    m_definitions = nullptr;
    m_play = nullptr;
    m_scene = nullptr;
    for (CBattleSide& side : m_sides) side.standBy.clear();
    DestroyFieldCells();
    // Pieces go before their controls' battle does; the acting piece and
    // the order name none of them afterwards.
    m_pieceList.clear();
    m_pieces.clear();
    m_abilityHolders.clear();
    m_order.clear();
    m_acting = nullptr;
    m_actingId.clear();
}

void CBattle::PlaceFormation() {
    const CBattleSetupBlock& setup = m_scene->GetBattleSetup();
    for (int32_t y = 0; y < kFieldRows; ++y) {
        for (int32_t x = 0; x <= m_fieldLength + 2; ++x) {
            const FormationSlot& slot = setup.slots[static_cast<size_t>(y * kFieldColumns + x)];
            if (slot.unit.empty()) continue;
            std::string id;
            if (slot.temporary) {
                // The longest text is T, ten digits, an underscore and the closing zero, 13 bytes.
                // Counter 7 with unit abc gives T007_abc, while a lasting piece is Pabc, so
                // placing the same lasting unit twice is a fault.
                char number[16];
                std::snprintf(number, sizeof number, "T%03d_", temporaryCounter);
                id = number + slot.unit;
                temporaryCounter = temporaryCounter < INT32_MAX ? temporaryCounter + 1 : temporaryCounter;
            } else {
                id = "P" + slot.unit;
            }
            if (m_pieces.count(id)) BattleFault(kBattleModelSource, 208, "two formation slots make the piece " + id);
            CBattlePiece* piece = CreatePiece(id, slot.unit, x < 3, x, y, slot.temporary);
            if (piece) piece->level = slot.level;
        }
    }
}

// `line` is only the number shown in the fault, and callers pass their own. For an id that may be
// gone, use FindPiece, which returns null.
CBattlePiece& CBattle::LookupPiece(const std::string& id, int line) {
    auto found = m_pieces.find(id);
    if (found == m_pieces.end() || !found->second) BattleFault(kBattleModelSource, line, "no piece " + id);
    return *found->second;
}

CBattlePiece& CBattle::GetPiece(const std::string& id) { return LookupPiece(id, 468); }

CBattlePiece* CBattle::FindPiece(const std::string& id) {
    auto found = m_pieces.find(id);
    return found == m_pieces.end() ? nullptr : found->second.get();
}

const CBattlePiece* CBattle::FindPiece(const std::string& id) const {
    auto found = m_pieces.find(id);
    return found == m_pieces.end() ? nullptr : found->second.get();
}

void CBattle::ForgetPieceReferences(const std::string& id) {
    const CBattlePiece* piece = FindPiece(id);
    if (piece && piece->IsOnField() && HasCells()) {
        CFieldCell& cell = CellSlot(piece->column, piece->row);
        if (cell.occupant == id) cell.occupant.clear();
    }
    if (HasCells()) {
        // The sweep also catches a cell that names the piece although its position no longer
        // points there.
        for (CFieldCell& cell : m_cells) {
            if (cell.occupant == id) cell.occupant.clear();
        }
    }
    std::erase_if(m_order, [&](const COrderEntry& entry) { return entry.pieceId == id; });
    // orderRank has to equal the index in m_order. When the second of three entries is removed,
    // the third moves from rank 2 to 1.
    for (size_t i = 0; i < m_order.size(); ++i) {
        if (CBattlePiece* listed = FindPiece(m_order[i].pieceId)) listed->orderRank = static_cast<int32_t>(i);
    }
    for (CBattleSide& side : m_sides) {
        std::erase(side.standBy, id);
        std::erase(side.freedIds, id);
    }
    if (m_acting && m_acting->id == id) m_acting = nullptr;
    if (m_actingId == id) m_actingId.clear();
}

// Does nothing more for an unknown id. References are dropped while the piece still exists, since
// they are compared through it. `id` must not be a string that ForgetPieceReferences clears, such
// as a cell's occupant or m_actingId.
void CBattle::DestroyPiece(const std::string& id) {
    ForgetPieceReferences(id);
    auto found = m_pieces.find(id);
    if (found == m_pieces.end()) return;
    CBattlePiece* piece = found->second.get();
    std::erase(m_pieceList, piece);
    m_pieces.erase(found);
}

void CBattle::DeletePiece(const std::string& id) {
    if (!FindPiece(id)) BattleFault(kBattleModelSource, 452, "no piece " + id + " to delete");
    DestroyPiece(id);
}

void CBattle::RemoveOffFieldPieces() {
    // The ids are collected first, because DestroyPiece erases from the list this loop walks.
    std::vector<std::string> gone;
    for (const CBattlePiece* piece : m_pieceList) {
        if (!piece->IsOnField()) gone.push_back(piece->id);
    }
    for (const std::string& id : gone) DestroyPiece(id);
}

CBattlePiece* CBattle::FindPieceByUnit(const std::string& unitId) {
    for (auto& [id, piece] : m_pieces) {
        if (piece->unitId == unitId) return piece.get();
    }
    return nullptr;
}

bool CBattle::GetPiecePosition(const std::string& id, int32_t& column, int32_t& row) {
    CBattlePiece& piece = LookupPiece(id, 2318);
    // Both outputs are written even when the result is false; -1 marks a piece that is off the
    // field.
    column = piece.column;
    row = piece.row;
    return column != -1 && row != -1;
}

void CBattle::SetPiecePower(const std::string& id, int64_t value) {
    CBattlePiece& piece = LookupPiece(id, 476);
    piece.powerNow = Clamp64(value, 0, piece.powerMax);
}

void CBattle::AddPiecePower(const std::string& id, int64_t delta) {
    CBattlePiece& piece = LookupPiece(id, 476);
    piece.powerNow = Clamp64(int64_t{piece.powerNow} + delta, 0, piece.powerMax);
}

void CBattle::AddPiecePowerMax(const std::string& id, int64_t delta) {
    CBattlePiece& piece = LookupPiece(id, 476);
    // A higher maximum does not heal, but a lower one cuts the current power: 900 of 1000 with a
    // delta of -300 becomes 700 of 700.
    piece.powerMax = Clamp64(int64_t{piece.powerMax} + delta, 0, 99999999);
    piece.powerNow = std::clamp(piece.powerNow, 0, piece.powerMax);
}

void CBattle::AddPieceWait(const std::string& id, int64_t delta) {
    CBattlePiece& piece = LookupPiece(id, 476);
    piece.wait = Clamp64(int64_t{piece.wait} + delta, 0, 10000);
}

void CBattle::AddBrave(bool side, int64_t n) {
    CBattleSide& s = GetSide(side);
    s.brave = Clamp64(int64_t{s.brave} + n, 0, 10);
}

// Ten balls make one brave. With 3 brave and 7 balls, adding 15 gives 22 balls, so 5 brave and 2
// balls. A negative count takes balls only and never breaks up a brave.
void CBattle::AddBraveBall(bool side, int64_t n) {
    CBattleSide& s = GetSide(side);
    // A negative count may not leave a negative ball behind.
    int64_t ball = std::max<int64_t>(int64_t{s.braveBall} + n, 0);
    if (ball >= 10) {
        s.brave = Clamp64(int64_t{s.brave} + ball / 10, 0, 10);
        ball %= 10;
    }
    s.braveBall = static_cast<int32_t>(ball);
    // A side with full brave keeps no balls: 9 brave and 8 balls plus 5 give 10 brave, and the 3
    // left over are lost.
    if (s.brave == 10) s.braveBall = 0;
}

void CBattle::UseBrave(bool side, int32_t n) {
    CBattleSide& s = GetSide(side);
    if (s.brave < n) BattleFault(kBattleModelSource, 1854, "brave spent beyond what the side has");
    s.brave = std::clamp(s.brave - n, 0, 10);
}

// Resets the whole record, so it has to come before RecordResult, whose entries it would otherwise
// wipe. Index 0 of the record is side true, and unit stats are added for that side alone.
void CBattle::RecordTurnStart() {
    CPlayData::ResetBattleResult(m_record);
    m_record.spare = 0; // the turns
    m_record.side[0].country = m_sides[0].country;
    m_record.side[1].country = m_sides[1].country;
    for (const CBattlePiece* piece : m_pieceList) {
        if (piece->unitId.empty() || !piece->IsOnField()) continue;
        CBattleUnitEntry entry;
        entry.unit = piece->unitId;
        entry.power = piece->powerNow;
        m_record.side[piece->side ? 0 : 1].startUnits.push_back(entry);
        if (piece->side && m_scene) m_scene->AddUnitStats(piece->unitId);
    }
}

// Appends to the end units without clearing them, so a second call without a reset in between
// would list the pieces twice.
void CBattle::RecordResult(int32_t code) {
    m_record.end = code;
    for (const CBattlePiece* piece : m_pieceList) {
        if (piece->unitId.empty() || !piece->IsOnField()) continue;
        CBattleUnitEntry entry;
        entry.unit = piece->unitId;
        entry.power = piece->powerNow;
        m_record.side[piece->side ? 0 : 1].endUnits.push_back(entry);
    }
    m_record.spare = turn;
}

void CBattle::WriteBackPower() {
    if (!m_play) return;
    for (const CBattlePiece* piece : m_pieceList) {
        if (piece->temporary || piece->unitId.empty()) continue;
        CUnitState* state = m_play->FindUnitState(piece->unitId, true);
        // The limit is the unit's own powerMax, not the piece's, which may have been raised in
        // battle: 1200 with a unit maximum of 1000 is stored as 1000. The inner max keeps the
        // clamp's bounds in order.
        if (state) state->powerNow = std::clamp(piece->powerNow, 0, std::max(state->powerMax, 0));
    }
}

// Returns the first broken rule as text, or an empty string when all hold. m_abilityHolders is not
// tested, as it may name destroyed pieces.
std::string CBattle::CheckInvariants() const {
    if (m_pieces.size() != m_pieceList.size()) return "map and list differ in size";
    for (const CBattlePiece* piece : m_pieceList) {
        auto found = m_pieces.find(piece->id);
        if (found == m_pieces.end() || found->second.get() != piece) return "listed piece not in the map: " + piece->id;
        if ((piece->column == -1) != (piece->row == -1)) return "half a position: " + piece->id;
        if (piece->IsOnField()) {
            if (piece->column >= kFieldColumns || piece->row >= kFieldRows || !HasCells()) return "outside: " + piece->id;
            if (CellSlot(piece->column, piece->row).occupant != piece->id) return "cell lost its piece: " + piece->id;
        } else if (piece->column != -1) {
            return "bad position: " + piece->id;
        }
        if (piece->powerNow < 0 || piece->powerNow > piece->powerMax) return "power out of range: " + piece->id;
    }
    // The loop above went from piece to cell; this one goes from cell to piece and finds occupants
    // that were left behind.
    if (HasCells()) {
        for (int32_t r = 0; r < kFieldRows; ++r) {
            for (int32_t c = 0; c < kFieldColumns; ++c) {
                const std::string& occupant = CellSlot(c, r).occupant;
                if (occupant.empty()) continue;
                const CBattlePiece* piece = FindPiece(occupant);
                if (!piece || piece->column != c || piece->row != r) return "stale occupant " + occupant;
            }
        }
    }
    for (const CBattleSide& side : m_sides) {
        if (side.brave < 0 || side.brave > 10) return "brave out of range";
        if (side.braveBall < 0 || side.braveBall > 9) return "brave ball out of range";
        for (const std::string& id : side.standBy) {
            if (!FindPiece(id)) return "stand-by names a gone piece " + id;
        }
        for (const std::string& id : side.freedIds) {
            if (!FindPiece(id)) return "freed ids name a gone piece " + id;
        }
    }
    for (const COrderEntry& entry : m_order) {
        if (!FindPiece(entry.pieceId)) return "order names a gone piece " + entry.pieceId;
    }
    if (m_acting && FindPiece(m_acting->id) != m_acting) return "acting piece is gone";
    return {};
}
