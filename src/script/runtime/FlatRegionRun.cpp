// Running a flat region: its names bound once at entry, its instructions
// over registers, every change written back to the variables at the exit.
#include "core/CException.h"
#include "platform/PlatformStack.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/CExecutionStack.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScopeChain.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/CScriptThread.h"
#include "script/runtime/ExprNodes.h"
#include "script/runtime/FlatRegion.h"
#include "script/runtime/ScriptCalls.h"
#include "script/value/CLocalScopes.h"
#include "script/value/ScriptContainers.h"
#include "script/value/VariantOperators.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>

// Counted here, read by GetFlatRegionSteps.
extern std::atomic<uint64_t> g_flatRegionSteps;

namespace {
// What the bindings point at while the region runs.
struct CBound {
    CVariant* place = nullptr;          // a scalar's value
    CScriptVector* vector = nullptr;    // a vector to push to
};

// The register tag of a declared int or bool place holding a value of its
// type, or of a declared string place holding a string where the region
// only assigns or appends it (a constant one only when the region never
// writes it); 0 otherwise.
int32_t ScalarTag(const CTypeInfo& declared, const CVariant& value, const CFlatBinding& binding) {
    if (binding.written && declared.IsConst()) return 0;
    const int32_t code = declared.GetCode();
    int32_t tag = 0;
    if (value.GetCode() == code) {
        switch (code) {
        case kTypeInt: tag = kFlatInt; break;
        case kTypeBool: tag = kFlatBool; break;
        case kTypeString: tag = binding.textUses ? kFlatString : 0; break;
        default: break;
        }
    }
    // Anything else the region only passes to built-ins, unchanged.
    if (tag == 0 && !binding.written && binding.argumentUses && !value.IsEmpty()) tag = kFlatArgument;
    return tag;
}

bool BindOne(const CFlatBinding& binding, CScriptEnvironment& env, CBound& bound, CFlatValue& reg) {
    CTypedVariable* variable = nullptr;
    CTypeInfo declared;
    switch (binding.kind) {
    case CFlatBinding::EKind::kScalar:
        variable = static_cast<const CNameExpr*>(binding.node)->TryFind(env);
        if (!variable) return false;
        declared = variable->GetType();
        break;
    case CFlatBinding::EKind::kMember:
        variable = static_cast<const CMemberExpr*>(binding.node)->FindToEdit(env, declared);
        if (!variable) return false;
        break;
    case CFlatBinding::EKind::kVector: {
        variable = static_cast<const CNameExpr*>(binding.node)->TryFind(env);
        if (!variable) return false;
        const CTypeInfo& type = variable->GetType();
        if (type.GetCode() != kTypeVector || type.GetElement(0).GetCode() != kTypeInt) return false;
        bound.place = &variable->Value();
        bound.vector = bound.place->EditVector();
        return bound.vector != nullptr;
    }
    }
    bound.place = &variable->Value();
    reg.tag = ScalarTag(declared, *bound.place, binding);
    if (reg.tag == 0) return false;
    reg.value = reg.tag == kFlatInt ? bound.place->GetInt() : (bound.place->GetBool() ? 1 : 0);
    return true;
}

bool IsNumber(const CFlatValue& a) { return a.tag == kFlatInt || a.tag == kFlatBool; }

// The text of a string register: a bound variable's (register `index`) or
// a constant's; null for other registers.
const std::string* TextOf(int32_t index, const CFlatValue& reg, const CBound* bound, const CVariant* texts) {
    if (reg.tag == kFlatString) return &bound[index].place->GetString();
    if (reg.tag == kFlatText) return &texts[reg.value].GetString();
    return nullptr;
}

bool BothInts(const CFlatValue& a, const CFlatValue& b) { return (a.tag | b.tag) == kFlatInt; }

// `+=` on the bound register `dst` from register `a`: an int sum, or a
// string appended in place; false when the types allow neither.
inline bool AddTo(int32_t dst, int32_t a, CFlatValue* regs, CBound* bound, const CVariant* texts) {
    CFlatValue& place = regs[dst];
    const CFlatValue& value = regs[a];
    if (BothInts(place, value)) {
        place.value = WrapAdd(place.value, value.value);
        return true;
    }
    const std::string* text = place.tag == kFlatString ? TextOf(a, value, bound, texts) : nullptr;
    if (!text) return false;
    bound[dst].place->AppendString(*text);
    return true;
}

CFlatValue Int(int32_t value) { return {value, kFlatInt}; }
CFlatValue Bool(bool value) { return {value ? 1 : 0, kFlatBool}; }

// The comparisons: false when the operands' types do not allow it.
inline bool Compare(EFlatOp op, const CFlatValue& a, const CFlatValue& b, bool& answer) {
    switch (op) {
    case EFlatOp::kEqual:
    case EFlatOp::kNotEqual:
        if (a.tag != b.tag || !IsNumber(a)) return false;
        answer = (a.value == b.value) == (op == EFlatOp::kEqual);
        return true;
    default: break;
    }
    if (!BothInts(a, b)) return false;
    switch (op) {
    case EFlatOp::kGreater: answer = a.value > b.value; return true;
    case EFlatOp::kLess: answer = a.value < b.value; return true;
    case EFlatOp::kGreaterOrEqual: answer = a.value >= b.value; return true;
    case EFlatOp::kLessOrEqual: answer = a.value <= b.value; return true;
    default: return false;
    }
}

// A function calls no built-ins and no methods.
struct CNoBuiltins {
    bool Builtin(int32_t, const CFlatValue*, CFlatValue&) { return false; }
    bool Method(int32_t, const CFlatValue*) { return false; }
    const CVariant* Answer(int32_t) const { return nullptr; }
};

// Runs one instruction's operations; false (with no bound register or
// container changed) when one cannot be done here.
template <class Caller>
bool RunOps(const CFlatOp* op, const CFlatOp* end, CFlatValue* regs, CBound* bound, const CVariant* texts,
            CLocalScopes* locals, Caller& caller) {
    // The operands of the operation; read only where the operation has them
    // (kStep's `b` and kKeepScope's `a` are numbers, not registers).
    auto A = [&]() -> CFlatValue& { return regs[op->a]; };
    auto B = [&]() -> CFlatValue& { return regs[op->b]; };
    auto D = [&]() -> CFlatValue& { return regs[op->dst]; };
    for (; op != end; ++op) {
        switch (op->code) {
        case EFlatOp::kAdd:
            if (!BothInts(A(), B())) return false;
            D() = Int(WrapAdd(A().value, B().value));
            break;
        case EFlatOp::kSubtract:
            if (!BothInts(A(), B())) return false;
            D() = Int(WrapSubtract(A().value, B().value));
            break;
        case EFlatOp::kMultiply:
            if (!BothInts(A(), B())) return false;
            D() = Int(WrapMultiply(A().value, B().value));
            break;
        case EFlatOp::kDivide:
            if (!BothInts(A(), B()) || B().value == 0) return false;
            D() = Int(WrapDivide(A().value, B().value));
            break;
        case EFlatOp::kEqual:
        case EFlatOp::kNotEqual:
        case EFlatOp::kGreater:
        case EFlatOp::kLess:
        case EFlatOp::kGreaterOrEqual:
        case EFlatOp::kLessOrEqual: {
            bool answer = false;
            if (!Compare(op->code, A(), B(), answer)) return false;
            D() = Bool(answer);
            break;
        }
        case EFlatOp::kOr:
        case EFlatOp::kAnd: {
            // A bool left side that decides is the answer whatever the
            // right side holds; otherwise both must be bools.
            if (A().tag != kFlatBool) return false;
            const bool isOr = op->code == EFlatOp::kOr;
            if ((A().value != 0) == isOr) {
                D() = Bool(isOr);
                break;
            }
            if (B().tag != kFlatBool) return false;
            D() = Bool(B().value != 0);
            break;
        }
        case EFlatOp::kPlus:
            if (A().tag != kFlatInt) return false;
            D() = A();
            break;
        case EFlatOp::kNegate:
            if (A().tag != kFlatInt) return false;
            D() = Int(WrapSubtract(0, A().value));
            break;
        case EFlatOp::kNot:
            if (A().tag != kFlatBool) return false;
            D() = Bool(A().value == 0);
            break;
        case EFlatOp::kStore:
            if (IsNumber(D())) {
                if (A().tag != D().tag) return false;
                D().value = A().value;
                break;
            }
            // A string takes a share of the source's text, as the tree's
            // assignment does: the first append to either side copies it.
            if (D().tag != kFlatString) return false;
            if (A().tag == kFlatString) {
                *bound[op->dst].place = *bound[op->a].place;
            } else if (A().tag == kFlatText) {
                *bound[op->dst].place = texts[A().value];
            } else if (const CVariant* answer = A().tag == kFlatAnswer ? caller.Answer(A().value) : nullptr) {
                *bound[op->dst].place = *answer;
            } else {
                return false;
            }
            break;
        case EFlatOp::kAddTo:
            if (!AddTo(op->dst, op->a, regs, bound, texts)) return false;
            break;
        case EFlatOp::kSubtractFrom:
            if (!BothInts(D(), A())) return false;
            D().value = WrapSubtract(D().value, A().value);
            break;
        case EFlatOp::kMultiplyBy:
            if (!BothInts(D(), A())) return false;
            D().value = WrapMultiply(D().value, A().value);
            break;
        case EFlatOp::kDivideBy:
            if (!BothInts(D(), A()) || A().value == 0) return false;
            D().value = WrapDivide(D().value, A().value);
            break;
        case EFlatOp::kStep:
            if (D().tag != kFlatInt) return false;
            D().value = WrapAdd(D().value, op->b);
            break;
        case EFlatOp::kPushBack: {
            if (A().tag != kFlatInt) return false;
            CVariant value;
            value.SetInt(A().value);
            bound[op->dst].vector->PushBack(std::move(value));
            break;
        }
        case EFlatOp::kKeepScope:
            if (!locals->PopBlockKeepsAll(op->a)) return false;
            break;
        case EFlatOp::kCall:
            if (!caller.Call(op->a, regs, D())) return false;
            break;
        case EFlatOp::kBuiltin:
            if (!caller.Builtin(op->a, regs, D())) return false;
            break;
        case EFlatOp::kMethodCall:
            if (!caller.Method(op->a, regs)) return false;
            break;
        }
    }
    return true;
}
} // namespace

