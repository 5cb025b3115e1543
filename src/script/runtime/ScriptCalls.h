#pragma once
#include "core/CPath.h"
#include "script/runtime/CScriptProgram.h"
#include "script/value/CVariant.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CCodeBlock;
class CCommand;
class CProgramTable;
class CQualifiedName;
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

// What one call site found for its name, kept while the host's program
// table shows the same generation and the scope it was found in is the
// same: the class, own and global functions of the top scope frame for an
// unqualified name, the current program for a qualified one. Every
// program, class and function map belongs to a program of the table, which
// shows a new generation whenever a program comes or goes, so a kept block
// is never one that went away.
class CBoundCall {
public:
    // Where the block was found: none (the call goes the general way: a
    // built-in, or an unknown name with its usual error), a class function,
    // an own function, a global function, a function of a named program.
    enum class EWhere { kNone, kClass, kOwn, kGlobal, kQualified };

    // The block for the call as the host's scope stands now, found again
    // when anything it depends on changed; null when there is none. Errors
    // of a qualified name (an unknown program alias) are the general way's.
    const CCodeBlock* Bind(const CQualifiedName& name, CScriptHost& host);
    // Runs the block Bind found with the `count` values at `arguments`
    // (taken over), in the scope the general way would give it.
    void Call(CVariant& result, CScriptHost& host, CVariant* arguments, size_t count) const;

private:
    bool Holds(const CQualifiedName& name, CScriptHost& host) const;

    const CProgramTable* m_table = nullptr;
    uint32_t m_generation = 0;
    const CScriptClass* m_class = nullptr;
    const CBlockMap* m_own = nullptr;
    const CBlockMap* m_global = nullptr;
    // The current program a qualified name was resolved from (a copy keeps
    // its body, so the same body means the same path), and the program's
    // path, globals and functions it resolved to.
    CPath m_current;
    CPath m_program;
    CScriptStruct* m_programGlobals = nullptr;
    const CBlockMap* m_programFunctions = nullptr;
    const CCodeBlock* m_block = nullptr;
    EWhere m_where = EWhere::kNone;
    bool m_valid = false;
};

// The class and function a method call on a struct finds for the class
// name, kept while the host's program table shows the same generation and
// the current program is the same. A missing class or function is the
// general way's fatal error, every time.
class CBoundMethod {
public:
    const CCodeBlock* Bind(const std::string& className, const std::string& method, CScriptHost& host);
    // Runs the bound function on `instance` with the `count` values at
    // `arguments` (taken over), in the class scope the general way gives.
    void Call(CVariant& result, CScriptHost& host, CScriptStruct& instance, CVariant* arguments,
              size_t count) const;

private:
    const CProgramTable* m_table = nullptr;
    uint32_t m_generation = 0;
    CPath m_current;
    std::string m_className;
    const CScriptClass* m_class = nullptr;
    const CCodeBlock* m_block = nullptr;
};

// Argument values of one call, evaluated in order into storage on the
// native stack (a few) or the heap (more), then handed to the callee.
class CCallArguments {
public:
    CCallArguments() = default;
    CCallArguments(const CCallArguments&) = delete;
    CCallArguments& operator=(const CCallArguments&) = delete;
    ~CCallArguments();

    // A new empty value at the end, valid until the next Add.
    CVariant& Add();
    CVariant* Values() { return m_count <= kInline ? Inline() : m_more.data(); }
    size_t Count() const { return m_count; }

private:
    static constexpr size_t kInline = 4;
    CVariant* Inline() { return reinterpret_cast<CVariant*>(m_inline); }

    alignas(CVariant) unsigned char m_inline[kInline * sizeof(CVariant)];
    std::vector<CVariant> m_more;
    size_t m_count = 0;
};
