#pragma once
#include <array>
#include <cstdint>
#include <string>

class CCommand;

// The field: three rows of 70 cell slots; columns 0..5 are on screen, the
// left (player) side owning 0..2 and the right side 3..L+2 for its length L.
constexpr int32_t kFieldRows = 3;
constexpr int32_t kFieldColumns = 70;
constexpr int32_t kVisibleColumns = 6;
constexpr int32_t kFieldSlots = kFieldRows * kFieldColumns;

// One formation slot of the set-up block; slot index row × 70 + column.
struct FormationSlot {
    std::string unit; // empty: no piece
    bool temporary = false;
    int32_t level = 1;
};

// What the model reads of the battle scene's set-up block.
struct CBattleSetupBlock {
    std::string battleSet;     // the battle set, or empty
    std::string field;         // the BattleField used when the set brings none
    std::string playerCountry; // the left side
    std::string enemyCountry;  // the right side
    int32_t enemyLevel = 1;
    int32_t fieldLength = 6; // enemy columns; held to 3..67 by the model
    int32_t turnLimit = 50;  // -1: none
    int32_t powerMode = 1;   // 1 標準, 2 絶対, 3 相対, 4 難易度
    std::array<FormationSlot, kFieldSlots> slots;
};

// The one way the model reaches its scene. The scene owns the model and
// installs itself at Setup; tests install a recorder.
class CBattleSceneLink {
public:
    virtual ~CBattleSceneLink() = default;
    virtual const CBattleSetupBlock& GetBattleSetup() const = 0;
    // A field change the screen follows ("戦闘_障害物削除", "戦闘_障害物表示",
    // "戦闘_ユニット表示"): the battle script's function of that name runs.
    virtual void RunFieldCommand(const CCommand& command) = 0;
    // A report to the decor "Effector" under the scene's root.
    virtual void SendEffectorCommand(const CCommand& command) = 0;
    // A left-side unit enters the statistics when the first turn begins.
    virtual void AddUnitStats(const std::string& unitId) = 0;
    // A control's choice: a tech id, "全軍前進", "移動" or "待機"; then the cell.
    virtual void ChooseCommand(const std::string& command) = 0;
    virtual void ChooseTarget(int32_t column, int32_t row) = 0;
};
