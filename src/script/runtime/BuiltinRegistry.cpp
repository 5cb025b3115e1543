/*
 * Resolves script built-ins by name along a chain of module maps and lets a call site keep what it
 * found. A shared generation counter ties the two together: making, filling or dropping a map
 * moves it, and a site that remembers another generation looks its name up again. A name that no
 * map holds gives an empty type, false or an empty value instead of a fault.
 */
#include "script/runtime/BuiltinRegistry.h"

#include "script/value/CFunctionRef.h"

namespace {
// Changes with every map made, filled or dropped.
uint32_t g_moduleGeneration = 1;
} // namespace

uint32_t GetModuleGeneration() { return g_moduleGeneration; }

CModuleMap::CModuleMap(const CModuleMap* next) : m_next(next) { ++g_moduleGeneration; }

// Dropping must count too: a later map may get the same address, which a call site's pointer
// comparison alone could not tell apart.
CModuleMap::~CModuleMap() { ++g_moduleGeneration; }

void CModuleMap::Register(const std::string& name, std::unique_ptr<CModuleFunction> function) {
    m_functions[name] = std::move(function);
    ++g_moduleGeneration;
}

// The name is not part of the check, so one site must pass the same name every time.
const CModuleFunction* CModuleCallSite::Find(const CModuleMap& modules, const std::string& name) {
    // Taken before the lookup: if filling the core map moves the counter, the site merely looks up
    // once more next time.
    const uint32_t generation = g_moduleGeneration;
    if (&modules != m_modules || generation != m_generation) {
        m_modules = &modules;
        m_generation = generation;
        const CModuleFunction* function = modules.Find(name);
        // A rebinding that finds the same function keeps its memo.
        if (function != m_function) m_memo.reset();
        m_function = function;
        m_core = nullptr;
        if (!m_function) {
            const CBuiltinMap& core = GetCoreBuiltins();
            auto it = core.find(name);
            if (it != core.end()) m_core = it->second.get();
        }
    }
    return m_function;
}

const CModuleFunction* CModuleMap::Find(const std::string& name) const {
    for (const CModuleMap* map = this; map; map = map->m_next) {
        auto it = map->m_functions.find(name);
        // A name registered with a null function counts as absent, and the search goes on to the
        // next map.
        if (it != map->m_functions.end() && it->second) return it->second.get();
    }
    return nullptr;
}

void CModuleMap::GetResultType(CTypeInfo& result, const std::string& name,
                               const std::vector<CTypeInfo>& argumentTypes) const {
    const CModuleFunction* function = Find(name);
    if (!function) {
        result = CTypeInfo();
        return;
    }
    function->CheckArgs(result, argumentTypes, nullptr);
}

bool CModuleMap::IsSideEffecting(const std::string& name) const {
    const CModuleFunction* function = Find(name);
    return function && function->IsSideEffecting();
}

void CModuleMap::Call(CVariant& result, CScriptHost& host, CDecor* rootDecor, const CFunctionRef& call) const {
    const CModuleFunction* function = Find(call.name);
    if (!function) {
        result = CVariant();
        return;
    }
    function->Call(result, host, rootDecor, call.arguments);
}

void RegisterBuiltin(CBuiltinMap& map, const std::string& name, std::unique_ptr<CBuiltinFunction> function) {
    map[name] = std::move(function);
    ++g_moduleGeneration;
}

void CallModuleBuiltin(const CModuleMap& map, CVariant& result, CScriptHost& host, CDecor* rootDecor,
                       const CFunctionRef& call) {
    map.Call(result, host, rootDecor, call);
}
