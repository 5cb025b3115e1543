#pragma once
#include "core/CPath.h"
#include "script/value/CCommand.h"

#include <string>

class CBackLogMeasure;
class CDecor;
class CEventDefinition;
class CGameScene;
class CStageBase;

// How an event's layer is made.
struct CEventStart {
    CPath script;
    CCommand entry; // the event's page, or "Main"
    // Continue from the current play record's AdvData (a loaded play).
    bool resume = false;
    // The layer refuses saves ("IsSaveLock").
    bool saveLock = false;
    // A test event of the map: finishes at once, leaves through its script,
    // save-locked; `memory` blocks the quick save.
    bool test = false;
    bool memory = false;
};

// The adventure layer of a running event: a decor the scene holds under its
// root as "Event" at depth 10000, above everything the scene draws. When
// its script has run out the scene receives the request "AdvEnd" once:
// either the layer sends it itself, or it answers TakeEnd true once and the
// scene sends it after its frame's update.
class CEventLayer {
public:
    virtual ~CEventLayer() = default;
    // The layer's decor; the scene's root owns it once attached.
    virtual CDecor& GetDecor() = 0;
    // The layer starts over on another script (a second event of the scene).
    virtual void Restart(const CPath& script, const CCommand& entry) = 0;
    // A scene the scene called returned: the layer hands the result on.
    virtual void OnChildResult(CStageBase* child, const std::string& result) { (void)child, (void)result; }
    virtual bool TakeEnd() { return false; }
    // The decors of the layer that alone take the keys now (full names from
    // the scene's root, comma-separated), or empty for the whole layer: a
    // part that answers keys itself, such as the choices of a select, must
    // not have them taken by the controls around it.
    virtual std::string GetKeyScope() const { return {}; }
};

// Makes the layers. The adventure control installs its own; without one
// the stand-in below plays the event.
class CEventLayerFactory {
public:
    virtual ~CEventLayerFactory() = default;
    virtual CEventLayer* CreateEventLayer(CGameScene& scene, const CEventStart& start) = 0;
};
// Null restores the stand-in; the factory must outlive every scene.
void SetEventLayerFactory(CEventLayerFactory* factory);

// The stand-in layer: a SubStage (1280 × 720) that runs the event script's
// entry function; its end is when the main execution and every thread of
// it have ended.
CEventLayer* CreateStandInEventLayer(const CEventStart& start);

// What measures the backlog's border entry that an event start appends (the
// backlog's scene installs it); without one no border is appended.
void SetEventBackLogMeasure(CBackLogMeasure* measure);

// Runs the event's adventure script in the scene's event layer: a layer the
// scene has is restarted (the AdvData position cleared and a backlog border
// appended first); otherwise a new one is made (depth 10000, save lock =
// !allowSave; resuming from the play's AdvData, or clearing it and
// appending the border) and attached as "Event".
void StartEvent(const CEventDefinition& event, CGameScene& scene, bool resume, bool allowSave);
void StartEvent(const CEventStart& start, CGameScene& scene);
// Removes the scene's event layer, when it has one.
void EndEvent(CGameScene& scene);
