#pragma once
#include "game/battle/BattleStates.h"
#include "game/battle/BattleMember.h"
#include "game/battle/CBattleSceneLink.h"
#include "game/campaign/CPlayData.h"
#include "game/defs/TechDefinitions.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class CDefinitionDatabase;
struct CBattleFieldDefinition;
struct CBattleStateDefinition;
struct CTechDefinition;
struct CUnitState;

// One side of the battle; index 0 is the left (player) side.
struct CBattleSide {
    std::string country;
    std::vector<std::string> standBy; // pieces waiting off the field
    int32_t countryLevel = 1;
    bool listLock = false;
    std::vector<std::string> freedIds;
    int32_t brave = 0;     // 0..10
    int32_t braveBall = 0; // 0..9
};

// A cell of the field; empty strings mean none.
struct CFieldCell {
    std::string panel;
    std::string occupant;
    std::string effect;
    std::string object; // an object id, or "的"
    std::string wall;
};

struct CFieldPoint {
    int32_t column = 0;
    int32_t row = 0;
    bool operator==(const CFieldPoint&) const = default;
};

// An entry of the action order.
struct COrderEntry {
    std::string pieceId;
    int32_t wait = 0;
    int32_t position = 0;
};

// The battle's read caches (the members of a formula's piece values set
// again only where their source changed, no state walk for a piece that
// holds no states) are on by default; tests turn them off to compare both
// ways over the same attacks.
extern bool g_battleReadCaches;
void SetBattleReadCaches(bool enabled);

// The on-screen cell (columns 0..5, rows 0..2) a range entry names from the
// origin (x, y) for a side (true: the left side, whose relative entries
// point right); false when it falls off the screen.
bool RangeCell(const CRangeDiagram::CPoint& point, int32_t x, int32_t y, bool player, CFieldPoint& cell);

// Where a battle's generators start: asked once per battle at Setup with
// the seed BattleSeedOf computed from its definition, field, foe and place
// in the play, it returns the seed to use: a recorded play mixes in its run
// number, a test answers a fixed one.
using BattleSeedSource = uint32_t (*)(uint32_t drawnSeed);

// A battle draws from what it is (its definition, field and foe), the turn
// it is fought in, how many battles the play has finished and the play's
// own seed, so that tuning one battle leaves every other one as it was.
uint32_t BattleSeedOf(const CPlayData& play, const CBattleSetupBlock& setup);

// One battle: the pieces of both sides by id and in creation order, the
// field, brave per side, waits choosing who acts, the turn counters and the
// record of the units' power. The scene owns it and drives it; the model
// reaches the scene only through CBattleSceneLink. The battle in progress is
// this object, passed down: outside a battle nothing names one.
//
// Invariants after every operation: the map and the piece list hold the same
// pieces; a piece's column and row are both −1 or name a cell whose occupant
// is the piece, and every occupant names a piece standing there; brave is
// 0..10 and the ball 0..9; the order list and the stand-by lists name only
// existing pieces; the acting piece is null or a piece of the map.
class CBattle {
public:
    CBattle();
    virtual ~CBattle();
    CBattle(const CBattle&) = delete;
    CBattle& operator=(const CBattle&) = delete;

    // ---- Set-up (Clear keeps the generator source)
    void SetSeedSource(BattleSeedSource source) { m_seedSource = source; }
    void Setup(CPlayData* playData, const CDefinitionDatabase* definitions, CBattleSceneLink* scene);
    void Clear();
    void PlaceFormation();
    uint32_t GetBattleSeed() const { return m_seed; }

    // ---- pieces
    CBattlePiece& GetPiece(const std::string& id);
    CBattlePiece* FindPiece(const std::string& id);
    const CBattlePiece* FindPiece(const std::string& id) const;
    void DeletePiece(const std::string& id);
    void RemoveOffFieldPieces();
    CBattlePiece* FindPieceByUnit(const std::string& unitId);
    bool GetPiecePosition(const std::string& id, int32_t& column, int32_t& row);
    std::string GetActingPieceId() const { return m_actingId; }
    CBattlePiece* GetActingPiece() const { return m_acting; }
    bool GetActingSide() const { return m_actingSide; }
    // Returns the new piece, or null when none was made (another country's).
    CBattlePiece* CreatePiece(const std::string& id, const std::string& unitId, bool side, int32_t column, int32_t row,
                              bool temporary);
    void Transform(const std::string& pieceId, const std::string& newUnitId);
    void ApplyLikeRewards(CBattlePiece& piece, const std::string& unitId);
    static void ApplyRewardCommand(CBattlePiece& piece, const CCommand& command);

