/*
 * Runs small script functions on ints, floats and bools held in native registers instead of
 * variants. Build translates a block once into steps, one for each instruction, and into ops that
 * form expression trees by index; if any part does not fit, there is no body at all. Call runs the
 * steps on a frame on the native stack. When a value or a check does not come out as planned, it
 * returns false with the result and the step count untouched, and the call is left to the usual
 * way. A body points into its block's nodes, so the block must outlive it.
 */
#include "script/runtime/RegisterBody.h"

#include "core/CException.h"
#include "platform/PlatformStack.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/CExecutionStack.h"
#include "script/runtime/ControlFlowNodes.h"
#include "script/runtime/CoreBuiltins.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/CScriptThread.h"
#include "script/runtime/ExprNodes.h"
#include "script/runtime/ScriptCalls.h"
#include "script/runtime/SlotStatement.h"
#include "script/value/CBuiltinFunction.h"
#include "script/value/CCommand.h"
#include "script/value/VariantOperators.h"

#include <cfloat>
#include <cmath>
#include <map>

// Neither Build nor Call reads this switch; whoever chooses how a block runs has to ask for it.
bool g_registerBodies = true;

namespace {
// Both counters are kept per thread, so a thread sees only its own calls.
thread_local uint64_t t_registerRuns = 0;
thread_local uint64_t t_registerGiveUps = 0;

using CRegOp = CRegisterBody::COp;
using CRegFrame = CRegisterBody::CFrame;

bool IsRegisterCode(int32_t code) { return code == kTypeBool || code == kTypeInt || code == kTypeFloat; }

// A value a register can hold: an int, float or bool of the plain type
// (no flags), so that boxing it again gives the very same value.
bool UnboxRegister(const CVariant& value, CRegister& out) {
    const int32_t code = value.GetCode();
    if (!IsRegisterCode(code) || !value.GetType().IsFixedPlain(code)) return false;
    out.code = code;
    if (code == kTypeFloat) out.f = value.GetFloat();
    else if (code == kTypeInt) out.i = value.GetInt();
    else out.i = value.GetBool() ? 1 : 0;
    return true;
}

// Whatever is neither float nor int is boxed as a bool, so the register must hold a value: an
// undeclared one, with code 0, would come out as false.
void BoxRegister(const CRegister& value, CVariant& out) {
    if (value.code == kTypeFloat) out.SetFloat(value.f);
    else if (value.code == kTypeInt) out.SetInt(value.i);
    else out.SetBool(value.i != 0);
}

CRegister RegisterBool(bool value) { return CRegister{0.0, value ? 1 : 0, kTypeBool}; }

// Two values of one type under an arithmetic or comparison operator, as
// the operator rules compute them; false for everything the rules refuse
// or report (another type on either side, a division by zero), and for
// bools, which only the logic operators take here.
bool ApplyRegisters(int32_t op, const CRegister& a, const CRegister& b, CRegister& out) {
    if (a.code != b.code) return false;
    if (a.code == kTypeInt) {
        // The operands are copied out first because callers pass one register both as operand and
        // as result: a compound assignment writes into its own left side.
        const int32_t x = a.i;
        const int32_t y = b.i;
        switch (op) {
        case 1: out = CRegister{0.0, WrapAdd(x, y), kTypeInt}; return true;
        case 2: out = CRegister{0.0, WrapSubtract(x, y), kTypeInt}; return true;
        case 3: out = CRegister{0.0, WrapMultiply(x, y), kTypeInt}; return true;
        case 4:
            if (y == 0) return false;
            out = CRegister{0.0, WrapDivide(x, y), kTypeInt};
            return true;
        case 5: out = RegisterBool(x == y); return true;
        case 6: out = RegisterBool(x != y); return true;
        case 7: out = RegisterBool(x > y); return true;
        case 8: out = RegisterBool(x < y); return true;
        case 9: out = RegisterBool(x >= y); return true;
        case 10: out = RegisterBool(x <= y); return true;
        default: return false;
        }
    }
    if (a.code == kTypeFloat) {
        const double x = a.f;
        const double y = b.f;
        switch (op) {
        case 1: out = CRegister{x + y, 0, kTypeFloat}; return true;
        case 2: out = CRegister{x - y, 0, kTypeFloat}; return true;
        case 3: out = CRegister{x * y, 0, kTypeFloat}; return true;
        case 4:
            if (y == 0.0) return false;
            out = CRegister{x / y, 0, kTypeFloat};
            return true;
        // Equal within one double epsilon, as the rules compare.
        case 5: out = RegisterBool(std::fabs(x - y) < DBL_EPSILON); return true;
        case 6: out = RegisterBool(!(std::fabs(x - y) < DBL_EPSILON)); return true;
        // The ordering operators have no tolerance. 0.1 + 0.2 and 0.3 differ by about 5.6e-17, so
        // they count as equal under operator 5 and the sum is still greater under operator 7.
        case 7: out = RegisterBool(x > y); return true;
        case 8: out = RegisterBool(x < y); return true;
        case 9: out = RegisterBool(x >= y); return true;
        case 10: out = RegisterBool(x <= y); return true;
        default: return false;
        }
    }
    return false;
}

// 11 is "||" and 12 is "&&". They are kept apart from ApplyRegisters because their right side may
// not be evaluated at all.
bool IsRegisterLogic(int32_t op) { return op == 11 || op == 12; }
} // namespace

