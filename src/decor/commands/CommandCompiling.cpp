/*
 * Holds the helpers the command compilers share: default values, argument checks, appending and
 * registration. The checks report at the source number the caller passes in, and the append
 * helpers take ownership of the node. None of them keeps state between calls.
 */
#include "decor/commands/CommandCompiling.h"

#include "script/compiler/CompileErrors.h"
#include "script/runtime/CCodeNode.h"

#include <string>

CVariant DefaultTarget() { return MakeStringVariant(std::string()); }

CVariant IntactValue() { return MakeStringVariant(kWordIntact); }

// Zero passes and gives a motion that ends in its first step. A negative time has to stop here
// because the timed motions cast it to unsigned: -1 would run for 4294967295 ms.
void CheckCommandTime(int32_t time, int sourceFile, int line) {
    if (time < 0) CompileInternalError(sourceFile, line);
}

void CommandSyntaxError(int sourceFile, int line) { SyntaxError(sourceFile, line); }

// Both flags are written on every path that returns, so the caller need not preset them. Words
// match exactly, case included.
void ReadRelativeAxes(const CVariant& relative, const char* xWord, const char* yWord, int sourceFile,
                      int stringLine, int typeLine, bool& relativeX, bool& relativeY) {
    switch (relative.GetCode()) {
    case kTypeBool:
        relativeX = relativeY = relative.GetBool();
        return;
    case kTypeString:
        if (relative.GetString() == xWord) {
            relativeX = true;
            relativeY = false;
        } else if (relative.GetString() == yWord) {
            relativeX = false;
            relativeY = true;
        } else {
            CommandSyntaxError(sourceFile, stringLine);
        }
        return;
    default: CommandSyntaxError(sourceFile, typeLine);
    }
}

void AppendTargeted(CCodeBlock& block, const CVariant& target, std::unique_ptr<CCodeNode> node) {
    block.AppendValue(target, std::move(node));
}

void AppendUntargeted(CCodeBlock& block, std::unique_ptr<CCodeNode> node) { block.AppendNode(std::move(node)); }

void RegisterCommandOutsideReady(const char* name, CommandCompiler compiler) {
    RegisterCommand(1, name, compiler);
    RegisterCommand(2, name, compiler);
    RegisterCommand(3, name, nullptr);
}

void RegisterCommandEverywhere(const char* name, CommandCompiler compiler) {
    for (int32_t context = 1; context <= 3; ++context) RegisterCommand(context, name, compiler);
}
