/*
 * Keeps the table of battle built-ins and answers questions about them by name. AddBattleBuiltin
 * wraps a check and a handler in one function object, which the module map owns and the name
 * lookup points to. RegisterBattleBuiltins fills these shared tables and has to run before a
 * lookup can find anything. CBattleBuiltinHost then uses the lookup to type-check battle names,
 * passing names it does not find to an inner host if there is one, while real calls need a
 * CBattleScene.
 */
#include "game/battle/scene/BattleModule.h"

#include "game/api/GameModule.h"
#include "game/battle/BattleErrors.h"
#include "game/battle/scene/BattleBuiltins.h"
#include "game/defs/CDefinitionDatabase.h"
#include "script/runtime/BuiltinRegistry.h"

#include <cmath>
#include <typeinfo>
#include <map>
#include <memory>

namespace {

// Lists each name once, in the order of its first registration, which the sorted map below cannot
// give.
std::vector<std::string>& Order() {
    static std::vector<std::string> order;
    return order;
}

// The pointers are borrowed: the objects they point to are handed to the module map, so nothing
// may be deleted through them.
std::map<std::string, const CModuleFunction*>& OwnFunctions() {
    static std::map<std::string, const CModuleFunction*> functions;
    return functions;
}

// A battle built-in: its handler reaches the battle scene that found it.
// Built-ins hold no state, so one object serves every scene and call.
class CBattleFunction : public CModuleFunction {
public:
    CBattleFunction(CTableFunction::CheckFn check, BattleHandler handler, bool changesState)
        : m_check(check), m_handler(handler), m_changesState(changesState) {}
    void CheckArgs(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes,
                   const CTypeInfo* receiver) const override {
        m_check(result, argumentTypes, receiver);
    }
    bool IsSideEffecting() const override { return m_changesState; }
    // The battle's built-ins look at the battle only, never at the script.
    bool ReadsScript() const override { return false; }
    // A host that is no battle scene ends in a fault before the scene is used. The result is set
    // to void first, so a handler that yields nothing leaves void and not an older value.
    void Call(CVariant& result, CScriptHost& host, CDecor*, const std::vector<CVariant>& arguments) const override {
        // The scene itself is the usual caller: its exact type is a cheaper
        // test than a cast through the hierarchy.
        auto* scene = typeid(host) == typeid(CBattleScene) ? static_cast<CBattleScene*>(&host)
                                                           : dynamic_cast<CBattleScene*>(&host);
        if (!scene) BattleBuiltinFault(60, "a battle built-in was called outside the battle");
        result.SetVoid();
        CBattleCall call{result, *scene, arguments};
        m_handler(call);
    }

private:
    CTableFunction::CheckFn m_check;
    BattleHandler m_handler;
    bool m_changesState;
};

[[noreturn]] void HostCallFault(int line) {
    BattleBuiltinFault(line, "a battle condition was run where it was only to be compiled");
}

} // namespace

// Hands out the map without filling it, so that AddBattleBuiltin can reach it during registration
// without calling back into RegisterBattleBuiltins.
CModuleMap& GetBattleModuleForRegistration() {
    static CModuleMap map(&GetGameBuiltins());
    return map;
}

// Filled before it is handed out: a script compiled against the module (a
// battle script compiled by its caller before the battle scene is entered)
// knows the battle's names without waiting for the scene.
const CModuleMap& GetBattleModule() {
    RegisterBattleBuiltins();
    return GetBattleModuleForRegistration();
}

const std::vector<std::string>& GetBattleBuiltinOrder() { return Order(); }

// Does not trigger registration itself, so callers run RegisterBattleBuiltins first; a name that
// was not added gives null.
const CModuleFunction* FindBattleBuiltin(const std::string& name) {
    auto found = OwnFunctions().find(name);
    return found == OwnFunctions().end() ? nullptr : found->second;
}

void AddBattleBuiltin(const char* name, CTableFunction::CheckFn check, BattleHandler handler, bool changesState) {
    auto function = std::make_unique<CBattleFunction>(check, handler, changesState);
    // The count has to come before the assignment below, which inserts the name. A name added
    // twice keeps its first place in the order, while the lookup moves to the newer function.
    if (!OwnFunctions().count(name)) Order().emplace_back(name);
    // The raw pointer is taken before the move on the next line leaves the unique_ptr empty.
    OwnFunctions()[name] = function.get();
    GetBattleModuleForRegistration().Register(name, std::move(function));
}