namespace {
// Writes the region's ints and bools that changed since `stored` (what the
// variables hold) back to their variables; strings were changed in place.
void WriteBack(const CFlatRegion& region, const CFlatValue* regs, const CBound* bound, CFlatValue* stored) {
    for (size_t i = 0; i < region.bindings.size(); ++i) {
        const CFlatBinding& binding = region.bindings[i];
        if (!binding.written || binding.kind == CFlatBinding::EKind::kVector) continue;
        if (regs[i].value == stored[i].value && regs[i].tag == stored[i].tag) continue;
        if (regs[i].tag == kFlatInt) bound[i].place->SetInt(regs[i].value);
        else if (regs[i].tag == kFlatBool) bound[i].place->SetBool(regs[i].value != 0);
        stored[i] = regs[i];
    }
}

// Whether the call's type, as the compiler gave it, is int or bool. A core
// built-in runs in a region only then: every answer of it is used, so one
// that changes hidden state while it answers (the random numbers) is called
// exactly as often as by the tree.
bool AnswersNumber(const CCallExpr& call, CScriptEnvironment& env) {
    try {
        const int32_t code = call.GetType(env).GetCode();
        return code == kTypeInt || code == kTypeBool;
    } catch (const CException&) {
        return false;
    }
}

// A region's built-in call as bound at entry.
struct CBoundBuiltin {
    const CModuleFunction* function = nullptr;
    const CBuiltinFunction* core = nullptr; // a core built-in the name reaches instead
    CScriptHost* callee = nullptr;
    CDecor* rootDecor = nullptr;
    std::unique_ptr<CCallMemo>* memo = nullptr; // the call site's, lent to each module call
    CModuleFunction::DirectAnswerFn direct = nullptr; // the function's answer without the host
    CTableFunction::CallFn plain = nullptr;           // a table built-in's function, called as its call would
    bool declines = false; // it changes something: its instruction is the tree's
    bool readsScript = true; // it may look at the variables or the frame's index
    bool toInt = false;      // the core Int, which answers an int or bool as an int at once
};

// The core built-in Int: of an int it answers the int, of a bool 1 or 0,
// and it looks at nothing else.
const CBuiltinFunction* CoreToInt() {
    static const CBuiltinFunction* const kToInt = [] {
        const CBuiltinMap& core = GetCoreBuiltins();
        const auto it = core.find("Int");
        return it != core.end() ? it->second.get() : nullptr;
    }();
    return kToInt;
}

// A region's method call as bound at entry: the method, the parameter each
// argument goes to, and the variables its body reads and writes.
struct CBoundMethodCall {
    const CFlatMethod* method = nullptr;
    int32_t parameterOf[kFlatMaxParameters] = {};
    CVariant* places[kFlatMaxMethodBindings] = {};
};

// A method body calls nothing.
struct CNothingCalled : CNoBuiltins {
    bool Call(int32_t, const CFlatValue*, CFlatValue&) { return false; }
};

// Runs a call of a flat method as the usual run would run it whole, or
// does nothing and answers false: its body works on registers, and the
// variables it changed are written only once it has ended. `steps` gets
// the instructions of the body that ran (each counted by the usual run).
bool RunMethod(const CFlatMethodCall& call, const CBoundMethodCall& bound, const CFlatValue* from, int32_t& steps) {
    const CFlatMethod& method = *bound.method;
    const CFlatRegion& body = method.body;
    CFlatValue regs[kFlatMaxFunctionRegisters]; // each written before it is read
    const size_t parameters = method.parameterTags.size();
    for (size_t p = 0; p < parameters; ++p) regs[p] = method.defaults[p];
    // Every argument is checked before the body starts, as the usual call
    // checks them all before binding any.
    for (size_t i = 0; i < call.arguments.size(); ++i) {
        const CFlatValue& value = from[call.arguments[i]];
        const int32_t p = bound.parameterOf[i];
        if (value.tag != method.parameterTags[static_cast<size_t>(p)]) return false;
        regs[p] = value;
    }
    const size_t bindings = body.bindings.size();
    for (size_t b = parameters; b < bindings; ++b) {
        const CVariant& value = *bound.places[b - parameters];
        const int32_t code = value.GetCode();
        if (code == kTypeInt) regs[b] = Int(value.GetInt());
        else if (code == kTypeBool) regs[b] = Bool(value.GetBool());
        else return false;
    }
    for (size_t c = 0; c < body.constants.size(); ++c) regs[bindings + c] = body.constants[c];
    CNothingCalled none;
    const CFlatStep* all = body.steps.data();
    const CFlatOp* ops = body.ops.data();
    const int32_t count = static_cast<int32_t>(body.steps.size());
    int32_t index = 0;
    int32_t ran = 0;
    for (;;) {
        // Jumps go forward only, so each step runs at most once.
        if (index < 0 || index >= count) return false;
        const CFlatStep& step = all[index];
        ++ran;
        if (step.kind == CFlatStep::EKind::kStop) break;
        if (step.kind == CFlatStep::EKind::kSkip) {
            ++index;
            continue;
        }
        if (!RunOps(ops + step.firstOp, ops + step.endOp, regs, nullptr, nullptr, nullptr, none)) return false;
        if (step.kind == CFlatStep::EKind::kJump) {
            index = step.target;
        } else if (step.kind == CFlatStep::EKind::kBranch) {
            if (regs[step.condition].tag != kFlatBool) return false;
            index = regs[step.condition].value ? index + 1 : step.target;
        } else {
            ++index;
        }
    }
    // The body ended: what it changed goes to the variables (each keeps its
    // type, as every operation checked).
    for (size_t b = parameters; b < bindings; ++b) {
        if (!body.bindings[b].written) continue;
        CVariant& place = *bound.places[b - parameters];
        if (regs[b].tag == kFlatInt) {
            if (place.GetInt() != regs[b].value) place.SetInt(regs[b].value);
        } else if (place.GetBool() != (regs[b].value != 0)) {
            place.SetBool(regs[b].value != 0);
        }
    }
    steps = ran;
    return true;
}

// Sets a lent argument to `value`; one that holds the same string or path
// block, with the same flags, holds the same value already.
inline void PassValue(CVariant& lent, const CVariant& value) {
    const CTypeInfo& type = lent.GetType();
    if (lent.SharesBlockWith(value) && type.IsConst() == value.GetType().IsConst() &&
        type.IsReference() == value.GetType().IsReference())
        return;
    lent = value;
}

// Sets a lent argument to an int; one that is the plain int of that value
// already is left as it is (a loop passing the same column each round).
inline void PassInt(CVariant& lent, int32_t value) {
    if (lent.GetType().IsFixedPlain(kTypeInt) && lent.GetInt() == value) return;
    lent.SetInt(value);
}

// The argument list of a built-in called without arguments.
const std::vector<CVariant> kNoArguments;

// The calls of a region: module built-ins that change nothing, so where one
// answers a value of another type than int or bool, the instruction is left
// to the tree, which calls it again.
struct CRegionCalls {
    const CFlatRegion& region;
    const CBoundBuiltin* builtins;
    const CBoundMethodCall* methods;
    CBound* bound;
    CFlatValue* stored;
    CExecFrame& frame;
    // Per built-in call, the argument list lent to it for the whole run
    // (null for calls without arguments): each call sets its values in
    // place, and a string or path argument that still holds the block it
    // held at the call before is left as it is, so a constant or an
    // unchanged variable is passed without a copy.
    std::vector<CVariant>* arguments[kFlatMaxBuiltins] = {};
    // Per call, whether its list was lent in full at an earlier call.
    bool lentBefore[kFlatMaxBuiltins] = {};
    int32_t instruction = 0; // the index of the instruction running
    // Instructions counted so far, and the most the run may count.
    int32_t* ran = nullptr;
    int32_t budget = 0;
    // A built-in that changes something was reached: the tree runs it, and
    // the region is not tried again while the frame stays in it.
    bool declined = false;
    // The string answers of the module built-ins, by call (null: none kept).
    CVariant* answers = nullptr;
    const CVariant* Answer(int32_t index) const { return answers ? &answers[index] : nullptr; }
    bool Call(int32_t, const CFlatValue*, CFlatValue&) { return false; }
    // A method call whose every instruction (the call's own and each of the
    // body's) is counted before the limit; the usual run counts and reports
    // one that might reach it.
    bool Method(int32_t index, const CFlatValue* regs) {
        const CBoundMethodCall& method = methods[index];
        if (budget - *ran <= static_cast<int32_t>(method.method->body.steps.size())) return false;
        int32_t steps = 0;
        if (!RunMethod(region.methodCalls[static_cast<size_t>(index)], method, regs, steps)) return false;
        *ran += steps;
        return true;
    }
    bool Builtin(int32_t index, const CFlatValue* regs, CFlatValue& result) {
        const CFlatBuiltinCall& call = region.builtins[static_cast<size_t>(index)];
        const CBoundBuiltin& builtin = builtins[index];
        if (builtin.declines) {
            declined = true;
            return false;
        }
        if (builtin.toInt && call.arguments.size() == 1) {
            const CFlatValue& value = regs[call.arguments[0]];
            if (value.tag == kFlatInt) {
                result = Int(value.value);
                return true;
            }
            if (value.tag == kFlatBool) {
                result = Int(value.value ? 1 : 0);
                return true;
            }
        }
        // The arguments are lent first: one of another kind leaves the
        // instruction to the tree before anything the script sees changed.
        const std::vector<CVariant>* values = &kNoArguments;
        if (!call.arguments.empty()) {
            std::vector<CVariant>& lent = *arguments[index];
            lent.resize(call.arguments.size());
            // The registers of string constants and of variables only passed
            // on never change while the run lasts (nothing the run calls
            // changes a variable): they are lent at the first call alone.
            const bool again = lentBefore[index];
            for (size_t i = 0; i < lent.size(); ++i) {
                const int32_t argument = call.arguments[i];
                const CFlatValue& value = regs[argument];
                if (value.tag == kFlatInt) PassInt(lent[i], value.value);
                else if (value.tag == kFlatBool) lent[i].SetBool(value.value != 0);
                else if (again && (value.tag == kFlatArgument || value.tag == kFlatText)) continue;
                else if (value.tag == kFlatArgument) PassValue(lent[i], *bound[argument].place);
                else if (value.tag == kFlatText) PassValue(lent[i], region.texts[static_cast<size_t>(value.value)]);
                else return false;
            }
            lentBefore[index] = true;
            values = &lent;
        }
        // A built-in that may look sees the variables and the frame (its
        // index past the instruction, as the fetch leaves it) as the tree
        // would show them; every exit of the region shows them too.
        if (builtin.readsScript) {
            WriteBack(region, regs, bound, stored);
            frame.SetIndex(instruction + 1);
        }
        // The answer is read at once: one the built-in keeps (a table's
        // cell) is read where it is.
        CVariant answer;
        const CVariant* got = &answer;
        if (builtin.direct) {
            got = &builtin.direct(*values, *builtin.memo);
        } else if (builtin.plain) {
            builtin.plain(answer, *builtin.callee, builtin.rootDecor, *values);
        } else if (builtin.function) {
            got = &builtin.function->AnswerAt(answer, *builtin.callee, builtin.rootDecor, *values, *builtin.memo);
        } else {
            // As the callee host calls a name none of its modules holds.
            CScriptEnvironment environment(&builtin.callee->GetFunctionProvider(),
                                           &builtin.callee->GetVariableProvider());
            builtin.core->Call(answer, &environment, *values);
        }
        if (got->GetCode() == kTypeInt) {
            result = Int(got->GetInt());
        } else if (got->GetCode() == kTypeBool) {
            result = Bool(got->GetBool());
        } else if (got->GetCode() == kTypeString && answers && builtin.function) {
            // A kept answer (a table's cell) is copied: the loop may outlive it.
            if (got == &answer) answers[index] = std::move(answer);
            else answers[index] = *got;
            result = {index, kFlatAnswer};
        } else {
            return false;
        }
        return true;
    }
};

// Runs one instruction of a region and moves `index` on; false (nothing of
// the instruction done, `index` unchanged) when it cannot be done here.
inline bool RunStep(const CFlatStep& step, const CFlatOp* ops, CFlatValue* regs, CBound* bound, const CVariant* texts,
                    CLocalScopes* locals, CRegionCalls& calls, int32_t& index) {
    switch (step.form) {
    case CFlatStep::EForm::kJump: index = step.target; return true;
    case CFlatStep::EForm::kBranchCompare: {
        bool answer = false;
        if (!Compare(step.op, regs[step.a], regs[step.b], answer)) return false;
        index = answer ? index + 1 : step.target;
        return true;
    }
    case CFlatStep::EForm::kStep: {
        CFlatValue& place = regs[step.dst];
        if (place.tag != kFlatInt) return false;
        place.value = WrapAdd(place.value, step.b);
        ++index;
        return true;
    }
    case CFlatStep::EForm::kAddTo:
        if (!AddTo(step.dst, step.a, regs, bound, texts)) return false;
        ++index;
        return true;
    case CFlatStep::EForm::kGeneral: break;
    }
    calls.instruction = index;
    if (!RunOps(ops + step.firstOp, ops + step.endOp, regs, bound, texts, locals, calls)) return false;
    switch (step.kind) {
    case CFlatStep::EKind::kJump: index = step.target; return true;
    case CFlatStep::EKind::kBranch:
        if (regs[step.condition].tag != kFlatBool) return false;
        index = regs[step.condition].value ? index + 1 : step.target;
        return true;
    default: ++index; return true;
    }
}
} // namespace

