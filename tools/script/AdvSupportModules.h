#pragma once
// --adv-support: the story stage's support script is checked with the
// story node's message built-ins known before the game's and the engine's.
class CModuleMap;

const CModuleMap& GetAdvSupportModules();
