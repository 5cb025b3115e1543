#pragma once
#include "script/value/CCommand.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// One parameter modifier: r = x·rate + x·addRate + add, a rise limited to
// `max` when max ≠ 0; a lowering is never limited. The same six fields are
// the value block of a value state entry.
struct CBattleParamModifier {
    double add = 0.0;
    double addRate = 0.0;
    double rate = 1.0;
    int32_t need = 0;
    int32_t rest = 99999;
    int32_t max = 0;

    static double Apply(double x, const CBattleParamModifier& modifier);
};

// Kind codes of value states; 0 (ボーナス) makes a command entry.
enum : int32_t {
    kStateBonus = 0, kStateAttack = 1, kStateDefense = 2, kStateSpeed = 3, kStateLuck = 4, kStateAll = 5,
    kStateRandom = 6, kStateDamage = 9, kStateAttributeDamage = 10, kStateCriticalDamage = 11,
    kStateAccumulatedHate = 12, kStateVolatileHate = 13, kStateDamageTaken = 14, kStateAttributeDamageTaken = 15,
    kStateCriticalDamageTaken = 16, kStateHealing = 17, kStateDelayHealing = 18, kStateStateHealing = 19,
    kStateDelay = 20, kStateDelayDealt = 21, kStateCriticalDelayDealt = 22, kStateWait = 23, kStateBraveEarned = 24,
    kStateTurnRecovery = 25, kStateTurnLoss = 26, kStateTurnBrave = 27, kStateBraveCost = 28, kStateDownBrave = 29,
    kStatePowerIncrease = 30,
};

// The 28 modifiers of a piece, by index.
enum : int32_t {
    kModAtk = 0, kModDef = 1, kModSpd = 2, kModLuck = 3, kModAttributeDamage = 7, kModAttributeDamageTaken = 12,
    kModDelay = 17, kModWait = 20, kModBraveCost = 25, kModCountAll = 28,
};

enum class EStateEntryType : int32_t { kCommand = 1, kValue = 2 };

// An entry of a piece's state blocks.
class CBattleStateEntry {
public:
    virtual ~CBattleStateEntry() = default;
    virtual EStateEntryType GetEntryType() const = 0;

    std::string stateId;
    std::string source1;
    std::string source2;
    std::string source3;
    int32_t rest = 99999;
    int32_t stackCount = 0;
};

// A trait (性質), a bonus, a battle or strategy preparation: the effect
// command kept whole. A trait's kind, need and volatility are read once.
class CBattleStateCommandEntry : public CBattleStateEntry {
public:
    EStateEntryType GetEntryType() const override { return EStateEntryType::kCommand; }
    bool IsTrait() const { return command.GetName() == "性質"; }

    CCommand command;
    std::string traitKind;
    int32_t traitNeed = 0;
    bool traitVolatile = false;
};

class CBattleStateValueEntry : public CBattleStateEntry {
public:
    EStateEntryType GetEntryType() const override { return EStateEntryType::kValue; }

    int32_t kind = 0;
    CBattleParamModifier value;
};

using CStateBlock = std::map<std::string, std::unique_ptr<CBattleStateEntry>>;
constexpr int kStateBlockCount = 4;

// Builds the entry of a state's effect into `created`, or merges it into
// `existing` and returns that; null for 治. Need words are read only in a
// battle with its play data (`inBattle`); outside one they count as none.
// Faults are the model's boxes.
CBattleStateEntry* ParseBattleStateEffect(bool inBattle, const CCommand& effect, CBattleStateEntry* existing,
                                          std::unique_ptr<CBattleStateEntry>& created);

// The code of a value state's kind word; -1 for 治; a fault for any other.
int32_t StateKindCode(const std::string& word);
