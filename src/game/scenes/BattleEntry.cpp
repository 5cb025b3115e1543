/*
 * Keeps the one battle scene factory, null until set, without owning it.
 */
#include "game/scenes/BattleEntry.h"

namespace {
CBattleSceneFactory* g_battleFactory = nullptr;
} // namespace

void SetBattleSceneFactory(CBattleSceneFactory* factory) { g_battleFactory = factory; }

CBattleSceneFactory* GetBattleSceneFactory() { return g_battleFactory; }
