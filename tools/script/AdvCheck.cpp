/*
 * Checks one story script without playing it. The story definitions are loaded first, then the
 * script is compiled with a site table that collects the scripts, methods and pictures its pages
 * name, and last each of those references is looked up. Faults travel as CException_Abort up to
 * CheckAdventureScript, which turns them into exit status 2. The registry and the resource classes
 * are shared objects, filled here and read by whatever compiles afterwards.
 */
#include "AdvCheck.h"

#include "core/CException.h"
#include "core/CFile.h"
#include "core/CPath.h"
#include "core/ArchiveReader.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/NearestNames.h"
#include "core/PathText.h"
#include "core/NativePath.h"
#include "game/adventure/compiler/AdvCompilerInstall.h"
#include "game/adventure/compiler/CAdvScript.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/CResourceClassRegistry.h"
#include "game/adventure/player/DumpAdvPage.h"
#include "script/runtime/CScriptProgram.h"

#include <cstdio>
#include <fstream>
#include <vector>

// OpenRead gives 0 on success, and either of the two index files is enough.
bool HasStoryIndex() {
    CFile index;
    return index.OpenRead(CPath("ZELTolvane\\Event\\FilePath.txt"), true) == 0 ||
           index.OpenRead(CPath("ZELEvent\\Define\\FilePath.txt"), true) == 0;
}

// The registry has to be loaded before the classes, because its file rows say which back,
// character, face and sprite definitions to read. The classes are attached to the registry only
// once they are all loaded.
void LoadStoryDefinitions(CScriptHost& host) {
    CFilePathRegistry& registry = GetFilePathRegistry();
    LoadFilePathRegistry(registry, nullptr, nullptr);
    const CFileDefinitions& rows = registry.files;
    CResourceClassRegistry& classes = GetResourceClassRegistry();
    classes.LoadAll(rows.Get(CFileDefinitions::kResourceBack), rows.Get(CFileDefinitions::kResourceChar),
                    rows.Get(CFileDefinitions::kResourceFace), rows.Get(CFileDefinitions::kResourceSprite), &host);
    registry.classes = &classes;
}

namespace {
// A page's own line names what it calls: the box goes to that line.
[[noreturn]] void RefuseReference(const CAdvReference& reference, const std::string& cause) {
    // Position and cause are stored before the throw, since ThrowFatalError does not return.
    KeepFaultPosition({reference.file, reference.line});
    SetErrorCause(std::string(reference.instruction) + ": " + cause);
    std::string shown = reference.file;
    BackslashToSlash(shown);
    ThrowFatalError(AdvUnit::kPage, 160, 0, "Sintax Error",
                    "スクリプト解析中に不正な処理を行いました\n" + shown + " (" + std::to_string(reference.line) + ")");
}

// The scene scripts, their methods and the pictures the pages name, which a
// run would only find missing when it reaches them: the first one missing is
// refused at the page's line. A called script is compiled as the run would,
// so its own faults show as well.
void ResolveStoryReferences(const std::vector<CAdvReference>& references, CScriptHost& host) {
    for (const CAdvReference& reference : references) {
        const bool script = reference.kind == CAdvReference::EKind::kScript;
        // A target may be in an archive or a plain file on disk; it is refused only when both
        // lookups fail.
        if (!ExistsInArchive(reference.target) && !PathExists(reference.target))
            RefuseReference(reference, DescribeUnreadableFile(script ? "script" : "picture", reference.target));
        // Pictures, and scripts named without a method, need nothing beyond existing.
        if (!script || reference.method.empty()) continue;
        host.LoadProgram(reference.target);
        CScriptProgram* program = host.GetProgramTable().Find(reference.target);
        if (!program || program->GlobalClass().FindMethod(reference.method)) continue;
        std::vector<std::string> names;
        // The script's own method names are gathered so that the refusal can be worded against
        // them.
        for (const auto& method : program->GlobalClass().Methods()) names.push_back(method.first);
        RefuseReference(reference, DescribeUnknownName("no method named", reference.method, names) + " in " +
                                       DescribePosition({reference.target.GetFullString(), 0}));
    }
}
} // namespace

int CheckAdventureScript(const std::string& script, const std::string& dumpFile, CScriptHost& host) {
    std::string path = script;
    // Paths are accepted with either slash and handed on with backslashes, the form the index
    // paths above use.
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    try {
        LoadStoryDefinitions(host);
        CScriptProgram program;
        CAdvSiteTables site;
        site.host = &host;
        CompileAdvScript(CPath(path), program, site);
        // The references exist only after the compile has filled the site table, and a missing one
        // throws before a dump is written.
        ResolveStoryReferences(site.references, host);
        if (!dumpFile.empty()) {
            std::ofstream out(dumpFile, std::ios::binary);
            out << DumpAdvProgram(program);
            // Tested after the write, so a file that could not be opened is reported here as well.
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", dumpFile.c_str());
                return 2;
            }
        }
        return 0;
    } catch (const CException_Abort&) {
        return 2; // the box is printed already
    }
}
