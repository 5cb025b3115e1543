#pragma once

class CModuleMap;

// The battle's own built-in module, searched by the battle scene before the
// game module (and through it the engine's). Registration fills it once per
// run; the built-ins themselves are registered by their own files.
const CModuleMap& GetBattleModule();
CModuleMap& GetBattleModuleForRegistration();
void RegisterBattleBuiltins();
