#pragma once
#include "decor/effects/CDecorEffect.h"

#include <memory>
#include <string>

class CVariant;

// What the CreateEffect reader does with its three keys once they are
// parsed ("w" and "h" as any value, default percent 100; "effect" as a
// command, default empty):
// 1. unless `checkOnly` is set and the effect's name is empty, the name must
//    be a screen effect ("Sintax Error", line 1911): a constant statement
//    always checks it, one with run-time arguments when the name is known;
// 2. with `checkOnly` nothing more is done and null is returned;
// 3. "w" and "h" must be ints ("Sintax Error", lines 1916 and 1917);
// 4. the prototype: an Effect decor at (0, 0) with depth `depth`, the size,
//    the command and the folder of the script being compiled. The caller
//    then applies the common keys to it.
std::unique_ptr<CDecorEffect> ReadCreateEffectKeys(const CVariant& width, const CVariant& height,
                                                   const CCommand& effect, int32_t depth,
                                                   const std::string& scriptFolder, bool checkOnly);

// Registers the CreateEffect reader with the compiler. Called once before
// scripts compile.
void InstallEffectCreateCommand();