// What one call works on: its environment (the usual way's), its arguments
// and its registers and struct locals on the native stack.
struct CRegisterBody::CFrame {
    CScriptEnvironment& env;
    CScriptHost& host;
    // Belongs to the caller and is only read. Int, float and bool parameters are copied into
    // registers, so a store to one does not reach the argument.
    const CVariant* arguments;
    CRegister* registers;
    CVariant* structs;
};

namespace {
// Runs the op at the index through its own function. Those functions come back here for their
// operands, so a tree is evaluated depth first, and a false at any depth travels up to Call, which
// then gives up.
bool RunRegisterOp(const CRegisterBody& body, int32_t index, CRegFrame& frame, CRegister& out) {
    const CRegOp& op = body.At(index);
    return op.run(body, op, frame, out);
}

bool RunRegisterConstant(const CRegisterBody&, const CRegOp& op, CRegFrame&, CRegister& out) {
    out = op.constant;
    return true;
}

bool RunRegisterLoad(const CRegisterBody&, const CRegOp& op, CRegFrame& frame, CRegister& out) {
    out = frame.registers[op.a];
    // Code 0 means that the declaration has not run, for instance because a forward jump passed
    // over it; the call is then given back.
    return out.code != 0;
}

// A member read as the usual way reads it (its checks may fail: the call
// is then given back).
bool ReadRegisterMember(const CRegOp& op, CRegFrame& frame, const CVariant& object, const CTypeInfo& type,
                        CRegister& out) {
    const CTypeInfo* declared = nullptr;
    const CTypedVariable* member = nullptr;
    try {
        // The member's declared type comes back as well. A plain read has no use for it, but the
        // store to a member in Call asks for it.
        member = op.member->ReadMemberIn(frame.env, object, type, declared);
    } catch (const CException_Operate&) {
        return false;
    }
    return member && UnboxRegister(member->GetValue(), out);
}

bool RunRegisterLocalMember(const CRegisterBody& body, const CRegOp& op, CRegFrame& frame, CRegister& out) {
    // Here op.a numbers a variable and not a register as in RunRegisterLoad; the struct's slot is
    // taken from that variable.
    const CRegisterBody::CVariable& local = body.VariableAt(op.a);
    return ReadRegisterMember(op, frame, frame.structs[local.index], local.declared, out);
}

// A parameter's variable has the argument's type (its declared type is
// never variant here).
bool RunRegisterParameterMember(const CRegisterBody& body, const CRegOp& op, CRegFrame& frame, CRegister& out) {
    const CVariant& object = frame.arguments[body.VariableAt(op.a).parameter];
    return ReadRegisterMember(op, frame, object, object.GetType(), out);
}

bool RunRegisterUnary(const CRegisterBody& body, const CRegOp& op, CRegFrame& frame, CRegister& out) {
    CRegister value{};
    if (!RunRegisterOp(body, op.a, frame, value)) return false;
    // 2 is the minus sign and 3 the logical not; the builder lets no other code through. A minus
    // on a bool and a not on a number are both given back.
    if (op.code == 2) {
        if (value.code == kTypeInt) out = CRegister{0.0, WrapSubtract(0, value.i), kTypeInt};
        else if (value.code == kTypeFloat) out = CRegister{-value.f, 0, kTypeFloat};
        else return false;
        return true;
    }
    if (value.code != kTypeBool) return false;
    out = RegisterBool(value.i == 0);
    return true;
}

// "||" and "&&": a bool on the left that decides answers; otherwise the
// right side, which must be a bool too.
bool RunRegisterLogic(const CRegisterBody& body, int32_t op, const CRegister& left, int32_t right, CRegFrame& frame,
           CRegister& out) {
    if (left.code != kTypeBool) return false;
    // The left side decides when it is true under "||" or false under "&&". In both cases the two
    // comparisons agree: for 11 and true both hold, for 12 and false neither does. The answer then
    // equals the left side, and the right side is not run, so it cannot make the call fail either.
    if ((op == 11) == (left.i != 0)) {
        out = RegisterBool(op == 11);
        return true;
    }
    CRegister value{};
    if (!RunRegisterOp(body, right, frame, value) || value.code != kTypeBool) return false;
    out = value;
    return true;
}

bool RunRegisterBinary(const CRegisterBody& body, const CRegOp& op, CRegFrame& frame, CRegister& out) {
    CRegister left{};
    if (!RunRegisterOp(body, op.a, frame, left)) return false;
    if (IsRegisterLogic(op.code)) {
        if (!RunRegisterLogic(body, op.code, left, op.b, frame, out)) return false;
    } else {
        CRegister right{};
        if (!RunRegisterOp(body, op.b, frame, right) || !ApplyRegisters(op.code, left, right, out)) return false;
    }
    // Further operators of the same expression are applied from left to right to the result so
    // far. 10 - 3 - 2 is one op giving 7 with one chain step {2, operand}, which turns the 7 into
    // 5. There is no precedence at this point; the order is the one the node gives.
    for (int32_t i = 0; i < op.stepCount; ++i) {
        const CRegisterBody::CChainStep& step = body.ChainAt(op.firstStep + i);
        const CRegister before = out;
        // A logic step gets the index of its operand and not its value, so that a deciding left
        // side can leave it unevaluated. The steps after it still run.
        if (IsRegisterLogic(step.code)) {
            if (!RunRegisterLogic(body, step.code, before, step.operand, frame, out)) return false;
            continue;
        }
        CRegister right{};
        if (!RunRegisterOp(body, step.operand, frame, right)) return false;
        if (!ApplyRegisters(step.code, before, right, out)) return false;
    }
    return true;
}

// Int() and Float() of the core, when the call's name still reaches them
// (no script function or module built-in of that name in the way).
bool RunRegisterConvert(const CRegisterBody& body, const CRegOp& op, CRegFrame& frame, CRegister& out) {
    CRegister value{};
    if (!RunRegisterOp(body, op.a, frame, value)) return false;
    CScriptHost* callee = nullptr;
    CDecor* rootDecor = nullptr;
    const CBuiltinFunction* core = nullptr;
    // The name is bound anew on each run, as its meaning can change after the body was built. The
    // built-in found must be the very object the builder stored.
    if (op.call->BindModuleBuiltin(frame.env, callee, rootDecor, &core) || core != op.builtin) return false;
    if (op.code == kTypeInt) {
        // Ints and bools both lie in i, a bool as 0 or 1, so Int(true) gives 1 and Float(true)
        // gives 1.0 without a case of their own.
        int32_t n = value.i;
        if (value.code == kTypeFloat) n = DoubleToInt32(value.f);
        out = CRegister{0.0, n, kTypeInt};
    } else {
        double f = value.f;
        if (value.code != kTypeFloat) f = static_cast<double>(value.i);
        out = CRegister{f, 0, kTypeFloat};
    }
    return true;
}

// A command method that only reads the command, with constant arguments,
// asked of a command parameter where it lies.
bool RunRegisterCommandMethod(const CRegisterBody& body, const CRegOp& op, CRegFrame& frame, CRegister& out) {
    const CVariant& object = frame.arguments[body.VariableAt(op.a).parameter];
    const CCommand* command = object.ReadCommand();
    if (!command) return false;
    CVariant result;
    try {
        // The const is cast away only to fit the context parameter; the builder admits no method
        // that is marked as side-effecting. The arguments were copied into the op when it was
        // built.
        op.builtin->Call(result, const_cast<CCommand*>(command), op.arguments);
    } catch (const CException_Operate&) {
        return false;
    } catch (const CException_Variant&) {
        return false;
    }
    return UnboxRegister(result, out);
}

const CBuiltinFunction* RegisterCoreBuiltin(const char* name) {
    const CBuiltinMap& core = GetCoreBuiltins();
    const auto it = core.find(name);
    return it != core.end() ? it->second.get() : nullptr;
}

// The node an instruction shows its host when the stack stopped (as the
// usual way's bodies show it).
const CCodeNode& RegisterStoppedMarker() {
    static const CBreakNode marker{std::string()};
    return marker;
}
const CVariant& RegisterNoOperand() {
    static const CVariant none{};
    return none;
}
} // namespace

