/*
 * Joins two function sources into one by choosing between them anew for each name. Functions and
 * builtins are looked up separately, so the front may supply one kind under a name and the parent
 * the other. Type, side-effect and call requests go through the same choice, which keeps what was
 * checked and what runs in agreement as long as the front's answers do not change in between.
 */
#pragma once
// A function source that asks a front source first and hands every other
// name to a parent: the battle's built-ins in front of the scene's functions
// for the conditions evaluated during battles (not for other folders).
#include "script/runtime/CScriptHost.h"

class CChainedFunctions : public CFunctionProvider {
public:
    // Either source may be null. Neither is owned, so both must outlive this object.
    CChainedFunctions(CFunctionProvider* front, CFunctionProvider* parent) : m_front(front), m_parent(parent) {}

    bool HasFunction(const CQualifiedName& name) override {
        return (m_front && m_front->HasFunction(name)) || (m_parent && m_parent->HasFunction(name));
    }
    void GetFunctionType(CTypeInfo& result, const CQualifiedName& name,
                         const std::vector<CTypeInfo>& argumentTypes) override {
        if (CFunctionProvider* source = SourceOf(name)) source->GetFunctionType(result, name, argumentTypes);
    }
    void IsSideEffecting(const CQualifiedName& name, bool& sideEffecting) override {
        if (CFunctionProvider* source = SourceOf(name)) source->IsSideEffecting(name, sideEffecting);
    }
    void CallFunction(CVariant& result, const CFunctionRef& call) override;
    void CallMethod(CVariant& result, CScriptStruct* instance, const std::string& className,
                    const CFunctionRef& call) override {
        // Methods skip the front source; without a parent, `result` is left as it was.
        if (m_parent) m_parent->CallMethod(result, instance, className, call);
    }
    bool HasBuiltin(const std::string& name) override {
        return (m_front && m_front->HasBuiltin(name)) || (m_parent && m_parent->HasBuiltin(name));
    }
    void GetBuiltinType(CTypeInfo& result, const std::string& name,
                        const std::vector<CTypeInfo>& argumentTypes) override {
        if (CFunctionProvider* source = BuiltinSourceOf(name)) source->GetBuiltinType(result, name, argumentTypes);
    }
    void IsBuiltinSideEffecting(const std::string& name, bool& sideEffecting) override {
        if (CFunctionProvider* source = BuiltinSourceOf(name)) source->IsBuiltinSideEffecting(name, sideEffecting);
    }
    void CallBuiltin(CVariant& result, const CFunctionRef& call, CDecor* rootDecor) override;

private:
    CFunctionProvider* SourceOf(const CQualifiedName& name) const {
        // The front wins when both know the name. The parent is returned without being asked, so
        // it also receives names that neither knows, and the result is null when there is no
        // parent.
        if (m_front && m_front->HasFunction(name)) return m_front;
        return m_parent;
    }
    CFunctionProvider* BuiltinSourceOf(const std::string& name) const {
        if (m_front && m_front->HasBuiltin(name)) return m_front;
        return m_parent;
    }

    CFunctionProvider* m_front;
    CFunctionProvider* m_parent;
};
