#pragma once
// How the script node reaches the compiler of story scripts, which sits
// above it: the compiler installs its entry at start-up.
#include "game/adventure/player/CAdvInstruction.h"

class CScriptHost;
class CScriptProgram;

// What a compile reaches of the stage it compiles for: the effect tables its
// directives fill, and the host whose names (variables, built-ins)
// conditions and `@operate`/`@if` see: the hosting game scene, or null
// (then only the core built-ins are known).
// What a page names that only a run would find missing: a scene script it
// calls (and the method it starts there) or a picture; `file` and `line`
// are where the page names it.
struct CAdvReference {
    enum class EKind { kScript, kPicture };
    EKind kind = EKind::kPicture;
    CPath target;
    std::string method;
    const char* instruction = "";
    std::string file;
    int32_t line = 0;
};

class CAdvCompileSite {
public:
    virtual ~CAdvCompileSite() = default;
    // Each such name, as the compile meets it: the author's check resolves
    // them afterwards; a game's compile leaves them to the run.
    virtual void NoteReference(const CAdvReference& /*reference*/) {}
    virtual CAdvEffectTable& GetFlipEffects() = 0;
    virtual CAdvEffectTable& GetActionEffects() = 0;
    virtual CAdvEffectTable& GetSkipEffects() = 0;
    virtual CScriptHost* GetExpressionHost() = 0;
};

// Compiles the story script at `path` into the empty `program`: page "Main"
// and every other page as methods of its global class. Errors show their
// box and throw CException_Abort.
using AdvCompileFn = void (*)(const CPath& path, CScriptProgram& program, CAdvCompileSite& site);

void SetAdvCompiler(AdvCompileFn compile);
// Null until a compiler is installed.
AdvCompileFn GetAdvCompiler();
