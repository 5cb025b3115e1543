#include "game/battle/scene/BattleModule.h"

#include "game/api/GameModule.h"
#include "script/runtime/BuiltinRegistry.h"

CModuleMap& GetBattleModuleForRegistration() {
    static CModuleMap map(&GetGameBuiltins());
    return map;
}

const CModuleMap& GetBattleModule() { return GetBattleModuleForRegistration(); }

void RegisterBattleBuiltins() {
    // The module holds no functions of its own yet: its chain already
    // answers every game and engine built-in.
    GetBattleModuleForRegistration().RegisterOnce([](CModuleMap&) {});
}
