/*
 * Sends a loaded play on, either back to the suspended scene below or to a map scene built by the
 * installed factory.
 */
#include "game/scenes/MapSceneEntry.h"

#include "engine/CStageManager.h"
#include "stage/CStage.h"

namespace {
CMapSceneFactory* g_mapFactory = nullptr;
} // namespace

void SetMapSceneFactory(CMapSceneFactory* factory) { g_mapFactory = factory; }

CMapSceneFactory* GetMapSceneFactory() { return g_mapFactory; }

EMapEntry EnterMapScene(CStage& scene) {
    CStageManager* manager = scene.GetManager();
    if (!manager) return EMapEntry::kNoMap;
    // Checked before the factory, which a scene with another below it does not need; 0 from
    // PopStage counts as success.
    if (manager->GetSuspendedCount() != 0) {
        return manager->PopStage("Load") == 0 ? EMapEntry::kReturned : EMapEntry::kRefused;
    }
    CStage* map = g_mapFactory ? g_mapFactory->CreateMapScene(scene) : nullptr;
    if (!map) return EMapEntry::kNoMap;
    (void)scene.ReplaceKeepingCarriedDecors(map);
    return EMapEntry::kNewMap;
}
