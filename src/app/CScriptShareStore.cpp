/*
 * Connects the engine's share store interface to the script runtime's global share table and
 * declarations, and hands the result codes of saving and loading back unchanged.
 */
#include "app/CScriptShareStore.h"

#include "core/ArchiveReader.h"
#include "core/CPath.h"
#include "script/runtime/PersistentDeclarations.h"
#include "script/runtime/ShareVariables.h"

namespace {
const char* const kDeclarationFile = "System\\Data.def";
} // namespace

bool CScriptShareStore::HasChanged() const { return GetShareVariables().IsChanged(); }

int CScriptShareStore::Save(const std::string& path) { return SaveShareFile(GetShareVariables(), CPath(path)); }

int CScriptShareStore::Load(const std::string& path) { return LoadShareFile(GetShareVariables(), CPath(path)); }

void CScriptShareStore::LoadDeclarations() {
    CPersistentDeclarations& declarations = GetPersistentDeclarations();
    // Clearing comes before the look into the archive, so a missing file leaves no declarations
    // rather than those of an earlier load.
    declarations.Clear();
    // Only the packed "System" folder is read, as for every system file.
    const CPath path(kDeclarationFile);
    if (ExistsInArchive(path)) LoadPersistentDeclarations(declarations, path);
}

void CScriptShareStore::ResetToStartValues() { GetShareVariables().Reset(); }
