#pragma once
#include "script/value/CBuiltinFunction.h"

class CPath;

// The methods scripts call on path values: tests and pieces of the path, and
// a path to another file in the same folder. Filled once per run.
void RegisterPathMethods();
const CBuiltinMap& GetPathMethods();

// The context a path method runs with: the path held by the place the
// method was called on.
class CPathContext : public CBuiltinContext {
public:
    explicit CPathContext(const CPath& path) : m_path(path) {}
    const CPath& GetPath() const { return m_path; }

private:
    const CPath& m_path;
};

// Runs the named method on `path`; an unknown name leaves the result empty.
void CallPathMethod(const CPath& path, CVariant& result, const CFunctionRef& call);
// The method's result type, the empty type when there is no such method.
CTypeInfo GetPathMethodType(const std::string& name, const std::vector<CTypeInfo>& argumentTypes);
