#pragma once
#include <cstdint>

class CStage;

// Builds the strategy map scene that a loaded play goes to. The program's
// game installs its own; tests install one that records what it built.
class CMapSceneFactory {
public:
    virtual ~CMapSceneFactory() = default;
    // A new map scene for the play just loaded, or null when none can be
    // built. `from` is the scene the load happened in.
    virtual CStage* CreateMapScene(CStage& from) = 0;
};

// Null uninstalls; the factory must outlive every EnterMapScene.
void SetMapSceneFactory(CMapSceneFactory* factory);
// The installed factory, or null (the bonus selection's way to the map).
CMapSceneFactory* GetMapSceneFactory();

enum class EMapEntry {
    kNewMap,   // the scene was the only stage: a new map scene replaced it
    kReturned, // the scene went back to the one below with the result "Load"
    kRefused,  // the scene below refused the return; nothing changed
    kNoMap,    // no manager, no factory or no map scene built; nothing changed
};

// Where a play loaded into the current play record goes (after a load on the
// save/load screen, the title, a battle, the map or an adventure). When
// `scene` is the only stage of its manager a new map scene takes its place,
// with the decors the scene carries along; otherwise the scene returns
// "Load" to the scene below (normally the map, which reloads itself).
EMapEntry EnterMapScene(CStage& scene);