namespace {
// Finds the method a call reaches as the usual call would (in the frame's
// program) and binds the variables its body uses as the body would find
// them: a frame of the same tables with nothing local but the parameters.
// False when the call is to run as usual: no such flat method, arguments
// no parameter takes, no room for another frame, a name the caller holds
// as a local (the body would find another variable) or a variable the
// region itself keeps in a register.
bool BindMethod(const CFlatMethodCall& call, CScriptHost& host, const CExecFrame& frame, CScriptEnvironment& env,
                const CBound* regionBound, size_t regionBindings, CBoundMethodCall& bound) {
    if (frame.GetProgram().IsEmpty() || host.GetExecutionStack().GetDepth() >= kMaxCallDepth) return false;
    CScriptProgram* program = host.GetProgramTable().Find(frame.GetProgram());
    const CCodeBlock* block = program ? program->GlobalClass().FindMethod(call.name) : nullptr;
    bound.method = block ? block->GetFlatTable().GetMethod() : nullptr;
    if (!bound.method || !bound.method->distinct) return false;
    const CFlatMethod& method = *bound.method;
    for (size_t i = 0; i < call.argumentNames.size(); ++i) {
        size_t p = 0;
        while (p < method.parameterNames.size() && method.parameterNames[p] != call.argumentNames[i]) ++p;
        if (p == method.parameterNames.size()) return false;
        bound.parameterOf[i] = static_cast<int32_t>(p);
    }
    const CScopeChain* chain = env.GetSearchedChain();
    CLocalScopes* locals = chain ? chain->Top().locals : env.GetLocalsSearchedFirst();
    const size_t parameters = method.parameterNames.size();
    for (size_t b = parameters; b < method.body.bindings.size(); ++b) {
        const CFlatBinding& binding = method.body.bindings[b];
        const auto* name = static_cast<const CNameExpr*>(binding.node);
        if (locals && locals->Find(name->GetName().name)) return false;
        CTypedVariable* variable = name->TryFind(env);
        if (!variable) return false;
        const int32_t code = variable->GetType().GetCode();
        if ((code != kTypeInt && code != kTypeBool) || variable->GetValue().GetCode() != code) return false;
        if (binding.written && variable->GetType().IsConst()) return false;
        CVariant* place = &variable->Value();
        for (size_t i = 0; i < regionBindings; ++i) {
            if (regionBound[i].place == place) return false;
        }
        for (size_t i = parameters; i < b; ++i) {
            if (bound.places[i - parameters] == place) return false;
        }
        bound.places[b - parameters] = place;
    }
    return true;
}
} // namespace

