#pragma once
#include <string>

class CScriptHost;
class CStageManager;

// quenmarch-script --stage --game --flow FILE: once the first stage (the
// game's title) runs, an episode play scene on FILE is pushed over it with
// the replay flag, as the gallery's scene replay pushes it. With --trace
// the flow's steps, the episodes it pushes and how they close are printed
// ("flow ..." lines).
void InstallFlowRun(const std::string& flow);
// After the first stage has started, and after every frame.
void StepFlowRun(CStageManager& manager);
void EndFlowRun();

// quenmarch-script --check --flow FOLDER FILE: FILE compiles as an episode
// flow over the folder's story definitions. The tool's exit status.
int CheckFlowScript(const std::string& file, CScriptHost& host);
