#pragma once
#include "script/runtime/BuiltinRegistry.h"
#include "script/value/CVariant.h"

#include <cstdint>
#include <memory>

#include <string>
#include <vector>

// Source-file number of the game built-ins' own faults.
constexpr int kGameApiFile = 40218;

// The game module: the built-ins of every game scene, chained in front of
// the engine's. A scene with a module of its own chains that in front of
// this one.
const CModuleMap& GetGameBuiltins();

// Registers the game-common built-ins, then the game built-ins, the first
// time it runs; later calls do nothing. The first game scene runs it.
void RegisterGameModule();
void RegisterGameCommonBuiltins();
void RegisterGameBuiltins();

// Every name of the game module, in the order it was first registered.
const std::vector<std::string>& GetGameBuiltinOrder();

// One call of a game built-in: the arguments (count and types checked when
// the script was compiled), the calling scene, the decor the script runs
// for, and the result to set.
struct CGameCall {
    CVariant& result;
    CScriptHost& host;
    CDecor* decor;
    const std::vector<CVariant>& args;
    // The call site's memo when the call came from one: null, or what this
    // built-in kept there at the site's last call.
    std::unique_ptr<CCallMemo>* memo = nullptr;

    const std::string& Str(size_t i) const { return args[i].GetString(); }
    int32_t Int(size_t i) const { return args[i].GetInt(); }
    double Float(size_t i) const { return args[i].GetFloat(); }
    bool Bool(size_t i) const { return args[i].GetBool(); }
};
using GameHandler = void (*)(CGameCall& call);

// For the family tables: registers (or replaces) one game built-in.
void AddGameBuiltin(const char* name, CTableFunction::CheckFn check, GameHandler handler, bool changesState);
// The same for a built-in whose answer is a value the game keeps: a caller
// that reads the answer at once reads it there, without a copy.
using GameAnswerHandler = const CVariant& (*)(CGameCall& call);
void AddGameBuiltin(const char* name, CTableFunction::CheckFn check, GameAnswerHandler handler, bool changesState);
// A built-in that answers from the game's data alone and never looks at the
// running script (see CModuleFunction::ReadsScript).
void AddBlindGameBuiltin(const char* name, CTableFunction::CheckFn check, GameAnswerHandler handler);
void AddBlindGameBuiltin(const char* name, CTableFunction::CheckFn check, GameHandler handler);
// The same for a blind built-in whose answer at a call site depends on its
// arguments and the site's memo alone: `direct` answers as `handler` does
// when given the site's memo (see CModuleFunction::DirectAnswer).
void AddBlindGameBuiltin(const char* name, CTableFunction::CheckFn check, GameAnswerHandler handler,
                         CModuleFunction::DirectAnswerFn direct);

// "Internal Error" of a handler, with the line that tells it apart.
[[noreturn]] void GameApiFault(int line);
