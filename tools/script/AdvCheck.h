#pragma once
#include <string>

class CScriptHost;

// --check --adv: loads the data folder's story definitions (the index, the
// scopes, voices, the adventure tables and the resource classes), then
// compiles SCRIPT as a story script after "ZELSysGame/Script/Instruction.txt",
// its expressions against `host`'s names. With a dump file, every page is
// written there (page dump form). 0 when it compiled, 2 after an error box.
int CheckAdventureScript(const std::string& script, const std::string& dumpFile, CScriptHost& host);