    // ---- power, wait, brave
    void SetPiecePower(const std::string& id, int64_t value);
    void AddPiecePower(const std::string& id, int64_t delta);
    void AddPiecePowerMax(const std::string& id, int64_t delta);
    void AddPieceWait(const std::string& id, int64_t delta);
    void AddBrave(bool side, int64_t n);
    void AddBraveBall(bool side, int64_t n);
    void UseBrave(bool side, int32_t n);
    CBattleSide& GetSide(bool side) { return m_sides[side ? 0 : 1]; }
    const CBattleSide& GetSide(bool side) const { return m_sides[side ? 0 : 1]; }

    // ---- record and campaign
    void RecordTurnStart();
    void RecordResult(int32_t code);
    void WriteBackPower();
    const CBattleResult& GetRecord() const { return m_record; }

    // ---- modifiers
    std::array<CBattleParamModifier, kModCountAll>& GetModifiers(CBattlePiece& piece);
    std::array<CBattleParamModifier, kModCountAll>& GetAttributeModifiers(CBattlePiece& piece,
                                                                           const std::string& attackKind);

    // ---- states
    void AddState(int block, const std::string& pieceId, const std::string& stateId, const std::string& source1,
                  const std::string& source2, const std::string& source3);
    void RemoveStateById(const std::string& pieceId, int block, const std::string& stateId);
    void RemoveStateByKind(const std::string& pieceId, int block, const std::string& kind);
    void RemoveStatesByClass(const std::string& pieceId, int block, const std::string& className, int32_t maxLevel);
    int32_t CountStatesById(const std::string& pieceId, int block, const std::string& stateId);
    int32_t CountStatesByKind(const std::string& pieceId, int block, const std::string& kind);
    int32_t CountStatesByClass(const std::string& pieceId, int block, const std::string& className, int32_t level);
    bool IsStateFromItem(const CBattleStateEntry& entry, const std::string& effectName) const;
    bool HasTrait(const std::string& pieceId, const std::string& kind, bool keep);
    // (A view: the effects ask for literal kinds many times an attack.)
    bool HasTrait(CBattlePiece& piece, std::string_view kind, bool keep) {
        // Most pieces hold no states at all, and an effect asks for a dozen
        // kinds an attack.
        if (g_battleReadCaches && HoldsNoStates(piece)) return false;
        return FindTrait(piece, kind, keep);
    }
    static bool HoldsNoStates(const CBattlePiece& piece) {
        return piece.states[0].empty() && piece.states[1].empty() && piece.states[2].empty() && piece.states[3].empty();
    }
    std::string GetTraitSource(const std::string& pieceId, const std::string& kind);
    void CountDownStates(const std::string& pieceId, bool suppress);
    void ApplyPanelState(const std::string& pieceId);
    void ApplyAllPanelStates();
    void ApplyAbilityStates(const std::string& pieceId);
    // ApplyAbilityStates for every piece whose ability states can change.
    void ApplyAllAbilityStates();
    // How many pieces ApplyAbilityStates has visited: the work a battle's
    // placements and creations cost, counted.
    uint64_t GetAbilityStateVisits() const { return m_abilityVisits; }
    void ApplyAbilityState(CBattlePiece& target, const CBattlePiece& owner, const std::string& abilityId);
    void MarkFieldPiecesChanged();
    bool CheckNeed(int32_t code, const CBattlePiece& piece) const;
    void ApplyPreparationEffect(const CBattleStateDefinition& state, CBattlePiece& piece);
    bool InBattle() const { return m_play != nullptr; }
    float opponentPowerRatio = 0.0f;

    // ---- field
    std::string GetFieldPanelId(int32_t row, int32_t column) const;
    std::string GetFieldEffectId(int32_t row, int32_t column) const;
    std::string GetFieldObjectId(int32_t row, int32_t column) const;
    std::string GetFieldWallId(int32_t row, int32_t column) const;
    CFieldCell& GetFieldCell(int32_t column, int32_t row);
    // Any slot 0..69; no check beyond the store's bounds (callers validate).
    CFieldCell& CellSlot(int32_t column, int32_t row) { return m_cells[static_cast<size_t>(row * kFieldColumns + column)]; }
    const CFieldCell& CellSlot(int32_t column, int32_t row) const {
        return m_cells[static_cast<size_t>(row * kFieldColumns + column)];
    }
    bool HasCells() const { return !m_cells.empty(); }
    CBattlePiece* GetPieceAt(int32_t column, int32_t row);
    bool IsPieceOnField(const std::string& id) const;
    bool IsUnitOnField(const std::string& unitId) const;
    int32_t CountFieldPieces(bool side, bool wholeLength) const;
    int32_t CountFieldWalls(bool side) const;
    bool FindFreeCell(bool side, int32_t column, int32_t row, int32_t& outColumn, int32_t& outRow) const;
    bool IsCellFree(int32_t column, int32_t row) const;
    std::string PlacePiece(int32_t column, int32_t row, const std::string& id);
    std::string ClearCell(int32_t column, int32_t row);
    void SwapCells(int32_t c1, int32_t r1, int32_t c2, int32_t r2);
    bool CanShiftField(bool side) const;
    void ShiftField(bool side);
    bool KnockBack(const std::string& pieceId, bool attackerSide, const std::string& direction);
    void CreateFieldCells();
    void LoadFieldCells();
    void DestroyFieldCells();
    int32_t GetFieldLength() const { return m_fieldLength; }
    int32_t panelOffset = 0;
    int32_t effectOffset = 0;
    int32_t objectOffset = 0;

