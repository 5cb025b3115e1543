#pragma once
#include "stage/CModeStage.h"

// The first stage of the sample game until the game's own title scene
// exists: a mode stage on "ZELSysMain/Script/Title.txt" that answers the
// orders "ExecuteScript" (push a stage running "script"'s function "call",
// which returns "" when it ends, made by the installed script-scene
// factory) and "ExecuteMovie" (push a movie
// controller for "movie", with "skip" and "back").
class CTitleStage : public CModeStage {
public:
    // An empty path makes a title stage without a script.
    explicit CTitleStage(const CPath& scriptPath);
    CStageBase* Clone() const override;
    void ExecuteSystemOrder(const CCommand& order) override;

protected:
    void EnterMode(int32_t) override {}
    void LeaveMode(int32_t) override {}
};

// A stage that runs one function of a script and returns "" to the stage
// below once its main execution and threads have ended.
class CScriptCallStage : public CStage {
public:
    using CStage::CStage;
    CStageBase* Clone() const override;
    void UpdateFrame(uint32_t elapsedMs) override;

private:
    bool m_returned = false;
};

// The title script's path; when the data do not hold it, the fatal load
// error that names it.
const CPath& RequireTitleScript();

// What the title's "ExecuteScript" pushes for the order: the stage that
// runs `call` of `script`. The game installs its movie scene; until then
// (and in a program without the game) it is a CScriptCallStage. Null
// restores that default.
using ScriptSceneFactory = CStageBase* (*)(const CPath& script, const CCommand& call, const CCommand& order);
void SetScriptSceneFactory(ScriptSceneFactory factory);
// The stage for an "ExecuteScript" order ("script", "call" defaulting to
// "Main"), or null when the order names no script.
CStageBase* MakeScriptScene(const CCommand& order);

// The title-stage factory of the program: the title script when the data
// hold it, else a stage without a script (a program run without its data).
CStageBase* CreateTitleStage();
