/*
 * Notes the cause in words first, because the call that raises the numbered box does not return.
 */
#include "game/adventure/compiler/AdvCompileErrors.h"

#include "script/compiler/CompileErrors.h"

void AdvSyntaxError(int sourceFile, int line, const std::string& cause) {
    NoteCause(cause);
    SyntaxError(sourceFile, line);
}

void AdvInternalError(int sourceFile, int line, const std::string& cause) {
    NoteCause(cause);
    CompileInternalError(sourceFile, line);
}