void RegisterBattleBuiltins() {
    GetBattleModuleForRegistration().RegisterOnce([](CModuleMap&) {
        RegisterBattlePowerBuiltins();
        RegisterBattleStateBuiltins();
        RegisterBattleFieldBuiltins();
        RegisterBattleTurnBuiltins();
        RegisterBattleInfoBuiltins();
    });
}

void BattleBuiltinFault(int line, const std::string& cause) { BattleFault(kBattleBuiltinSource, line, cause); }

// Rounds up toward positive infinity, then limits: 5 at rate 1.5 gives 7.5 and so 8, while -5
// gives -7.5 and so -7.
int32_t MultiplyClamped(int32_t value, double rate, int32_t low, int32_t high) {
    const double product = std::ceil(static_cast<double>(value) * rate);
    int64_t saturated = 0;
    // Huge products are caught before the cast, since converting a double that does not fit the
    // integer type is undefined. NaN fails every comparison, including the one with itself, so it
    // stays 0 and is then limited like any other value.
    if (product >= 2147483647.0) saturated = INT32_MAX;
    else if (product <= -2147483648.0) saturated = INT32_MIN;
    else if (product == product) saturated = static_cast<int64_t>(product);
    return Clamped(saturated, low, high);
}

// ---- the condition host

namespace {
// The battle built-in of the name, once the module is filled (the name's
// qualifier aside, as a scene's own lookup takes it).
const CModuleFunction* BattleBuiltinOf(const CQualifiedName& name) {
    RegisterBattleBuiltins();
    return FindBattleBuiltin(name.name);
}
} // namespace

// A battle built-in wins over the inner host, even for a qualified name, because only the plain
// part is compared.
bool CBattleBuiltinHost::HasFunction(const CQualifiedName& name) {
    return BattleBuiltinOf(name) || (m_inner && m_inner->HasFunction(name));
}

// When neither the battle nor an inner host answers, the result stays as the caller passed it.
void CBattleBuiltinHost::GetFunctionType(CTypeInfo& result, const CQualifiedName& name,
                                         const std::vector<CTypeInfo>& argumentTypes) {
    if (const CModuleFunction* function = BattleBuiltinOf(name)) {
        function->CheckArgs(result, argumentTypes, nullptr);
    } else if (m_inner) {
        m_inner->GetFunctionType(result, name, argumentTypes);
    }
}

void CBattleBuiltinHost::IsSideEffecting(const CQualifiedName& name, bool& sideEffecting) {
    if (const CModuleFunction* function = BattleBuiltinOf(name)) {
        sideEffecting = function->IsSideEffecting();
    } else if (m_inner) {
        m_inner->IsSideEffecting(name, sideEffecting);
    }
}

// This host only answers questions for compiling; it has no scene to run a handler on, so each of
// its call methods faults.
void CBattleBuiltinHost::CallFunction(CVariant&, const CFunctionRef&) { HostCallFault(80); }

void CBattleBuiltinHost::CallMethod(CVariant&, CScriptStruct*, const std::string&, const CFunctionRef&) {
    HostCallFault(113);
}

bool CBattleBuiltinHost::HasBuiltin(const std::string& name) {
    RegisterBattleBuiltins();
    return FindBattleBuiltin(name) || (m_inner && m_inner->HasBuiltin(name));
}

void CBattleBuiltinHost::GetBuiltinType(CTypeInfo& result, const std::string& name,
                                        const std::vector<CTypeInfo>& argumentTypes) {
    RegisterBattleBuiltins();
    if (const CModuleFunction* function = FindBattleBuiltin(name)) {
        function->CheckArgs(result, argumentTypes, nullptr);
    } else if (m_inner) {
        m_inner->GetBuiltinType(result, name, argumentTypes);
    }
}

void CBattleBuiltinHost::IsBuiltinSideEffecting(const std::string& name, bool& sideEffecting) {
    RegisterBattleBuiltins();
    if (const CModuleFunction* function = FindBattleBuiltin(name)) {
        sideEffecting = function->IsSideEffecting();
    } else if (m_inner) {
        m_inner->IsBuiltinSideEffecting(name, sideEffecting);
    }
}

void CBattleBuiltinHost::CallBuiltin(CVariant&, const CFunctionRef&, CDecor*) { HostCallFault(107); }

void InstallBattleFunctionSource() {
    // Static, because the pointer handed over must outlive this function. With no inner host, it
    // knows the battle's names alone.
    static CBattleBuiltinHost source(nullptr);
    SetBattleFunctionSource(&source);
}
