#pragma once
#include "script/value/CVariant.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CCodeBlock;
class CCommand;
class CScriptHost;

// Deepest nesting of functions running to completion.
constexpr int32_t kMaxFunctionDepth = 512;

// Native stack that must still be free when a function starts or a text is
// compiled and evaluated at run time. Between two such checks the stack
// grows by at most one expression (its nesting is bounded by the parser),
// its parse when it is a run-time text, and the built-ins it calls: the
// deepest such expression was measured at under 0.5 MiB in the optimised
// build and 1.5 MiB in the sanitizer build, whose frames are larger, so the
// reserve is twice that.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kNativeStackReserve = size_t{3} << 20;
#else
constexpr size_t kNativeStackReserve = size_t{1} << 20;
#endif

// Runs a function to completion: checks the arguments against the
// parameters, binds them in a new function scope, runs the body and checks
// the result against the declared type (CException_Operate on a mismatch).
void CallFunctionNow(const CCodeBlock& block, CVariant& result, CScriptHost& host,
                     const std::vector<CVariant>& arguments);
// The same, taking the `count` argument values at `arguments` over (they
// are left moved from).
void CallFunctionTaking(const CCodeBlock& block, CVariant& result, CScriptHost& host, CVariant* arguments,
                        size_t count);

// Opens the function scope of a method about to start (marked so the body's
// opening scope step takes it) and binds the command's named arguments;
// parameters it does not name keep their defaults. An unknown name or a
// value of the wrong type is fatal.
void EnterFunctionScope(CScriptHost& host, const CCodeBlock& block, const CCommand& command);

// The "Script Error" box of a script that nests calls too deeply.
[[noreturn]] void ThrowScriptDepthError();
// The same box when less than kNativeStackReserve of native stack is left.
void CheckNativeStackLeft();

// Current nesting of CallFunctionNow (main thread only).
int32_t GetFunctionDepth();