// Translates a block in one pass over its instructions. Names are looked up among the variables
// entered so far, so parameters come first and a local is known only after its declaration. After
// a failure the body is left half filled and must be thrown away.
class CRegisterBuilder {
public:
    CRegisterBuilder(const CCodeBlock& block, CRegisterBody& body) : m_block(block), m_body(body) {}

    bool Build() {
        if (!Parameters() || !ResultFits()) return false;
        const int32_t count = m_block.GetInstructionCount();
        if (count > kRegisterBodyMaxInstructions) return false;
        for (int32_t i = 0; i < count; ++i) {
            CRegisterBody::CStep step;
            if (!Instruction(*m_block.GetInstruction(i), i, count, step)) return false;
            // Steps match instructions one to one, even those with nothing to do, so a jump target
            // counted in instructions is also a valid step index.
            m_body.m_steps.push_back(step);
        }
        // These are the sizes of the fixed arrays in Call, so a body that passes this test stays
        // within them.
        return m_body.m_registers <= kRegisterBodyMaxRegisters && m_body.m_structs <= kRegisterBodyMaxStructs;
    }

private:
    using EPlace = CRegisterBody::EPlace;
    using EStep = CRegisterBody::EStep;

    // The index means something different for each place: a register, a struct slot or an
    // argument. Registers and struct locals are counted separately, so an int local, a struct
    // local and another int local get 0, 0 and 1. Locals are entered with parameter -1, by which
    // Call tells them from parameters that need loading.
    int32_t AddVariable(EPlace place, const CTypeInfo& declared, int32_t parameter) {
        CRegisterBody::CVariable variable;
        variable.place = place;
        variable.declared = declared;
        variable.parameter = parameter;
        if (place == EPlace::kRegister) variable.index = m_body.m_registers++;
        else if (place == EPlace::kStructLocal) variable.index = m_body.m_structs++;
        else variable.index = parameter;
        m_body.m_variables.push_back(variable);
        return static_cast<int32_t>(m_body.m_variables.size()) - 1;
    }

