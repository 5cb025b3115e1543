#pragma once
#include "core/CPath.h"
#include "script/runtime/CScriptProgram.h"
#include "script/value/CVariant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CCodeBlock;
class CCommand;
class CExpression;
class CExprNode;
class CProgramTable;
class CQualifiedName;
class CScriptEnvironment;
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

// The argument list a module built-in takes, lent from lists each thread
// keeps (one per depth of built-in calls under way), so that a call takes
// nothing from the heap once its depth has been reached.
class CArgumentLoan {
public:
    CArgumentLoan();
    ~CArgumentLoan();
    CArgumentLoan(const CArgumentLoan&) = delete;
    CArgumentLoan& operator=(const CArgumentLoan&) = delete;
    std::vector<CVariant>& Values() { return m_values; }

private:
    std::vector<CVariant>& m_values;
};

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

// A call statement's command. When it is written out at the call site (a
// command literal, or the constant the compiler folded one into), the
// method's name and the argument names are known before it runs: the site
// keeps the method block the host found for the program it ran in, and
// where each argument goes among that block's parameters, until the host's
// program table changes or the call runs in another program. The arguments
// are then evaluated in the caller's scope and moved into their parameters
// without a command value being built or a name being looked up. Any other
// command is evaluated and called by name.
class CMethodCallSite {
public:
    // `command` must outlive the site (the call step holds both).
    explicit CMethodCallSite(const CExpression& command);
    CMethodCallSite(const CMethodCallSite&) = delete;
    CMethodCallSite& operator=(const CMethodCallSite&) = delete;

    // Whether the command is written out at the site.
    bool IsWritten() const { return m_written; }
    const std::string& GetName() const { return m_name; }
    // Per argument, in evaluation order: its name, and its node (null for
    // a value of a folded command).
    const std::vector<std::string>& GetArgumentNames() const { return m_argumentNames; }
    const std::vector<const CExprNode*>& GetArgumentNodes() const { return m_argumentNodes; }
    // The general way: the command evaluated into a value, the method
    // called by the value's name.
    void CallByCommand(CScriptHost& host) const;

    // Evaluates the arguments in the order the command value would take
    // them. One that gives no value is the host's evaluation fault, line 442
    // of `evaluateSource`, as when the whole command is evaluated.
    void EvaluateArguments(CScriptEnvironment& env, CCallArguments& values, int evaluateSource) const;
    // The block kept for a frame of `program` under `table`, or null when
    // the table changed since, or the program is another.
    const CCodeBlock* Bound(const CProgramTable& table, const CPath& program) const;
    // Keeps `block`, found for a frame of `program`, and where each argument
    // goes among its parameters.
    void Bind(const CProgramTable& table, const CPath& program, const CCodeBlock& block);
    // Opens the bound block's function scope as EnterFunctionScope does and
    // moves the values into their parameters; the others start with their
    // defaults. Errors are EnterFunctionScope's, met in the same order.
    void EnterBound(CScriptHost& host, CCallArguments& values) const;
    // The same for a block found by the caller and not kept: each argument
    // is matched to its parameter by name.
    void EnterByName(CScriptHost& host, const CCodeBlock& block, CCallArguments& values) const;

private:
    const CExpression& m_command;
    bool m_written = false;
    std::string m_name;
    // Per argument, in evaluation order: its name, and its node or (folded
    // commands) its value.
    std::vector<std::string> m_argumentNames;
    std::vector<const CExprNode*> m_argumentNodes;
    std::vector<CVariant> m_argumentValues;

    // The binding: table, its generation and the frame's program path (a
    // copy keeps the path's body, so the same body means the same path).
    const CProgramTable* m_table = nullptr;
    uint32_t m_generation = 0;
    CPath m_program;
    const CCodeBlock* m_block = nullptr;
    // Per argument, its parameter's declared type (null: no such parameter).
    std::vector<const CTypeInfo*> m_declared;
    // Per parameter, in order: its declaration and the argument it takes
    // (the last of that name), or -1.
    struct CParameterPlace {
        const CVariableDecl* parameter = nullptr;
        int32_t argument = -1;
        // Its compiled declaration in the callee's slot table, or 0.
        uint64_t entry = 0;
    };
    std::vector<CParameterPlace> m_places;
    // False when two parameters share a name: the arguments then bind by
    // name, as they would through a command value.
    bool m_distinct = true;
};
