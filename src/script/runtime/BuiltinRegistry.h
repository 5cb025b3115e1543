#pragma once
#include "script/value/CBuiltinFunction.h"
#include "script/value/CTypeInfo.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDecor;
class CFunctionRef;
class CScriptHost;

// What one call site keeps for the built-in it reaches between its calls:
// a built-in that answers a repeated call faster from what it found the
// last time (a table's cell) keeps that here. The site drops it whenever it
// binds another function. Each kind of memo is made with a tag of its own
// (the address of a static object of the code that reads it), which that
// code checks before it reads one.
class CCallMemo {
public:
    explicit CCallMemo(const void* kind) : m_kind(kind) {}
    virtual ~CCallMemo() = default;
    bool IsKind(const void* kind) const { return m_kind == kind; }

private:
    const void* m_kind;
};

// A built-in of a host's module (the engine map of stages, the game layers'
// maps): its call reaches the host that owns the module and its root decor.
class CModuleFunction {
public:
    virtual ~CModuleFunction() = default;
    virtual void CheckArgs(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes,
                           const CTypeInfo* receiver) const = 0;
    virtual bool IsSideEffecting() const = 0;
    // Whether a call may look at the running script: its variables (through
    // the host's providers or scopes) or where it stands. One that looks at
    // neither answers the same whether or not a loop running over registers
    // has written its variables back before the call.
    virtual bool ReadsScript() const { return true; }
    virtual void Call(CVariant& result, CScriptHost& host, CDecor* rootDecor,
                      const std::vector<CVariant>& arguments) const = 0;
    // The same call made from a call site, which lends its memo: a built-in
    // may keep there what lets it answer the site's next call sooner. It
    // answers exactly as Call would.
    virtual void CallAt(CVariant& result, CScriptHost& host, CDecor* rootDecor, const std::vector<CVariant>& arguments,
                        std::unique_ptr<CCallMemo>& memo) const {
        (void)memo;
        Call(result, host, rootDecor, arguments);
    }
    // Answer made from a call site, with its memo (see CallAt).
    virtual const CVariant& AnswerAt(CVariant& scratch, CScriptHost& host, CDecor* rootDecor,
                                     const std::vector<CVariant>& arguments, std::unique_ptr<CCallMemo>& memo) const {
        CallAt(scratch, host, rootDecor, arguments, memo);
        return scratch;
    }
    // A built-in whose answer at a call site depends on its arguments and
    // the site's memo alone (not on the host, the decor or the script) may
    // name a plain function that answers as AnswerAt does; a caller making
    // many calls of one site may call that instead. Null for the others.
    using DirectAnswerFn = const CVariant& (*)(const std::vector<CVariant>& arguments,
                                                std::unique_ptr<CCallMemo>& memo);
    virtual DirectAnswerFn DirectAnswer() const { return nullptr; }
    // The answer, for a caller that only reads it at once: by default the
    // built-in is called into `scratch`, which is then the answer. One that
    // answers a value it keeps (a table's cell) answers that value itself,
    // without a copy; it stays valid until the next built-in call.
    virtual const CVariant& Answer(CVariant& scratch, CScriptHost& host, CDecor* rootDecor,
                                   const std::vector<CVariant>& arguments) const {
        Call(scratch, host, rootDecor, arguments);
        return scratch;
    }
};

// A module built-in made of two plain functions and its flags: the form the
// engine's and the game's tables register.
class CTableFunction final : public CModuleFunction {
public:
    using CheckFn = void (*)(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes,
                             const CTypeInfo* receiver);
    using CallFn = void (*)(CVariant& result, CScriptHost& host, CDecor* rootDecor,
                            const std::vector<CVariant>& arguments);

    // Whether the call reads the running script (see ReadsScript).
    enum class EReads : uint8_t { kScript, kNothing };