int32_t RunFlatRegion(const CFlatRegion& region, CScriptHost& host, CExecFrame& frame, CScriptEnvironment& env,
                      int32_t& counter, bool& failedBinding) {
    failedBinding = false;
    CFlatValue regs[kFlatMaxRegisters]; // each written before it is read
    CBound bound[kFlatMaxBindings];
    const size_t bindings = region.bindings.size();
    for (size_t i = 0; i < bindings; ++i) {
        if (!BindOne(region.bindings[i], env, bound[i], regs[i])) {
            failedBinding = true;
            return 0;
        }
        // Two spellings of one variable ($x and $q::x) would each keep
        // their own register: such a region runs as usual.
        for (size_t j = 0; j < i; ++j) {
            if (bound[j].place == bound[i].place) {
                failedBinding = true;
                return 0;
            }
        }
    }
    // Each built-in as the tree would find it now; a region whose calls
    // reach anything else (a script function, a built-in that changes
    // something) runs as usual.
    CBoundBuiltin builtins[kFlatMaxBuiltins];
    for (size_t i = 0; i < region.builtins.size(); ++i) {
        CBoundBuiltin& builtin = builtins[i];
        builtin.function =
            region.builtins[i].node->BindModuleBuiltin(env, builtin.callee, builtin.rootDecor, &builtin.core);
        if (!builtin.function && !(builtin.core && AnswersNumber(*region.builtins[i].node, env))) {
            failedBinding = true;
            return 0;
        }
        builtin.declines = builtin.function ? builtin.function->IsSideEffecting() : builtin.core->IsSideEffecting();
        builtin.readsScript = !builtin.function || builtin.function->ReadsScript();
        builtin.toInt = !builtin.function && builtin.core == CoreToInt();
        builtin.memo = &region.builtins[i].node->ModuleMemo();
        builtin.direct = builtin.function ? builtin.function->DirectAnswer() : nullptr;
        // A table built-in answers through its one function whatever form is
        // asked: the region calls that function and skips the forms between.
        if (const auto* table = dynamic_cast<const CTableFunction*>(builtin.function); table && !builtin.direct) {
            builtin.plain = table->GetCall();
        }
    }
    CBoundMethodCall methods[kFlatMaxMethodCalls];
    for (size_t i = 0; i < region.methodCalls.size(); ++i) {
        if (!BindMethod(region.methodCalls[i], host, frame, env, bound, bindings, methods[i])) {
            failedBinding = true;
            return 0;
        }
    }
    // What the bound variables hold, so that a write-back skips the ones
    // the region has not changed since.
    CFlatValue stored[kFlatMaxBindings];
    for (size_t i = 0; i < bindings; ++i) stored[i] = regs[i];
    CRegionCalls calls{region, builtins, methods, bound, stored, frame};
    CVariant answers[kFlatMaxBuiltins];
    calls.answers = answers;
    // Lent in the order of the calls and given back in the reverse order,
    // as the loans nest.
    std::optional<CArgumentLoan> loans[kFlatMaxBuiltins];
    for (size_t i = 0; i < region.builtins.size(); ++i) {
        if (!region.builtins[i].arguments.empty()) calls.arguments[i] = &loans[i].emplace().Values();
    }
    for (size_t i = 0; i < region.constants.size(); ++i) regs[bindings + i] = region.constants[i];
    CLocalScopes* locals = &host.GetLocalScopes();

    // Instructions that may run before the one whose count reaches the
    // limit, which the usual path runs and reports.
    const int32_t budget = g_loopStepLimit - 1 - counter;
    const CFlatStep* steps = region.steps.data();
    const CFlatOp* ops = region.ops.data();
    const CVariant* texts = region.texts.data();
    const uint32_t span = static_cast<uint32_t>(region.end - region.start);
    int32_t index = frame.GetIndex();
    int32_t ran = 0;
    calls.ran = &ran;
    calls.budget = budget;
    // Every exit writes the registers back, counts what ran and leaves the
    // index where the instruction-by-instruction run would.
    auto leave = [&](int32_t at) {
        counter += ran;
        WriteBack(region, regs, bound, stored);
        frame.SetIndex(at);
        g_flatRegionSteps.fetch_add(static_cast<uint64_t>(ran), std::memory_order_relaxed);
    };
    try {
        while (ran < budget && static_cast<uint32_t>(index - region.start) < span &&
               RunStep(steps[index - region.start], ops, regs, bound, texts, locals, calls, index)) {
            ++ran;
        }
    } catch (...) {
        // An append or a push that ran out of memory, or a built-in that
        // failed, changed nothing; the fetch would have moved the index past
        // it, and its step is not counted. The failure goes on to whoever
        // reports it.
        leave(index + 1);
        throw;
    }
    leave(index);
    failedBinding = calls.declined;
    return ran;
}

