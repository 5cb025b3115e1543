/*
 * Methods that scripts can call on a path value, kept in a table from method name to a built-in
 * that pairs a signature check with a function. A call wraps the path in a context and looks the
 * name up in the table, while a type query searches the same table with no path at all. Both reach
 * the table through its getter, which fills it on first use.
 */
#include "script/runtime/PathMethods.h"

#include "core/CPath.h"
#include "script/runtime/BuiltinSignature.h"
#include "script/value/CVariant.h"

namespace {
using Args = std::vector<CVariant>;

// The cast is unchecked, so the functions below must run with a CPathContext, as CallPathMethod
// gives them.
const CPath& Self(CBuiltinContext* context) { return static_cast<CPathContext*>(context)->GetPath(); }

void CallIsEmpty(CVariant& result, CBuiltinContext* context, const Args&) {
    result = MakeBoolVariant(Self(context).IsEmpty());
}

void CallGetName(CVariant& result, CBuiltinContext* context, const Args&) {
    result = MakeStringVariant(Self(context).GetFileName());
}

void CallGetDirectory(CVariant& result, CBuiltinContext* context, const Args&) {
    result = MakeStringVariant(Self(context).GetDirectory());
}

// The name is taken as it comes: one with folders leads into a subfolder.
void CallMakeBrotherPath(CVariant& result, CBuiltinContext* context, const Args& args) {
    CVariant value;
    // A directory text "a\b" and the argument "c.png" are joined to "a\b\c.png". With no argument,
    // at(0) throws.
    value.SetPath(CPath(Self(context).GetDirectory() + "\\" + args.at(0).GetString()));
    result = value;
}

CBuiltinMap& PathMap() {
    static CBuiltinMap map;
    return map;
}
} // namespace

void RegisterPathMethods() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    CBuiltinMap& map = PathMap();
    map["empty"] = std::make_unique<CPlainBuiltin>(CheckCodes<kTypeBool>, CallIsEmpty);
    map["IsEmpty"] = std::make_unique<CPlainBuiltin>(CheckCodes<kTypeBool>, CallIsEmpty);
    map["GetName"] = std::make_unique<CPlainBuiltin>(CheckCodes<kTypeString>, CallGetName);
    map["GetDirectory"] = std::make_unique<CPlainBuiltin>(CheckCodes<kTypeString>, CallGetDirectory);
    map["MakeBrotherPath"] = std::make_unique<CPlainBuiltin>(CheckCodes<kTypePath, kTypeString>, CallMakeBrotherPath);
}

const CBuiltinMap& GetPathMethods() {
    RegisterPathMethods();
    return PathMap();
}

void CallPathMethod(const CPath& path, CVariant& result, const CFunctionRef& call) {
    CPathContext context(path);
    CallBuiltinByName(GetPathMethods(), result, &context, call);
}

CTypeInfo GetPathMethodType(const std::string& name, const std::vector<CTypeInfo>& argumentTypes) {
    CTypeInfo result;
    GetBuiltinResultType(name, GetPathMethods(), result, argumentTypes, nullptr);
    return result;
}
