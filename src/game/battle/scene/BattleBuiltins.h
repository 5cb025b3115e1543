#pragma once
// What the families of battle built-ins share: the call they handle, their
// registration into the battle module and their own fault.
#include "game/api/GameFamilies.h"
#include "game/battle/scene/CBattleScene.h"
#include "script/runtime/BuiltinRegistry.h"

#include <cstdint>
#include <string>
#include <vector>

// Source-file number of the battle built-ins' own faults.
constexpr int kBattleBuiltinSource = 40222;

// The "Internal Error" of a battle built-in, with the line that tells the
// case apart and the author's cause. Never returns.
[[noreturn]] void BattleBuiltinFault(int line, const std::string& cause = {});

// One call of a battle built-in: the arguments (count and types checked when
// the script was compiled), the battle scene whose lookup found it, and the
// result to set (void unless the handler sets another).
struct CBattleCall {
    CVariant& result;
    CBattleScene& scene;
    const std::vector<CVariant>& args;

    const std::string& Str(size_t i) const { return args[i].GetString(); }
    int32_t Int(size_t i) const { return args[i].GetInt(); }
    double Float(size_t i) const { return args[i].GetFloat(); }
    bool Bool(size_t i) const { return args[i].GetBool(); }
    CBattle& Battle() const { return scene.GetBattle(); }
    // The piece the argument at `i` names; an unknown id is the model's fault.
    CBattlePiece& Piece(size_t i = 0) const { return scene.GetBattle().GetPiece(Str(i)); }
};
using BattleHandler = void (*)(CBattleCall& call);

// For the family tables: registers one battle built-in into the module.
void AddBattleBuiltin(const char* name, CTableFunction::CheckFn check, BattleHandler handler, bool changesState);

// The families, in the module's order.
void RegisterBattlePowerBuiltins();
void RegisterBattleStateBuiltins();
void RegisterBattleFieldBuiltins();
void RegisterBattleTurnBuiltins();
void RegisterBattleInfoBuiltins();

// A stored 32-bit number plus a delta, in 64 bits, kept in [low, high].
inline int32_t AddClamped(int32_t value, int64_t delta, int32_t low, int32_t high) {
    const int64_t sum = int64_t{value} + delta;
    return static_cast<int32_t>(sum < low ? low : sum > high ? high : sum);
}
// A number kept in [low, high].
inline int32_t Clamped(int64_t value, int32_t low, int32_t high) {
    return static_cast<int32_t>(value < low ? low : value > high ? high : value);
}
// ⌈value × rate⌉ saturated to 32 bits (NaN gives 0), then kept in [low, high].
int32_t MultiplyClamped(int32_t value, double rate, int32_t low, int32_t high);