// ---- flat functions ----------------------------------------------------------------

namespace {
// Flat function calls made while one is run again the usual way: those run
// the usual way too.
int32_t g_flatFunctionsSuspended = 0;

// One native run of a flat function and everything it calls.
class CFunctionRun {
public:
    CFunctionRun(int32_t depth, int32_t steps) : m_depth(depth), m_steps(steps), m_limit(g_loopStepLimit) {
        // The lowest frame address a call may start at: below it, less than
        // twice the reserve would be left (the usual call's box to show).
        const size_t left = PlatformGetStackLeft();
        const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        if (left != SIZE_MAX) m_floor = here - left + kNativeStackReserve * 2;
    }

    struct CResolved {
        const CFlatFunction* function;
        std::vector<const CResolved*> callees; // one per call site
    };

    // Finds every function the entry reaches, as the calls would find them
    // in `top` (no call changes it); false when one is not a flat function
    // or would run in another frame. The entry's is the first.
    bool Resolve(const CFlatFunction& entry, const CScopeFrame& top);
    const CResolved& Entry() const { return m_resolved.empty() ? m_leaf : m_resolved.front(); }
    // Runs `called` with the registers `from[registers[i]]` (or `from[i]`
    // when `registers` is null) as its parameters.
    bool Run(const CResolved& called, const CFlatValue* from, const int32_t* registers, CFlatValue& result);
    int32_t GetSteps() const { return m_steps; }

private:
    // The call site `call` of the running function.
    bool Call(int32_t call, const CFlatValue* regs, CFlatValue& result);
    friend struct CCaller;

