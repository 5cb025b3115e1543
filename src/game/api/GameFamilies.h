#pragma once
// Each family of game built-ins registers its table, in the module's order.
#include "game/api/GameModule.h"
#include "script/runtime/BuiltinSignature.h"
#include "script/value/CVariant.h"

#include <cstdint>
#include <vector>

class CDecor;
class CScriptHost;

void RegisterMarkTurnPlayerBuiltins();

// Type codes as the family tables write signatures.
namespace game_codes {
constexpr int32_t B = kTypeBool, I = kTypeInt, F = kTypeFloat, S = kTypeString, V = kTypeVoid, C = kTypeCommand,
                  P = kTypePath, A = kTypeVariant;
} // namespace game_codes