    // Int, float and bool parameters start in registers; struct and command
    // parameters are read where the argument lies. Parameters of any other
    // type may be passed but not used.
    bool Parameters() {
        const auto& parameters = m_block.GetParameters();
        const std::vector<uint64_t>& entries = m_block.GetParameterEntries();
        // The two lists run in parallel: entry i is the identity by which names in the body refer
        // to parameter i.
        if (entries.size() != parameters.size()) return false;
        for (size_t i = 0; i < parameters.size(); ++i) {
            const CTypeInfo& declared = parameters[i]->variable.GetType();
            const int32_t code = declared.GetCode();
            if (code == kTypeVariant || code == kTypeVoid) return false;
            const auto parameter = static_cast<int32_t>(i);
            int32_t variable = -1;
            if (IsRegisterCode(code)) variable = AddVariable(EPlace::kRegister, declared, parameter);
            else if (code == kTypeStruct) variable = AddVariable(EPlace::kStructParameter, declared, parameter);
            else if (code == kTypeCommand) variable = AddVariable(EPlace::kCommandParameter, declared, parameter);
            // A parameter of another type gets no entry, so a use of its name resolves to -1 and
            // refuses the block, while an unused one does no harm.
            if (variable >= 0) m_entries[entries[i]] = variable;
        }
        return true;
    }

    // A struct result is allowed although no register can hold one: it comes from a struct local
    // or a constant.
    bool ResultFits() const {
        const int32_t code = m_block.GetResultType().GetCode();
        return code == kTypeVoid || IsRegisterCode(code) || code == kTypeStruct;
    }

    // Finds the variable behind a bare name, or -1. The lookup goes by the identity of the
    // declaration and not by the text, so two locals of the same name stay apart. An identity of 0
    // counts as unresolved.
    int32_t VariableOf(const CExprNode* node) const {
        if (!node || node->Kind() != ExprKind::kName) return -1;
        const auto& name = static_cast<const CNameExpr&>(*node);
        if (!name.GetName().qualifier.empty() || name.GetSlotEntry() == 0) return -1;
        const auto it = m_entries.find(name.GetSlotEntry());
        return it == m_entries.end() ? -1 : it->second;
    }
    const CRegisterBody::CVariable& Variable(int32_t index) const {
        return m_body.m_variables[static_cast<size_t>(index)];
    }

    // Operands are pushed before the op that uses them, so an op refers to smaller indices only.
    // Indices are handed out because references would not survive the growth of the list.
    int32_t Push(CRegisterBody::COp op) {
        m_body.m_ops.push_back(std::move(op));
        return static_cast<int32_t>(m_body.m_ops.size()) - 1;
    }

