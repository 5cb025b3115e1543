// The built-in methods scripts call on command values.
#include "core/CException.h"
#include "core/ErrorBox.h"
#include "script/value/CCommand.h"

namespace {
// Goes with each fatal error raised here, next to a number that differs by call (53, 74, 95), so
// the pair tells which check failed.
constexpr int kSourceCommand = 20680;

[[noreturn]] void ThrowInternal(int line) {
    ThrowFatalError(kSourceCommand, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// Goes down from the context to the command in two unchecked casts. The context must be the
// CMethodTarget part of a CCommand; any other object gives undefined behaviour.
CCommand& Self(CBuiltinContext* context) { return *static_cast<CCommand*>(static_cast<CMethodTarget*>(context)); }

// The parameter at a 0-based index taken from an int argument, or the fatal
// error of `line` when it lies outside the list.
const CCommandParam& ParamAt(const CCommand& command, const CVariant& index, int line) {
    // GetInt answers 0 for a value that is not an int, so a wrong type would pick the first
    // parameter instead of failing here; the type check has to come before the call.
    const int32_t i = index.GetInt();
    // With three parameters 0 to 2 pass, while -1 and 3 end in the fatal error.
    if (i < 0 || i >= command.GetParamCount()) ThrowInternal(line);
    return *command.GetParamAt(i);
}

// One instance per signature: the first code is the result type, the rest are the expected
// arguments in order. Check<kTypeVariant, kTypeString> takes one string and reports a variant. The
// receiver is ignored, as no signature here depends on it.
template <int32_t Result, int32_t... Codes>
void Check(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo*) {
    CheckBuiltinArgs(argumentTypes, {Codes...});
    result = CTypeInfo(Result);
}

void CallName(CVariant& result, CBuiltinContext* context, const std::vector<CVariant>&) {
    result = MakeStringVariant(Self(context).GetName());
}

void CallParam(CVariant& result, CBuiltinContext* context, const std::vector<CVariant>& args) {
    const CCommandParam* param = Self(context).FindParam(args.at(0).GetString());
    // A missing name is fatal rather than an empty result; a script that is unsure can ask
    // IsExistParam first.
    if (!param) ThrowInternal(53);
    result = *param->GetValue();
}

void CallParamName(CVariant& result, CBuiltinContext* context, const std::vector<CVariant>& args) {
    result = MakeStringVariant(ParamAt(Self(context), args.at(0), 74).GetName());
}

void CallParamValue(CVariant& result, CBuiltinContext* context, const std::vector<CVariant>& args) {
    result = *ParamAt(Self(context), args.at(0), 95).GetValue();
}

// Changes the command behind the context in place, so the context must come from a value that has
// made the object its own (see GetMethodTarget and EditMethodTarget in CVariant); otherwise copies
// sharing the object would change too.
void CallAdd(CVariant& result, CBuiltinContext* context, const std::vector<CVariant>& args) {
    Self(context).AddParam(args.at(0).GetString(), args.at(1));
    result = MakeVoidVariant();
}

void CallIsExistParam(CVariant& result, CBuiltinContext* context, const std::vector<CVariant>& args) {
    result = MakeBoolVariant(Self(context).HasParam(args.at(0).GetString()));
}

// A local static is built at first use, so registration does not depend on the order in which
// globals are initialised.
CBuiltinMap& CommandMethods() {
    static CBuiltinMap methods;
    return methods;
}
} // namespace

// The flag makes repeated calls cheap and keeps the entries in place: assigning them again would
// destroy the method objects that callers may still point to.
void RegisterCommandBuiltins() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    CBuiltinMap& m = CommandMethods();
    m["Name"] = std::make_unique<CPlainBuiltin>(Check<kTypeString>, CallName);
    m["Param"] = std::make_unique<CPlainBuiltin>(Check<kTypeVariant, kTypeString>, CallParam);
    m["ParamName"] = std::make_unique<CPlainBuiltin>(Check<kTypeString, kTypeInt>, CallParamName);
    m["ParamValue"] = std::make_unique<CPlainBuiltin>(Check<kTypeVariant, kTypeInt>, CallParamValue);
    m["Add"] = std::make_unique<CPlainBuiltin>(Check<kTypeVoid, kTypeString, kTypeVariant>, CallAdd, true);
    m["IsExistParam"] = std::make_unique<CPlainBuiltin>(Check<kTypeBool, kTypeString>, CallIsExistParam);
}

// Fills the table on demand, so callers need not register first.
const CBuiltinMap& GetCommandMethods() {
    RegisterCommandBuiltins();
    return CommandMethods();
}

void GetCommandMethodResultType(CTypeInfo& result, const std::string& name,
                                const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo& command) {
    GetBuiltinResultType(name, GetCommandMethods(), result, argumentTypes, &command);
}