    std::vector<CResolved> m_resolved;
    // An entry that calls nothing, resolved without a list: a call of it
    // allocates nothing.
    CResolved m_leaf{nullptr, {}};
    const CResolved* m_running = nullptr;
    int32_t m_level = 0; // native calls running
    int32_t m_depth;     // functions running before the entry
    int32_t m_steps;
    int32_t m_limit;
    uintptr_t m_floor = 0;
};

struct CCaller : CNoBuiltins {
    CFunctionRun& run;
    bool Call(int32_t call, const CFlatValue* regs, CFlatValue& result) { return run.Call(call, regs, result); }
};

// A global function runs in the caller's frame only when that frame is
// global already (else the call opens one).
bool IsGlobalFrame(const CScopeFrame& frame) {
    return !frame.instance && !frame.hostMembers && !frame.scriptClass && !frame.ownFunctions;
}

bool CFunctionRun::Resolve(const CFlatFunction& entry, const CScopeFrame& top) {
    // Callees are first kept by position, then pointed at once the list
    // stops growing.
    if (entry.calls.empty()) {
        m_leaf.function = &entry;
        return true;
    }
    std::vector<std::vector<size_t>> positions;
    m_resolved.push_back({&entry, {}});
    for (size_t next = 0; next < m_resolved.size(); ++next) {
        const CFlatFunction* function = m_resolved[next].function;
        std::vector<size_t> callees;
        for (const CFlatCall& call : function->calls) {
            int where = 0;
            const CCodeBlock* block = top.FindFunction(call.name, where);
            if (!block || (where == 3 && !IsGlobalFrame(top))) return false;
            const CFlatFunction* callee = block->GetFlatTable().GetFunction();
            if (!callee || callee->parameterTags.size() != call.arguments.size()) return false;
            size_t position = 0;
            while (position < m_resolved.size() && m_resolved[position].function != callee) ++position;
            if (position == m_resolved.size()) m_resolved.push_back({callee, {}});
            callees.push_back(position);
        }
        positions.push_back(std::move(callees));
    }
    for (size_t i = 0; i < m_resolved.size(); ++i) {
        for (const size_t position : positions[i]) m_resolved[i].callees.push_back(&m_resolved[position]);
    }
    return true;
}

bool CFunctionRun::Call(int32_t call, const CFlatValue* regs, CFlatValue& result) {
    const CResolved* caller = m_running;
    const CResolved& callee = *caller->callees[static_cast<size_t>(call)];
    ++m_level;
    const bool done =
        Run(callee, regs, caller->function->calls[static_cast<size_t>(call)].arguments.data(), result);
    --m_level;
    m_running = caller;
    return done;
}

bool CFunctionRun::Run(const CResolved& called, const CFlatValue* from, const int32_t* registers,
                       CFlatValue& result) {
    // The depth box and the native stack's reserve are the usual call's to
    // report.
    if (m_depth + m_level >= kMaxFunctionDepth ||
        reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < m_floor) {
        return false;
    }
    m_running = &called;
    const CFlatFunction& function = *called.function;
    const CFlatRegion& body = function.body;
    // Each written before it is read; room for a whole constant block
    // after the parameters.
    CFlatValue regs[kFlatMaxFunctionRegisters + CFlatFunction::kConstantBlock];
    const size_t parameters = function.parameterTags.size();
    const int32_t* tags = function.parameterTags.data();
    for (size_t i = 0; i < parameters; ++i) {
        regs[i] = from[registers ? registers[i] : static_cast<int32_t>(i)];
        if (regs[i].tag != tags[i]) return false;
    }
    if (function.constantsFit) {
        std::memcpy(regs + parameters, function.constantBlock, sizeof function.constantBlock);
    } else {
        for (size_t i = 0; i < body.constants.size(); ++i) regs[parameters + i] = body.constants[i];
    }
    CCaller caller{{}, *this};
    const CFlatStep* steps = body.steps.data();
    const CFlatOp* ops = body.ops.data();
    const uint32_t count = static_cast<uint32_t>(body.steps.size());
    int32_t index = 0;
    for (;;) {
        if (static_cast<uint32_t>(index) >= count) return false;
        const CFlatStep& step = steps[index];
        if (step.form == CFlatStep::EForm::kBranchCompare) {
            // One comparison decides: its register is read by nothing else.
            if (m_steps + 1 >= m_limit) return false;
            bool answer = false;
            if (!Compare(step.op, regs[step.a], regs[step.b], answer)) return false;
            index = answer ? index + 1 : step.target;
            ++m_steps;
            continue;
        }
        switch (step.kind) {
        case CFlatStep::EKind::kSkip: ++index; continue;
        case CFlatStep::EKind::kStop: return false;
        case CFlatStep::EKind::kReturn:
            if (!RunOps(ops + step.firstOp, ops + step.endOp, regs, nullptr, nullptr, nullptr, caller)) return false;
            if (regs[step.condition].tag != function.resultTag) return false;
            result = regs[step.condition];
            return true;
        default: break;
        }
        // The runaway box is the usual call's to show.
        if (m_steps + 1 >= m_limit) return false;
        if (!RunOps(ops + step.firstOp, ops + step.endOp, regs, nullptr, nullptr, nullptr, caller)) return false;
        switch (step.kind) {
        case CFlatStep::EKind::kJump: index = step.target; break;
        case CFlatStep::EKind::kBranch:
            if (regs[step.condition].tag != kFlatBool) return false;
            index = regs[step.condition].value ? index + 1 : step.target;
            break;
        default: ++index; break;
        }
        ++m_steps;
    }
}
} // namespace

