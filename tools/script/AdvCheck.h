#pragma once
#include <string>

class CScriptHost;

// Whether the data folder holds the story's index (the user's, or the
// game's own).
bool HasStoryIndex();

// The data folder's story definitions (the index, the scopes, voices, the
// adventure tables and the resource classes, whose blocks compile against
// `host`'s names), as the first game scene loads them. A fault shows its box
// and throws.
void LoadStoryDefinitions(CScriptHost& host);

// --check --adv: loads the data folder's story definitions (the index, the
// scopes, voices, the adventure tables and the resource classes), then
// compiles SCRIPT as a story script after "ZELSysGame/Script/Instruction.txt",
// its expressions against `host`'s names. With a dump file, every page is
// written there (page dump form). 0 when it compiled, 2 after an error box.
int CheckAdventureScript(const std::string& script, const std::string& dumpFile, CScriptHost& host);