    // Compiles an expression and returns the index of its op, or -1 if any part does not fit. Ops
    // pushed before the failure stay in the list, which does no harm because the callers then
    // refuse the whole block.
    int32_t Expr(const CExprNode* node) {
        if (!node) return -1;
        CRegisterBody::COp op;
        switch (node->Kind()) {
        case ExprKind::kConstant:
            if (!UnboxRegister(static_cast<const CConstantExpr&>(*node).GetValue(), op.constant)) return -1;
            op.run = RunRegisterConstant;
            return Push(std::move(op));
        case ExprKind::kName: {
            const int32_t variable = VariableOf(node);
            // Only register variables can be read whole. A struct is reached through its members
            // and a command through its methods.
            if (variable < 0 || Variable(variable).place != EPlace::kRegister) return -1;
            op.run = RunRegisterLoad;
            op.a = Variable(variable).index;
            return Push(std::move(op));
        }
        case ExprKind::kMember: {
            const auto& member = static_cast<const CMemberExpr&>(*node);
            const int32_t variable = VariableOf(member.GetObject());
            if (variable < 0) return -1;
            const EPlace place = Variable(variable).place;
            if (place == EPlace::kStructLocal) op.run = RunRegisterLocalMember;
            else if (place == EPlace::kStructParameter) op.run = RunRegisterParameterMember;
            else return -1;
            op.a = variable;
            op.member = &member;
            return Push(std::move(op));
        }
        case ExprKind::kUnary: {
            const auto& unary = static_cast<const CUnaryExpr&>(*node);
            if (unary.GetOp() != 2 && unary.GetOp() != 3) return -1;
            op.run = RunRegisterUnary;
            op.code = unary.GetOp();
            if ((op.a = Expr(unary.GetOperand())) < 0) return -1;
            return Push(std::move(op));
        }
        case ExprKind::kBinary: {
            const auto& binary = static_cast<const CBinaryExpr&>(*node);
            if (binary.GetOp() < 1 || binary.GetOp() > 12) return -1;
            op.run = RunRegisterBinary;
            op.code = binary.GetOp();
            if ((op.a = Expr(binary.GetLeft())) < 0 || (op.b = Expr(binary.GetRight())) < 0) return -1;
            // Gathered in a local list first, because compiling an operand may append the chain of
            // a nested expression to m_chain. Written there directly, the steps of this op would
            // not lie side by side, as firstStep and stepCount require.
            std::vector<CRegisterBody::CChainStep> chain;
            for (size_t i = 0; i < binary.GetStepCount(); ++i) {
                const int32_t code = binary.GetStepOp(i);
                const int32_t operand = Expr(binary.GetStepOperand(i));
                if (code < 1 || code > 12 || operand < 0) return -1;
                chain.push_back({code, operand});
            }
            op.firstStep = static_cast<int32_t>(m_body.m_chain.size());
            op.stepCount = static_cast<int32_t>(chain.size());
            m_body.m_chain.insert(m_body.m_chain.end(), chain.begin(), chain.end());
            return Push(std::move(op));
        }
        case ExprKind::kCall: {
            const auto& call = static_cast<const CCallExpr&>(*node);
            if (!call.GetName().qualifier.empty() || call.GetArgumentCount() != 1) return -1;
            const std::string& name = call.GetName().name;
            if (name == "Int") op.code = kTypeInt;
            else if (name == "Float") op.code = kTypeFloat;
            else return -1;
            // Remembered so that RunRegisterConvert can tell on each run whether the name still
            // leads to this built-in.
            op.builtin = RegisterCoreBuiltin(name.c_str());
            if (!op.builtin) return -1;
            op.run = RunRegisterConvert;
            op.call = &call;
            if ((op.a = Expr(call.GetArgument(0))) < 0) return -1;
            return Push(std::move(op));
        }
        case ExprKind::kMethodCall: {
            const auto& call = static_cast<const CMethodCallExpr&>(*node);
            const int32_t variable = VariableOf(call.GetObject());
            if (variable < 0 || Variable(variable).place != EPlace::kCommandParameter) return -1;
            const CBuiltinMap& methods = GetCommandMethods();
            const auto found = methods.find(call.GetMethod());
            // A side-effecting method is refused because the call can still be given back after
            // this op has run, and running the body again would repeat the effect.
            if (found == methods.end() || !found->second || found->second->IsSideEffecting()) return -1;
            for (size_t i = 0; i < call.GetArgumentCount(); ++i) {
                const CExprNode* argument = call.GetArgument(i);
                // Only constant arguments are taken, so they can be copied into the op once and
                // need no evaluation during a call.
                if (!argument || argument->Kind() != ExprKind::kConstant) return -1;
                const CVariant& value = static_cast<const CConstantExpr&>(*argument).GetValue();
                if (value.IsEmpty()) return -1;
                op.arguments.push_back(value);
            }
            op.run = RunRegisterCommandMethod;
            op.a = variable;
            op.builtin = found->second.get();
            return Push(std::move(op));
        }
        default: return -1;
        }
    }

