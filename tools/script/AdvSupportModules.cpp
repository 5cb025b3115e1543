/*
 * Keeps one static module map, chained to the game's built-ins, for all callers.
 */
#include "AdvSupportModules.h"

#include "game/adventure/player/AdvMessageBuiltins.h"
#include "game/api/GameModule.h"

const CModuleMap& GetAdvSupportModules() {
    static CModuleMap map(&GetGameBuiltins());
    map.RegisterOnce(AddMessageBuiltins);
    return map;
}