bool RunFlatFunction(const CCodeBlock& block, CVariant& result, CScriptHost& host, const CVariant* arguments,
                     size_t count, int32_t depth, int32_t& steps) {
    if (g_flatFunctionsSuspended > 0) return false;
    const CFlatFunction* function = block.GetFlatTable().GetFunction();
    if (!function || count != function->parameterTags.size()) return false;
    // The calls inside evaluate in the host's own providers.
    if (host.GetFunctionProvider().GetFunctionHost() != &host) return false;
    CFlatValue values[kFlatMaxParameters];
    for (size_t i = 0; i < count; ++i) {
        const int32_t code = arguments[i].GetCode();
        values[i] = {code == kTypeInt ? arguments[i].GetInt() : (arguments[i].GetBool() ? 1 : 0),
                     code == kTypeInt ? kFlatInt : code == kTypeBool ? kFlatBool : 0};
        if (values[i].tag != function->parameterTags[i]) return false;
    }
    CFunctionRun run(depth, steps);
    if (!run.Resolve(*function, host.GetScopeChain().Top())) return false;
    CFlatValue answer;
    if (run.Run(run.Entry(), values, nullptr, answer)) {
        g_flatRegionSteps.fetch_add(static_cast<uint64_t>(run.GetSteps() - steps), std::memory_order_relaxed);
        // The outermost call's end starts the count again.
        steps = depth == 0 ? 0 : run.GetSteps();
        if (answer.tag == kFlatInt) result.SetInt(answer.value);
        else result.SetBool(answer.value != 0);
        return true;
    }
    // Run again the usual way, from the same arguments.
    CVariant copies[kFlatMaxParameters];
    for (size_t i = 0; i < count; ++i) copies[i] = arguments[i];
    struct CSuspend {
        CSuspend() { ++g_flatFunctionsSuspended; }
        ~CSuspend() { --g_flatFunctionsSuspended; }
    } suspend;
    CallFunctionTaking(block, result, host, copies, count);
    return true;
}