    // Jumps only go forward (the body has no loops), so each instruction
    // runs at most once a call.
    bool Instruction(const CInstruction& instruction, int32_t index, int32_t count, CRegisterBody::CStep& step) {
        const CCodeNode& node = *instruction.GetNode();
        switch (node.ClassId()) {
        case kNodeScopeStep: step.kind = EStep::kSkip; return true;
        case kNodeBreak:
            step.kind = EStep::kCount;
            return instruction.IsPlain();
        case kNodeJump:
            step.kind = EStep::kJump;
            step.target = static_cast<const CBlockNode&>(node).Target(index + 1);
            // A target equal to the count is allowed and ends the body without a return. In a
            // block of 10, the instruction at index 4 may jump to 5 through 10.
            return step.target > index && step.target <= count;
        case kNodeBranchStep: {
            const auto& branch = static_cast<const CBranchStep&>(node);
            const CExprNode* condition = branch.GetCondition().GetRoot();
            if (!condition) return false;
            step.kind = EStep::kBranch;
            // The offset counts from the next instruction. At index 3 with offset 2, a false
            // condition goes on at 6 and a true one at 4.
            step.target = index + 1 + branch.GetOffset();
            step.value = Expr(condition);
            return step.value >= 0 && step.target > index && step.target <= count;
        }
        case kNodeReturn: step.kind = EStep::kReturn; return true;
        case kNodeReturnValue: {
            const CExprNode* value = static_cast<const CReturnValueNode&>(node).GetValue().GetRoot();
            const int32_t variable = VariableOf(value);
            // Asked before Expr is tried, since Expr refuses a name that is not in a register.
            if (variable >= 0 && Variable(variable).place == EPlace::kStructLocal) {
                step.kind = EStep::kReturnStruct;
                step.variable = variable;
                return true;
            }
            if (value && value->Kind() == ExprKind::kConstant) {
                // Any value, copied as the usual way copies it (a body's
                // closing default return among them).
                const CVariant& constant = static_cast<const CConstantExpr&>(*value).GetValue();
                if (constant.IsEmpty()) return false;
                step.kind = EStep::kReturnConstant;
                step.constant = &constant;
                return true;
            }
            step.kind = EStep::kReturnValue;
            step.value = Expr(value);
            return step.value >= 0;
        }
        default: break;
        }
        // What remains must be a plain slot statement that is either an assignment or a
        // declaration; anything else refuses the block.
        if (!instruction.IsPlain()) return false;
        const auto* statement = dynamic_cast<const CSlotStatement*>(&node);
        if (!statement) return false;
        if (const CAssignExpr* assign = statement->GetAssignment()) return Assignment(*assign, step);
        if (statement->IsDeclaration()) return Declaration(*statement, step);
        return false;
    }

    bool Assignment(const CAssignExpr& assign, CRegisterBody::CStep& step) {
        // 1 is the plain "=". 2 to 5 are the compound forms, each one above the operator it
        // applies: 2 adds, 3 subtracts, 4 multiplies and 5 divides.
        if (assign.GetOp() < 1 || assign.GetOp() > 5) return false;
        step.code = assign.GetOp();
        const CExprNode* target = assign.GetTarget();
        if (!target) return false;
        if (target->Kind() == ExprKind::kName) {
            const int32_t variable = VariableOf(target);
            if (variable < 0 || Variable(variable).place != EPlace::kRegister) return false;
            // For a name the const is known now and refuses the block. For a member it is checked
            // in Call, where the declared type is read.
            if (Variable(variable).declared.IsConst()) return false;
            step.kind = EStep::kStore;
            step.variable = variable;
        } else if (target->Kind() == ExprKind::kMember) {
            const auto& member = static_cast<const CMemberExpr&>(*target);
            const int32_t variable = VariableOf(member.GetObject());
            // Only members of struct locals can be written. A struct parameter lies in the
            // caller's arguments, which must stay as they are.
            if (variable < 0 || Variable(variable).place != EPlace::kStructLocal) return false;
            step.kind = EStep::kStoreMember;
            step.variable = variable;
            step.member = &member;
        } else {
            return false;
        }
        step.value = Expr(assign.GetValue());
        return step.value >= 0;
    }

    bool Declaration(const CSlotStatement& statement, CRegisterBody::CStep& step) {
        const CTypeInfo* declared = statement.GetDeclaredType();
        const uint64_t entry = statement.GetSlotEntry();
        // An identity that is already entered is refused, so each declaration has exactly one
        // variable.
        if (!declared || entry == 0 || statement.HasDimensions() || m_entries.count(entry)) return false;
        const int32_t code = declared->GetCode();
        step.statement = &statement;
        if (IsRegisterCode(code) && declared->IsFixedPlain(code)) {
            step.kind = EStep::kDeclare;
            // Compiled before the new variable is entered, so a name in the initializer cannot
            // refer to the local being declared.
            if (const CExprNode* initializer = statement.GetInitializer()) {
                if ((step.value = Expr(initializer)) < 0) return false;
            }
            step.variable = AddVariable(EPlace::kRegister, *declared, -1);
        } else if (code == kTypeStruct && !statement.GetInitializer()) {
            step.kind = EStep::kDeclareStruct;
            step.variable = AddVariable(EPlace::kStructLocal, *declared, -1);
        } else {
            return false;
        }
        m_entries[entry] = step.variable;
        return true;
    }