    // ---- ranges (the rule the scene shows and the controls use)
    void ComputeSelectRange(const CTechDefinition& tech, int32_t x, int32_t y, bool player,
                            std::vector<CFieldPoint>& cells) const;
    void ComputeEffectRange(const CTechDefinition& tech, int32_t x, int32_t y, bool player,
                            std::vector<std::string>* pieces, std::vector<CFieldPoint>& cells) const;

    // ---- action order
    double ComputeWait(CBattlePiece& piece, double base);
    double ComputeTechWait(const std::string& techId, CBattlePiece& piece, bool keep);
    double ComputeChargeWait(CBattlePiece& piece, int32_t charge, bool keep);
    void StartBattle();
    void SelectActor();
    CBattlePiece* FindReadyPiece();
    void BuildOrder();
    std::string GetOrderPieceId(int32_t index) const;
    int32_t GetOrderIndex(const std::string& pieceId) const;
    int32_t GetOrderSlot(int32_t wait) const;
    int32_t EstimateOrder(const std::string& techId);
    void NextTurn();
    bool CanUseTech(const std::string& techId, const std::string& pieceId);
    bool UseTech(const std::string& techId, int32_t column, int32_t row, int32_t& brave);
    void EndTurnWait(const std::string& techId);
    // The brave a tech costs the piece after 消費ブレイブ (nearest, halves up).
    int32_t TechPayment(const CTechDefinition& tech, CBattlePiece& piece);
    const std::vector<COrderEntry>& GetOrder() const { return m_order; }

    // ---- counters and links
    int32_t turnLimit = -1;
    int32_t turn = 0;
    int32_t turnBrave = 0;
    int32_t temporaryCounter = 0;
    const std::vector<CBattlePiece*>& GetPieceList() const { return m_pieceList; }
    const std::map<std::string, std::unique_ptr<CBattlePiece>>& GetPieces() const { return m_pieces; }
    const CDefinitionDatabase& Definitions() const { return *m_definitions; }
    CPlayData* GetPlayData() const { return m_play; }
    CBattleSceneLink* GetScene() const { return m_scene; }

    // The invariants above; an empty string when they hold, else what broke.
    std::string CheckInvariants() const;

private:
    friend class CBattleTestAccess;
    void DestroyPiece(const std::string& id);
    void ForgetPieceReferences(const std::string& id);
    const CBattleFieldDefinition* FieldDefinition() const;
    void FoldStates(CBattlePiece& piece);
    bool FindTrait(CBattlePiece& piece, std::string_view kind, bool keep);
    void ReplaceControl(CBattlePiece& piece, const std::string& aiUnitId, int line);
    void AddEquipmentStates(CBattlePiece& piece, const CUnitState& source);
    uint32_t GeneratorSeed(uint32_t salt, uint32_t number) const;
    CBattlePiece& LookupPiece(const std::string& id, int line);
    void MovePieceTo(CBattlePiece& piece, int32_t column, int32_t row);

    const CDefinitionDatabase* m_definitions = nullptr;
    CPlayData* m_play = nullptr;
    CBattleSceneLink* m_scene = nullptr;
    std::array<CBattleSide, 2> m_sides;
    std::vector<CFieldCell> m_cells; // row × 70 + column; empty before set-up
    std::map<std::string, std::unique_ptr<CBattlePiece>> m_pieces;
    std::vector<CBattlePiece*> m_pieceList;
    std::vector<COrderEntry> m_order;
    std::string m_actingId;
    CBattlePiece* m_acting = nullptr;
    bool m_actingSide = true;
    CBattleResult m_record;
    int32_t m_fieldLength = 6;
    BattleSeedSource m_seedSource = nullptr;
    uint32_t m_seed = 0;
    uint32_t m_creationCounter = 0;
    // The pieces given ability states since all were last applied.
    std::set<std::string> m_abilityHolders;
    uint64_t m_abilityVisits = 0;
};
