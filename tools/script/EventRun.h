#pragma once
#include <string>

class CCommand;
class CGameScene;
class CPath;
class CStageManager;

// quenmarch-script --stage --game --event SCRIPT[:PAGE]: the game scene of
// the run starts that story event in its adventure layer (the story is
// compiled as the program compiles it); "AdvEnd" ends the event. A quick
// load goes through a map factory of the run's own, which rebuilds the
// scene on the same script and resumes the event from the loaded play's
// AdvData. With --trace the control's modes, requests, transitions and
// files written are printed ("adv ..." lines) and, at the end, the play's
// AdvData entries and the backlog's length.
struct CEventRunOptions {
    std::string story; // empty: no event
    std::string page;
    std::string scene; // the game scene's script
    bool trace = false;
};
// SCRIPT[:PAGE]; false for an empty script.
bool ParseEventOption(const std::string& value, CEventRunOptions& options);
void InstallEventRun(const CEventRunOptions& options);
// The run's game scene; with an event it takes quick saves, as the map does.
CGameScene* CreateEventRunScene(const CPath& script, const CCommand& call);
// After the first stage has started, and after every frame.
void StepEventRun(CStageManager& manager);
void EndEventRun();
// The story layer's own steps ("adv ..." lines: modes, replays, quick saves
// and loads) traced in a run without --event too, until EndEventRun.
void TraceStoryControl();
