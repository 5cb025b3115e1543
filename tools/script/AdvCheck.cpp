#include "AdvCheck.h"

#include "core/CException.h"
#include "core/NativePath.h"
#include "game/adventure/compiler/AdvCompilerInstall.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/CResourceClassRegistry.h"
#include "game/adventure/player/DumpAdvPage.h"
#include "script/runtime/CScriptProgram.h"

#include <cstdio>
#include <fstream>

int CheckAdventureScript(const std::string& script, const std::string& dumpFile, CScriptHost& host) {
    std::string path = script;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    try {
        CFilePathRegistry& registry = GetFilePathRegistry();
        LoadFilePathRegistry(registry, nullptr, nullptr);
        const CFileDefinitions& rows = registry.files;
        CResourceClassRegistry& classes = GetResourceClassRegistry();
        classes.LoadAll(rows.Get(CFileDefinitions::kResourceBack), rows.Get(CFileDefinitions::kResourceChar),
                        rows.Get(CFileDefinitions::kResourceFace), rows.Get(CFileDefinitions::kResourceSprite), &host);
        registry.classes = &classes;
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
