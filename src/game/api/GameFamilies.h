#pragma once
// Each family of game built-ins registers its table, in the module's order,
// and reaches the play through the game-data context.
#include "game/api/GameDataContext.h"
#include "game/api/GameModule.h"
#include "script/runtime/BuiltinSignature.h"
#include "script/value/CVariant.h"
#include "script/value/ScriptContainers.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

void RegisterCommonBuiltins();
void RegisterConfigBuiltins();
void RegisterVoiceBuiltins();
void RegisterMarkTurnPlayerBuiltins();
void RegisterUnitBuiltins();
void RegisterCountryBuiltins();
void RegisterPlaceBuiltins();
void RegisterMissionBuiltins();
void RegisterBattleDefinitionBuiltins();
void RegisterItemBuiltins();
void RegisterStoryBuiltins();
void RegisterCounterBuiltins();
// The story progress family; IsMissionValid registers among the missions.
void RegisterMissionValidBuiltin();
void RegisterStoryProgressBuiltins();

// Turns since the event was cleared (saturating), or -1 while it is not.
int32_t EventClearElapse(const std::string& event);

// Type codes as the family tables write signatures.
namespace game_codes {
constexpr int32_t B = kTypeBool, I = kTypeInt, F = kTypeFloat, S = kTypeString, V = kTypeVoid, C = kTypeCommand,
                  P = kTypePath, A = kTypeVariant, Pc = kTypePercent;
} // namespace game_codes

inline CPlayData& Play() { return GetGameData().GetPlay(); }
inline CShareCollection& Collection() { return GetGameData().GetCollection(); }
inline CDefinitionDatabase& Definitions() { return GetGameData().GetDefinitions(); }

// Source-file number of the game-common built-ins' own faults.
constexpr int kGameCommonFile = 40217;
[[noreturn]] void GameCommonFault(int line);
// The per-user records and the story data of the installed game data; a
// context without them is the common built-ins' "Internal Error".
CUserData& UserData();
CFilePathRegistry& Story();

// The element at a position of an ordered container; a position outside it
// is the handler's "Internal Error" at `line`, never a read outside.
template <class Container>
const auto& ElementAt(const Container& container, int32_t index, int line) {
    if (index < 0 || static_cast<size_t>(index) >= container.size()) GameApiFault(line);
    return *std::next(container.begin(), index);
}

// A CheckArgs of plain argument codes whose result is a vector of strings.
template <int32_t... Codes>
void CheckStringList(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo*) {
    CheckBuiltinArgs(argumentTypes, {Codes...});
    result = CTypeInfo::MakeContainerType(kTypeVector, kTypeString);
}

// A vector of strings holding `strings` in their order.
template <class Container>
void SetStringList(CVariant& result, const Container& strings) {
    CScriptVector list{CTypeInfo(kTypeString)};
    for (const std::string& text : strings) list.PushBack(MakeStringVariant(text));
    result.SetVector(list, CTypeInfo(kTypeString));
}
