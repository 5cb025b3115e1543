#pragma once
#include "script/runtime/CCodeNode.h"
#include "script/runtime/CCompileContext.h"

class CDecor;
class CScriptHost;

// The game's commands compile into nodes of two kinds of their own: kind 45
// runs on the game scene that hosts the script (with the decor the command
// runs on), kind 46 on the adventure host that runs the page.
class CSceneCommandNode : public CCodeNode {
public:
    ENodeKind Kind() const override { return ENodeKind::kGameSceneCommand; }
    // `scene` is the game scene (a CGameScene), `parent` the decor the
    // command runs on.
    virtual void ExecuteOnScene(CScriptHost& scene, CDecor& parent) const = 0;
};

// The compile context of the class blocks of the resource class files: the
// engine's, and the game's commands besides (as a game scene's scripts have
// them; the game installs them at start-up).
class CGameCompileContext : public CCompileContext {
public:
    using CCompileContext::CCompileContext;
};
