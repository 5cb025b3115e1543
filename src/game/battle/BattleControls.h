#pragma once
#include "core/CRandom.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBattle;
class CBattlePiece;
class CBattleSceneLink;
class CCommand;
struct CTechDefinition;

// AI weights of one tech category (攻撃 1, 回復 2, 支援 3, 妨害 4, 変身 5,
// その他 6), read from the AI command's settings command of that category.
struct CPieceAiSettings {
    bool evaluateMax = false; // 評価方式 "Max": the best target, else the sum
    double rate = 1.0;        // 倍率
    double target = 0.0;      // 対象
    double front = 0.0;       // 前列
    double middle = 0.0;      // 中列
    double back = 0.0;        // 後列
    double preparing = 0.0;   // 準備中
    double advantage = 0.0;   // 属性優位
    double disadvantage = 0.0; // 属性劣位
    double powerNow = 0.0;    // 現在兵力
    double powerMax = 0.0;    // 最大兵力
    double attack = 0.0;      // 攻
    double defense = 0.0;     // 防
    double speed = 0.0;       // 速
    double luck = 0.0;        // 運
    double volatileHate = 0.0; // 揮発憎悪
    double accumulatedHate = 0.0; // 累積憎悪
    double order = 0.0;       // 行動順
    double level = 0.0;       // レベル
    double brave = 0.0;       // ブレイブ
};

// A scored use of a tech on a cell.
struct CPieceCandidate {
    std::string tech;
    int32_t column = 0;
    int32_t row = 0;
    int32_t count = 0;
    double best = 0.0;
    double sum = 0.0;
    double score = 0.0;
};

enum : int32_t { kSelectRandom = 1, kSelectMax = 2, kSelectRate = 3 };
constexpr int kAiCategoryCount = 6;

// What chooses an acting piece's command. Each control draws from its own
// generator, seeded from the battle's seed and its piece's creation number.
class CPieceControl {
public:
    CPieceControl(CBattle& battle, CBattleSceneLink* scene, uint32_t seed);
    virtual ~CPieceControl() = default;
    CPieceControl(const CPieceControl&) = delete;
    CPieceControl& operator=(const CPieceControl&) = delete;

    // Chooses and ends with the scene's ChooseCommand.
    virtual void Think() = 0;
    // Hands the chosen cell to the scene's ChooseTarget.
    virtual void ChooseTarget() = 0;
    virtual bool IsManual() const { return false; }

    // The usable candidates of the actor standing at (column, row), chosen
    // from by the selection mode; false when none. Only Total controls
    // score; others have no settings (a fault).
    bool EvaluateCandidates(CPieceCandidate& out, CBattlePiece& actor, int32_t column, int32_t row);

    const std::string& GetChosenCommand() const { return m_command; }
    int32_t GetTargetColumn() const { return m_column; }
    int32_t GetTargetRow() const { return m_row; }

protected:
    int32_t Draw(int32_t count); // 0..count-1, count ≥ 1
    virtual const CPieceAiSettings* FindSettings(int32_t category) const;
    virtual int32_t GetSelectionMode() const { return kSelectMax; }

    CBattle& m_battle;
    CBattleSceneLink* m_scene;
    CRandom m_random;
    std::string m_command;
    int32_t m_column = 0;
    int32_t m_row = 0;
    // Scratch lists reused by every evaluation.
    std::vector<CPieceCandidate> m_candidates;
};

class CPieceControlManual : public CPieceControl {
public:
    using CPieceControl::CPieceControl;
    void Think() override {}
    void ChooseTarget() override {}
    bool IsManual() const override { return true; }
};

class CPieceControlRandom : public CPieceControl {
public:
    using CPieceControl::CPieceControl;
    void Think() override;
    void ChooseTarget() override;
};

class CPieceControlTotal : public CPieceControl {
public:
    using CPieceControl::CPieceControl;
    void Think() override;
    void ChooseTarget() override;

    // A category's settings; a second one for the same category is a fault.
    CPieceAiSettings& AddCategory(int32_t category);
    void SetSelectionMode(int32_t mode) { m_mode = mode; }
    int32_t GetSelectionMode() const override { return m_mode; }

    // The best move of the actor from (column, row): at most `steps` cells,
    // never leaving columns 3..5; the score is the found candidate's divided
    // by the depth. False when no reachable cell yields a candidate.
    bool SearchMove(double& score, int32_t& stepColumn, int32_t& stepRow, CBattlePiece& actor, int32_t column,
                    int32_t row, int32_t steps, int32_t depth);

protected:
    const CPieceAiSettings* FindSettings(int32_t category) const override;

private:
    int32_t m_mode = kSelectMax;
    std::array<std::unique_ptr<CPieceAiSettings>, kAiCategoryCount> m_settings;
};

// Reads a Total AI command into the control: 選択方式 and the six category
// settings commands. Bad words are the control's "Sintax Error" boxes.
void ParsePieceAiSettings(CPieceControlTotal& control, const CCommand& aiCommand);
// One category's settings from its command.
void ParsePieceAiCategory(CPieceAiSettings& settings, const CCommand& command);

// The value of a tech's evaluation (評価) for the actor on a target (null
// when the candidate is scored on empty cells). An unknown evaluation is a
// fault; a term whose divisor is 0 is 0.
double EvaluateTech(const CBattle& battle, const CTechDefinition& tech, const CBattlePiece& actor,
                    const CBattlePiece* target);