    const CCodeBlock& m_block;
    CRegisterBody& m_body;
    std::map<uint64_t, int32_t> m_entries; // a declaration's identity to its variable
};

void SetRegisterBodies(bool enabled) { g_registerBodies = enabled; }
bool GetRegisterBodies() { return g_registerBodies; }
uint64_t GetRegisterBodyRuns() { return t_registerRuns; }
uint64_t GetRegisterBodyGiveUps() { return t_registerGiveUps; }

std::unique_ptr<CRegisterBody> CRegisterBody::Build(const CCodeBlock& block) {
    auto body = std::make_unique<CRegisterBody>();
    body->m_block = &block;
    CRegisterBuilder builder(block, *body);
    if (!builder.Build()) return nullptr;
    return body;
}

// The refusals on arguments and limits at the top are not counted as give-ups; those from the
// loading of the registers onwards are. The result is written only at the very end, so it may be
// used as it was after a false.
bool CRegisterBody::Call(CVariant& result, CScriptHost& host, const CVariant* arguments, size_t count, int32_t depth,
                         int32_t& steps) const {
    const auto& parameters = m_block->GetParameters();
    if (count != parameters.size()) return false;
    for (size_t i = 0; i < count; ++i) {
        if (!CTypeInfo::IsSame(parameters[i]->variable.GetType(), arguments[i].GetType())) return false;
    }
    // The limits the usual way checks as the call starts, and the runaway
    // count it would meet on the way (each instruction runs at most once).
    const auto instructions = static_cast<int32_t>(m_steps.size());
    if (depth >= kMaxFunctionDepth || PlatformGetStackLeft() < kNativeStackReserve) return false;
    // The margin covers every instruction in advance, so the loop itself needs no check. With a
    // limit of 1000 and 20 instructions, a call is refused from 979 steps on.
    if (steps >= g_loopStepLimit - instructions - 1) return false;

    // Registers hold no value until their local is declared.
    CRegister registers[kRegisterBodyMaxRegisters];
    // Only the registers this body uses are reset; no op refers to a higher one.
    for (int32_t i = 0; i < m_registers; ++i) registers[i].code = 0;
    CVariant structs[kRegisterBodyMaxStructs];
    CScriptEnvironment env(&host.GetFunctionProvider(), &host.GetVariableProvider(), SearchedChainOf(host));
    CFrame frame{env, host, arguments, registers, structs};
    for (const CVariable& variable : m_variables) {
        // Locals have parameter -1 and stay undeclared. Struct and command parameters are skipped
        // too, as they are read in place through the frame.
        if (variable.place == EPlace::kRegister && variable.parameter >= 0 &&
            !UnboxRegister(arguments[variable.parameter], registers[variable.index])) {
            ++t_registerGiveUps;
            return false;
        }
    }

    CExecutionStack& stack = host.GetExecutionStack();
    // A stack that stays stopped (a formula called while no method runs) is
    // shown to the host once, after the first statement, as the usual way
    // shows it.
    uint64_t shownStopped = UINT64_MAX;
    // Kept apart from the caller's count until the call has succeeded, so a call given back adds
    // nothing.
    int32_t counted = 0;
    // A declaration or an assignment has run: counted, and the stack shown.
    const auto ranStatement = [&] {
        // The change count tells one stop from the next: a stop already shown is not shown again,
        // but a stack that has changed since and is stopped is.
        if (stack.IsStopped() && stack.GetChangeCount() != shownStopped) [[unlikely]] {
            host.ExecuteNode(RegisterNoOperand(), RegisterStoppedMarker());
            // Asked again because the host has just run a node, which may have changed the stack.
            if (stack.IsStopped()) shownStopped = stack.GetChangeCount();
        }
        ++counted;
    };
    const auto giveUp = [] {
        ++t_registerGiveUps;
        return false;
    };
    int32_t index = 0;
    CVariant value;
    bool returned = false;
    while (index < instructions && !returned) {
        const CStep& step = m_steps[static_cast<size_t>(index)];
        // Moved on before the step runs, so a jump or a false branch can simply overwrite it with
        // its target.
        ++index;
        switch (step.kind) {
        case EStep::kSkip: continue;
        // Has no effect beyond the count; a skipped step is not even counted.
        case EStep::kCount: ++counted; continue;
        case EStep::kJump:
            index = step.target;
            ++counted;
            continue;
        case EStep::kBranch: {
            CRegister condition{};
            // The condition must be a bool. A number is not taken as true or false but gives the
            // call back.
            if (!RunRegisterOp(*this, step.value, frame, condition) || condition.code != kTypeBool) return giveUp();
            if (condition.i == 0) index = step.target;
            ++counted;
            continue;
        }
        case EStep::kDeclare: {
            const CVariable& variable = m_variables[static_cast<size_t>(step.variable)];
            // Without an initializer the local starts as 0, 0.0 or false. With one, the op
            // overwrites the whole register including its type, so the type is compared
            // afterwards: a float local initialized with the int 1 gives the call back.
            CRegister declared{0.0, 0, variable.declared.GetCode()};
            if (step.value >= 0 && !RunRegisterOp(*this, step.value, frame, declared)) return giveUp();
            if (declared.code != variable.declared.GetCode()) return giveUp();
            registers[variable.index] = declared;
            ranStatement();
            continue;
        }
        case EStep::kDeclareStruct: {
            CVariant& local = structs[m_variables[static_cast<size_t>(step.variable)].index];
            local.Clear();
            if (!step.statement->MakeFreshStruct(host, local)) return giveUp();
            ranStatement();
            continue;
        }
        case EStep::kStore: {
            const CVariable& variable = m_variables[static_cast<size_t>(step.variable)];
            CRegister& place = registers[variable.index];
            CRegister stored{};
            if (!RunRegisterOp(*this, step.value, frame, stored)) return giveUp();
            const int32_t code = variable.declared.GetCode();
            // This also catches a local whose declaration was jumped over, since its register
            // still has code 0.
            if (place.code != code || stored.code != code) return giveUp();
            // A compound store applies the operator one below its code with the old value on the
            // left: "x -= 3" has code 3 and runs operator 2.
            if (step.code == 1) place = stored;
            else if (!ApplyRegisters(step.code - 1, place, stored, place)) return giveUp();
            ranStatement();
            continue;
        }
        case EStep::kStoreMember: {
            const CVariable& variable = m_variables[static_cast<size_t>(step.variable)];
            CVariant& object = structs[variable.index];
            const CTypeInfo* declared = nullptr;
            try {
                // Read first for its checks and for the declared type. The member is fetched again
                // for writing further down, after the value has been worked out.
                if (!step.member->ReadMemberIn(env, object, variable.declared, declared)) return giveUp();
            } catch (const CException_Operate&) {
                return giveUp();
            }
            CRegister stored{};
            if (!RunRegisterOp(*this, step.value, frame, stored)) return giveUp();
            const int32_t code = declared->GetCode();
            // Checked before the object is opened for editing, so a refused store has changed
            // nothing.
            if (declared->IsConst() || stored.code != code) return giveUp();
            CTypedVariable* member = step.member->EditMemberIn(object);
            if (!member) return giveUp();
            if (step.code != 1) {
                CRegister place{};
                // The old value is the left operand and the result replaces the right one. A
                // member holding 7 under "*= 3" has code 4, runs operator 3 and leaves 21 in
                // stored.
                if (!UnboxRegister(member->GetValue(), place) || place.code != code ||
                    !ApplyRegisters(step.code - 1, place, stored, stored)) {
                    return giveUp();
                }
            }
            BoxRegister(stored, member->Value());
            ranStatement();
            continue;
        }
        case EStep::kReturnValue: {
            CRegister answer{};
            if (!RunRegisterOp(*this, step.value, frame, answer)) return giveUp();
            BoxRegister(answer, value);
            returned = true;
            continue;
        }
        case EStep::kReturnStruct: {
            CVariant& local = structs[m_variables[static_cast<size_t>(step.variable)].index];
            // Still empty when the declaration of the local was jumped over.
            if (local.IsEmpty()) return giveUp();
            // Moving is enough because the loop ends with this step and the local is not read
            // again.
            value = std::move(local);
            returned = true;
            continue;
        }
        case EStep::kReturnConstant:
            // Copied and not moved, as the constant belongs to the block and serves later calls
            // too.
            value = *step.constant;
            returned = true;
            continue;
        case EStep::kReturn:
            value = MakeVoidVariant();
            returned = true;
            continue;
        }
    }
    // Running off the end counts as a return without a value, which the check below accepts from a
    // void function only.
    if (!returned) value = MakeVoidVariant();
    const CTypeInfo& declared = m_block->GetResultType();
    // The declared result, checked as the usual way checks it.
    const bool fits = declared.GetCode() == kTypeVoid
                          ? value.GetCode() == kTypeVoid
                          : value.GetCode() != kTypeVoid && CTypeInfo::IsSame(declared, value.GetType());
    if (!fits) return giveUp();
    // The outermost call sets the count back to 0, while a nested one adds its own: 40 steps
    // before and 6 counted here make 46.
    if (depth == 0) steps = 0;
    else steps += counted;
    result = std::move(value);
    ++t_registerRuns;
    return true;
}
