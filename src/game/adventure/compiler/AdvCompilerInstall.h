#pragma once
// The compiler's entry as the script node reaches it, over the run's story
// definitions.
#include "game/adventure/compiler/AdvCompileLinks.h"
#include "game/adventure/player/AdvCompilerLink.h"

#include <vector>

class CScriptProgram;

// A site of plain tables, for a compile without a script node (the
// checking tool, tests): the effects the script defines land here, and its
// expressions see the host given (only the core built-ins without one).
class CAdvSiteTables : public CAdvCompileSite {
public:
    CAdvEffectTable flips, actions, skips;
    CScriptHost* host = nullptr;
    CAdvEffectTable& GetFlipEffects() override { return flips; }
    CAdvEffectTable& GetActionEffects() override { return actions; }
    CAdvEffectTable& GetSkipEffects() override { return skips; }
    CScriptHost* GetExpressionHost() override { return host; }
    // What the pages named, for a check to resolve.
    std::vector<CAdvReference> references;
    void NoteReference(const CAdvReference& reference) override { references.push_back(reference); }
};

// The story definitions the run loaded (the registry and its resource
// classes).
class CRegistryStoryLookup : public CAdvStoryLookup {
public:
    bool IsCharacter(const std::string& id) const override;
    bool IsEpisode(const std::string& id) const override;
    bool IsBackClass(const std::string& name) const override;
    bool IsSpriteClass(const std::string& name) const override;
    bool IsCharClass(const std::string& id, const std::string& name) const override;
    bool IsFaceClass(const std::string& id, const std::string& name) const override;
    CPath FindBGM(const std::string& id) const override;
    CPath FindSE(const std::string& id) const override;
};

// Compiles the story script at `path` into the empty program for `site`,
// checking names against the run's definitions; sound lines follow whether
// the sound system is usable.
void CompileAdvScript(const CPath& path, CScriptProgram& program, CAdvCompileSite& site);

// Makes CompileAdvScript the script node's compiler.
void InstallAdvCompiler();
