#pragma once
#include "script/value/CVariant.h"

#include <cstdint>
#include <vector>

class CCodeBlock;
class CCommand;
class CScriptHost;

// Deepest nesting of functions running to completion. Each level recurses
// natively through expression evaluation, so the bound keeps a runaway
// script far from the end of the native stack.
constexpr int32_t kMaxFunctionDepth = 512;

// Runs a function to completion: checks the arguments against the
// parameters, binds them in a new function scope, runs the body and checks
// the result against the declared type (CException_Operate on a mismatch).
void CallFunctionNow(const CCodeBlock& block, CVariant& result, CScriptHost& host,
                     const std::vector<CVariant>& arguments);

// Opens the function scope of a method about to start (marked so the body's
// opening scope step takes it) and binds the command's named arguments;
// parameters it does not name keep their defaults. An unknown name or a
// value of the wrong type is fatal.
void EnterFunctionScope(CScriptHost& host, const CCodeBlock& block, const CCommand& command);

// The "Script Error" box of a script that nests calls too deeply.
[[noreturn]] void ThrowScriptDepthError();

// Current nesting of CallFunctionNow (main thread only).
int32_t GetFunctionDepth();
