/*
 * Answers a host's name lookups and calls by trying script code first, through the top frame of
 * the host's scope chain, and the host's own global variables and built-ins second. Calls go to
 * CallFunctionFromHost and CallMethodFromHost, which push frames where the callee needs other
 * scopes. Since the answers depend on the top frame, a name can resolve differently once a frame
 * is pushed or popped.
 */
#include "script/runtime/CHostProviders.h"

#include "script/runtime/CScopeChain.h"
#include "script/value/CFunctionRef.h"

CTypedVariable* CHostProviders::FindVariable(const CQualifiedName& name) {
    // An unknown module qualifier is fatal inside ResolveVariable; a name merely missing from its
    // scope goes on to the host's globals.
    if (CTypedVariable* v = ResolveVariable(m_host.GetScopeChain(), m_host, name)) return v;
    return FindGlobalVariable(name);
}

CScopeChain* CHostProviders::GetResolvingChain() { return &m_host.GetScopeChain(); }

CLocalScopes* CHostProviders::GetLocalsSearchedFirst() { return m_host.GetScopeChain().Top().locals; }

CScriptClass* CHostProviders::FindStructType(const std::string& className) {
    return GetCurrentProgram(m_host, m_host.GetScopeChain())->FindClassType(className);
}

bool CHostProviders::HasFunction(const CQualifiedName& name) {
    // Built-ins are asked by the bare name, so the qualifier plays no part in this half.
    return ResolveFunction(name, m_host.GetScopeChain(), m_host) != nullptr || HasBuiltin(name.name);
}

void CHostProviders::GetFunctionType(CTypeInfo& result, const CQualifiedName& name,
                                     const std::vector<CTypeInfo>& argumentTypes) {
    if (const CCodeBlock* block = ResolveFunction(name, m_host.GetScopeChain(), m_host)) {
        result = block->GetResultType();
        return;
    }
    GetBuiltinType(result, name.name, argumentTypes);
}

void CHostProviders::IsSideEffecting(const CQualifiedName& name, bool& sideEffecting) {
    IsBuiltinSideEffecting(name.name, sideEffecting);
}

void CHostProviders::CallFunction(CVariant& result, const CFunctionRef& call) {
    // 1 means no script function has the name and nothing ran; 0 means the call is done.
    if (CallFunctionFromHost(m_host.GetScopeChain(), m_host, call, result) == 1) {
        CallBuiltin(result, call, m_host.GetRootDecor());
    }
}

bool CHostProviders::TryCallFunction(CVariant& result, const CFunctionRef& call) {
    // One lookup of the script function instead of HasFunction's and the
    // call's; the built-ins come after it as in HasFunction.
    if (CallFunctionFromHost(m_host.GetScopeChain(), m_host, call, result) == 0) return true;
    if (!HasBuiltin(call.name)) return false;
    CallBuiltin(result, call, m_host.GetRootDecor());
    return true;
}

void CHostProviders::CallMethod(CVariant& result, CScriptStruct* instance, const std::string& className,
                                const CFunctionRef& call) {
    // The method's locals come from the host, not from the top frame, which may hold others.
    CallMethodFromHost(m_host.GetScopeChain(), className, m_host, &m_host.GetLocalScopes(), instance, call,
                       result);
}
