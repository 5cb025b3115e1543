#include "AdvCheck.h"

#include "core/CException.h"
#include "core/CFile.h"
#include "core/CPath.h"
#include "core/NativePath.h"
#include "game/adventure/compiler/AdvCompilerInstall.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/CResourceClassRegistry.h"
#include "game/adventure/player/DumpAdvPage.h"
#include "script/runtime/CScriptProgram.h"

#include <cstdio>
#include <fstream>

bool HasStoryIndex() {
    CFile index;
    return index.OpenRead(CPath("ZELTolvane\\Event\\FilePath.txt"), true) == 0 ||
           index.OpenRead(CPath("ZELEvent\\Define\\FilePath.txt"), true) == 0;
}

void LoadStoryDefinitions(CScriptHost& host) {
    CFilePathRegistry& registry = GetFilePathRegistry();
    LoadFilePathRegistry(registry, nullptr, nullptr);
    const CFileDefinitions& rows = registry.files;
    CResourceClassRegistry& classes = GetResourceClassRegistry();
    classes.LoadAll(rows.Get(CFileDefinitions::kResourceBack), rows.Get(CFileDefinitions::kResourceChar),
                    rows.Get(CFileDefinitions::kResourceFace), rows.Get(CFileDefinitions::kResourceSprite), &host);
    registry.classes = &classes;
}

int CheckAdventureScript(const std::string& script, const std::string& dumpFile, CScriptHost& host) {
    std::string path = script;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    try {
        LoadStoryDefinitions(host);
        CScriptProgram program;
        CAdvSiteTables site;
        site.host = &host;
        CompileAdvScript(CPath(path), program, site);
        if (!dumpFile.empty()) {
            std::ofstream out(dumpFile, std::ios::binary);
            out << DumpAdvProgram(program);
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