    CTableFunction(CheckFn check, CallFn call, bool sideEffecting, EReads reads = EReads::kScript)
        : m_check(check), m_call(call), m_sideEffecting(sideEffecting), m_readsScript(reads == EReads::kScript) {}
    void CheckArgs(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes,
                   const CTypeInfo* receiver) const override {
        m_check(result, argumentTypes, receiver);
    }
    bool IsSideEffecting() const override { return m_sideEffecting; }
    bool ReadsScript() const override { return m_readsScript; }
    void Call(CVariant& result, CScriptHost& host, CDecor* rootDecor,
              const std::vector<CVariant>& arguments) const override {
        m_call(result, host, rootDecor, arguments);
    }
    // The plain function every call of this built-in comes to (its answer
    // and its memo-taking forms are the defaults, which call it): a caller
    // making many calls of one site may call it itself.
    CallFn GetCall() const { return m_call; }

private:
    CheckFn m_check;
    CallFn m_call;
    bool m_sideEffecting;
    bool m_readsScript;
};

// Name (exact bytes) to module built-in. Modules chain: a host asks its own
// map, then the maps it falls back to.
class CModuleMap {
public:
    using Functions = std::map<std::string, std::unique_ptr<CModuleFunction>>;

    explicit CModuleMap(const CModuleMap* next = nullptr);
    ~CModuleMap();
    CModuleMap(const CModuleMap&) = delete;
    CModuleMap& operator=(const CModuleMap&) = delete;

    // Registering a name again replaces the function.
    void Register(const std::string& name, std::unique_ptr<CModuleFunction> function);
    // Along the chain: the first map that holds the name.
    const CModuleFunction* Find(const std::string& name) const;
    bool Has(const std::string& name) const { return Find(name) != nullptr; }
    // The empty type when no map of the chain holds the name.
    void GetResultType(CTypeInfo& result, const std::string& name,
                       const std::vector<CTypeInfo>& argumentTypes) const;
    bool IsSideEffecting(const std::string& name) const;
    // An absent name leaves the result empty.
    void Call(CVariant& result, CScriptHost& host, CDecor* rootDecor, const CFunctionRef& call) const;

    // Runs `fill` the first time only; later calls return at once.
    template <class Fill>
    void RegisterOnce(Fill fill) {
        if (m_filled) return;
        m_filled = true;
        fill(*this);
    }

private:
    Functions m_functions;
    const CModuleMap* m_next;
    bool m_filled = false;
};

// Changes whenever a module map is made, dropped or registered into, and
// whenever a built-in is registered into a core or method map: what a call
// site found stays right exactly as long as this stays the same.
uint32_t GetModuleGeneration();

// What one call site found for its name in a module chain: looked up once
// per chain, and again only after a registration.
class CModuleCallSite {
public:
    // The function the chain starting at `modules` holds for the name, or null.
    const CModuleFunction* Find(const CModuleMap& modules, const std::string& name);
    // After Find answered null: the core built-in of the name, which a host
    // calls when none of its modules holds the name; null when there is none.
    const CBuiltinFunction* GetCore() const { return m_core; }
    // The memo of the function Find answered last (see CCallMemo).
    std::unique_ptr<CCallMemo>& Memo() { return m_memo; }

private:
    std::unique_ptr<CCallMemo> m_memo;
    const CModuleMap* m_modules = nullptr;
    uint32_t m_generation = 0;
    const CModuleFunction* m_function = nullptr;
    const CBuiltinFunction* m_core = nullptr;
};

// The core library's map (type tests, mathematics, strings…), filled on
// first use; unqualified calls reach it after every host module.
CBuiltinMap& GetCoreBuiltins();
// Registers into a map of core or value-method built-ins, replacing a name
// already present.
void RegisterBuiltin(CBuiltinMap& map, const std::string& name, std::unique_ptr<CBuiltinFunction> function);

// Calls a module built-in by name; an absent name gives an empty value.
void CallModuleBuiltin(const CModuleMap& map, CVariant& result, CScriptHost& host, CDecor* rootDecor,
                       const CFunctionRef& call);
