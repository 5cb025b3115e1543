/*
 * Answers the adventure compiler's name checks from the loaded story definitions and runs a
 * compile over them. CompileAdvScript joins a lookup that holds no data of its own with the
 * caller's site, so each check reads the registries as they stand at that moment.
 * InstallAdvCompiler registers that function as the entry the script node calls.
 */
#include "game/adventure/compiler/AdvCompilerInstall.h"

#include "game/adventure/compiler/CAdvScript.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/CResourceClassRegistry.h"
#include "game/adventure/player/AdvCompilerLink.h"
#include "stage/EngineBuiltins.h"

namespace {
// The registry's own class set wins when its pointer is set; otherwise the global one answers. The
// choice is made again on each call, so no lookup holds on to an earlier set.
const CResourceClassRegistry& Classes() {
    const CFilePathRegistry& registry = GetFilePathRegistry();
    return registry.classes ? *registry.classes : GetResourceClassRegistry();
}
} // namespace

bool CRegistryStoryLookup::IsCharacter(const std::string& id) const { return GetFilePathRegistry().adventure.HasCharacter(id); }
bool CRegistryStoryLookup::IsEpisode(const std::string& id) const { return GetFilePathRegistry().adventure.HasEpisode(id); }
bool CRegistryStoryLookup::IsBackClass(const std::string& name) const { return Classes().FindBackClass(name) != nullptr; }
bool CRegistryStoryLookup::IsSpriteClass(const std::string& name) const { return Classes().FindSpriteClass(name) != nullptr; }
bool CRegistryStoryLookup::IsCharClass(const std::string& id, const std::string& name) const {
    return Classes().FindCharClass(id, name) != nullptr;
}
bool CRegistryStoryLookup::IsFaceClass(const std::string& id, const std::string& name) const {
    return Classes().FindFaceClass(id, name) != nullptr;
}
// The definitions keep full paths; pages name files below the data folder,
// as every other path they hold, so that they read the same wherever the
// game is installed.
CPath CRegistryStoryLookup::FindBGM(const std::string& id) const {
    return CPath(GetFilePathRegistry().adventure.FindBGM(id).file.GetRelativeString());
}
CPath CRegistryStoryLookup::FindSE(const std::string& id) const {
    return CPath(GetFilePathRegistry().adventure.FindSE(id).file.GetRelativeString());
}

void CompileAdvScript(const CPath& path, CScriptProgram& program, CAdvCompileSite& site) {
    const CRegistryStoryLookup story;
    CAdvScript script(site, story);
    // Must come before Compile, which treats sound lines according to this flag.
    script.SetSoundAvailable(IsValidSound());
    script.Compile(path, program);
}

void InstallAdvCompiler() { SetAdvCompiler(&CompileAdvScript); }
