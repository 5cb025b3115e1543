// Building the flat regions of a code block: which runs of instructions a
// region covers and the register program of each.
#include "script/runtime/ControlFlowNodes.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/ExprNodes.h"
#include "script/runtime/FlatRegion.h"

#include <atomic>
#include <string>

bool g_flatRegions = true;
std::atomic<uint64_t> g_flatRegionSteps{0};

void SetFlatRegions(bool enabled) { g_flatRegions = enabled; }
bool GetFlatRegions() { return g_flatRegions; }
uint64_t GetFlatRegionSteps() { return g_flatRegionSteps.load(std::memory_order_relaxed); }

namespace {
// Builds one region instruction by instruction. An instruction that cannot
// be compiled leaves the region as it was before it.
class CRegionBuilder {
public:
    explicit CRegionBuilder(int32_t start) { m_region.start = start; }
    // A builder of a function body: names are its parameters (registers
    // 0..), calls are allowed, members and containers are not.
    CRegionBuilder(CFlatFunction& function, std::vector<std::string> parameterNames)
        : m_function(&function), m_parameterNames(std::move(parameterNames)), m_written(m_parameterNames.size()) {
        m_region.bindings.resize(m_parameterNames.size());
        m_keys.resize(m_parameterNames.size());
    }
    // A builder of a method body: names are its parameters (registers 0..)
    // or variables of the program (bound after them); no calls, members,
    // containers, texts or loops.
    CRegionBuilder(CFlatMethod& method, std::vector<std::string> parameterNames)
        : m_method(&method), m_parameterNames(std::move(parameterNames)), m_written(m_parameterNames.size()) {
        m_region.bindings.resize(m_parameterNames.size());
        m_keys.resize(m_parameterNames.size());
    }
    bool Writes(size_t parameter) const { return m_written[parameter]; }

    // Adds the instruction at `index`; false when it is not of a kind a
    // region runs (nothing of it is kept).
    bool Add(const CInstruction& instruction, int32_t index);
    bool HasLoop() const { return m_loop; }
    bool IsEmpty() const { return m_region.steps.empty(); }
    CFlatRegion Finish();

private:
    struct CSaved {
        size_t bindings, constants, texts, ops, temporaries, builtins, methodCalls;
        std::vector<CFlatBinding> before;
    };
    // A binding an instruction met again keeps what it was before: whether
    // it is written and whether it has only text uses.
    CSaved Save() const {
        return {m_region.bindings.size(), m_region.constants.size(), m_region.texts.size(), m_region.ops.size(),
                m_temporaries, m_region.builtins.size(), m_region.methodCalls.size(), m_region.bindings};
    }
    void Restore(const CSaved& saved) {
        m_region.bindings = saved.before;
        m_keys.resize(saved.bindings);
        m_region.constants.resize(saved.constants);
        m_region.texts.resize(saved.texts);
        m_region.ops.resize(saved.ops);
        m_temporaries = saved.temporaries;
        m_region.builtins.resize(saved.builtins);
        m_region.methodCalls.resize(saved.methodCalls);
    }
    bool AddNode(const CCodeNode& node, int32_t index, CFlatStep& step);
    // The register of a value; -1 when the node is not compiled.
    int32_t Value(const CExprNode* node);
    // The register of a place (a variable or a member of one); -1 otherwise.
    // `textUse`: the place is the target or the source of `=` or `+=`, the
    // only uses a string variable may have.
    int32_t Place(const CExprNode* node, bool written, bool textUse = false, bool argumentUse = false);
    // The source of `=` or `+=`: a string constant, a place, or any value.
    int32_t Source(const CExprNode* node);
    int32_t Bind(CFlatBinding::EKind kind, const CExprNode* node, std::string key, bool written, bool textUse,
                 bool argumentUse = false);
    int32_t Constant(int32_t value, int32_t tag);
    int32_t Text(const CVariant& text);
    int32_t Temporary() { return kTemporaryBase + static_cast<int32_t>(m_temporaries++); }
    int32_t Emit(EFlatOp code, int32_t a, int32_t b) {
        const int32_t dst = Temporary();
        m_region.ops.push_back({code, dst, a, b});
        return dst;
    }
    bool Statement(const CExprNode* root);
    int32_t Binary(int32_t op, int32_t left, const CExprNode* right);
    // A call in a region: a module built-in, bound when the region starts.
    int32_t Builtin(const CCallExpr& call);
    // A `call` statement of a region: the method is found when the region
    // starts.
    bool MethodCall(const CMethodCallSite& site);

    // Temporaries are numbered from here while building and moved after
    // the bindings and constants when the region is finished.
    static constexpr int32_t kTemporaryBase = 1 << 20;
    static constexpr int32_t kConstantBase = 1 << 19;

    CFlatFunction* m_function = nullptr;
    CFlatMethod* m_method = nullptr;
    std::vector<std::string> m_parameterNames; // a function's or a method's, in order
    std::vector<bool> m_written;                // a function's parameters
    CFlatRegion m_region;
    std::vector<std::string> m_keys; // one per binding
    size_t m_temporaries = 0;
    bool m_loop = false;
};

std::string NameKey(const CQualifiedName& name) { return name.qualifier + "::" + name.name; }

int32_t CRegionBuilder::Bind(CFlatBinding::EKind kind, const CExprNode* node, std::string key, bool written,
                             bool textUse, bool argumentUse) {
    key.insert(key.begin(), static_cast<char>('0' + static_cast<int>(kind)));
    for (size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key) {
            m_region.bindings[i].written = m_region.bindings[i].written || written;
            m_region.bindings[i].textUses = m_region.bindings[i].textUses && textUse;
            m_region.bindings[i].argumentUses = m_region.bindings[i].argumentUses && argumentUse;
            return static_cast<int32_t>(i);
        }
    }
    m_region.bindings.push_back({kind, written, node, textUse, argumentUse});
    m_keys.push_back(std::move(key));
    return static_cast<int32_t>(m_region.bindings.size() - 1);
}

int32_t CRegionBuilder::Constant(int32_t value, int32_t tag) {
    for (size_t i = 0; i < m_region.constants.size(); ++i) {
        if (m_region.constants[i].value == value && m_region.constants[i].tag == tag) {
            return kConstantBase + static_cast<int32_t>(i);
        }
    }
    m_region.constants.push_back({value, tag});
    return kConstantBase + static_cast<int32_t>(m_region.constants.size() - 1);
}

int32_t CRegionBuilder::Text(const CVariant& text) {
    for (size_t i = 0; i < m_region.texts.size(); ++i) {
        if (m_region.texts[i].GetString() == text.GetString()) return Constant(static_cast<int32_t>(i), kFlatText);
    }
    m_region.texts.push_back(text);
    return Constant(static_cast<int32_t>(m_region.texts.size() - 1), kFlatText);
}

int32_t CRegionBuilder::Place(const CExprNode* node, bool written, bool textUse, bool argumentUse) {
    if (!node) return -1;
    if (m_function || m_method) {
        // A parameter; in a method also an unqualified variable of the
        // program.
        if (node->Kind() != ExprKind::kName) return -1;
        const CQualifiedName& name = static_cast<const CNameExpr&>(*node).GetName();
        if (!name.qualifier.empty()) return -1;
        for (size_t i = 0; i < m_parameterNames.size(); ++i) {
            if (m_parameterNames[i] == name.name) {
                if (written) m_written[i] = true;
                return static_cast<int32_t>(i);
            }
        }
        return m_method ? Bind(CFlatBinding::EKind::kScalar, node, NameKey(name), written, false) : -1;
    }
    if (node->Kind() == ExprKind::kName) {
        const auto& name = static_cast<const CNameExpr&>(*node);
        return Bind(CFlatBinding::EKind::kScalar, node, NameKey(name.GetName()), written, textUse, argumentUse);
    }
    if (node->Kind() == ExprKind::kMember) {
        const auto& member = static_cast<const CMemberExpr&>(*node);
        const CExprNode* object = member.GetObject();
        if (!object || object->Kind() != ExprKind::kName) return -1;
        const std::string key = NameKey(static_cast<const CNameExpr&>(*object).GetName()) + "." + member.GetMember();
        return Bind(CFlatBinding::EKind::kMember, node, key, written, textUse, argumentUse);
    }
    return -1;
}

// Binary operators: 1 "+", 2 "-", 3 "*", 4 "/", 5 "==", 6 "!=", 7 ">",
// 8 "<", 9 ">=", 10 "<=", 11 "||", 12 "&&".
int32_t CRegionBuilder::Binary(int32_t op, int32_t left, const CExprNode* rightNode) {
    static const EFlatOp kOps[] = {EFlatOp::kAdd,     EFlatOp::kAdd,     EFlatOp::kSubtract, EFlatOp::kMultiply,
                                   EFlatOp::kDivide,  EFlatOp::kEqual,   EFlatOp::kNotEqual, EFlatOp::kGreater,
                                   EFlatOp::kLess,    EFlatOp::kGreaterOrEqual, EFlatOp::kLessOrEqual,
                                   EFlatOp::kOr,      EFlatOp::kAnd};
    if (left < 0 || op < 1 || op > 12) return -1;
    const int32_t right = Value(rightNode);
    if (right < 0) return -1;
    return Emit(kOps[op], left, right);
}

int32_t CRegionBuilder::Value(const CExprNode* node) {
    if (!node) return -1;
    switch (node->Kind()) {
    case ExprKind::kConstant: {
        const CVariant& value = static_cast<const CConstantExpr&>(*node).GetValue();
        if (value.GetCode() == kTypeInt) return Constant(value.GetInt(), kFlatInt);
        if (value.GetCode() == kTypeBool) return Constant(value.GetBool() ? 1 : 0, kFlatBool);
        return -1;
    }
    case ExprKind::kName:
    case ExprKind::kMember: return Place(node, false);
    case ExprKind::kUnary: {
        const auto& unary = static_cast<const CUnaryExpr&>(*node);
        const int32_t operand = Value(unary.GetOperand());
        if (operand < 0) return -1;
        switch (unary.GetOp()) {
        case 1: return Emit(EFlatOp::kPlus, operand, 0);
        case 2: return Emit(EFlatOp::kNegate, operand, 0);
        case 3: return Emit(EFlatOp::kNot, operand, 0);
        default: return -1;
        }
    }
    case ExprKind::kBinary: {
        const auto& binary = static_cast<const CBinaryExpr&>(*node);
        int32_t result = Binary(binary.GetOp(), Value(binary.GetLeft()), binary.GetRight());
        for (size_t i = 0; i < binary.GetStepCount() && result >= 0; ++i) {
            result = Binary(binary.GetStepOp(i), result, binary.GetStepOperand(i));
        }
        return result;
    }
    case ExprKind::kCall: {
        const auto& call = static_cast<const CCallExpr&>(*node);
        if (m_method || !call.GetName().qualifier.empty() || call.GetArgumentCount() > kFlatMaxParameters) return -1;
        if (!m_function) return Builtin(call);
        CFlatCall flat{call.GetName().name, {}};
        for (size_t i = 0; i < call.GetArgumentCount(); ++i) {
            const int32_t argument = Value(call.GetArgument(i));
            if (argument < 0) return -1;
            flat.arguments.push_back(argument);
        }
        m_function->calls.push_back(std::move(flat));
        return Emit(EFlatOp::kCall, static_cast<int32_t>(m_function->calls.size() - 1), 0);
    }
    default: return -1;
    }
}

int32_t CRegionBuilder::Builtin(const CCallExpr& call) {
    if (m_region.builtins.size() >= static_cast<size_t>(kFlatMaxBuiltins)) return -1;
    CFlatBuiltinCall flat{&call, {}};
    for (size_t i = 0; i < call.GetArgumentCount(); ++i) {
        // A string constant, a variable only passed on (of any type), or a value.
        const CExprNode* node = call.GetArgument(i);
        int32_t argument = -1;
        if (node && node->Kind() == ExprKind::kConstant &&
            static_cast<const CConstantExpr&>(*node).GetValue().GetCode() == kTypeString) {
            argument = Text(static_cast<const CConstantExpr&>(*node).GetValue());
        } else if (node && (node->Kind() == ExprKind::kName || node->Kind() == ExprKind::kMember)) {
            argument = Place(node, false, false, true);
        } else {
            argument = Value(node);
        }
        if (argument < 0) return -1;
        flat.arguments.push_back(argument);
    }
    m_region.builtins.push_back(std::move(flat));
    return Emit(EFlatOp::kBuiltin, static_cast<int32_t>(m_region.builtins.size() - 1), 0);
}

bool CRegionBuilder::MethodCall(const CMethodCallSite& site) {
    if (!site.IsWritten() || m_region.methodCalls.size() >= static_cast<size_t>(kFlatMaxMethodCalls) ||
        site.GetArgumentNodes().size() > static_cast<size_t>(kFlatMaxParameters)) {
        return false;
    }
    CFlatMethodCall call{site.GetName(), site.GetArgumentNames(), {}};
    for (const CExprNode* node : site.GetArgumentNodes()) {
        const int32_t argument = node ? Value(node) : -1;
        if (argument < 0) return false;
        call.arguments.push_back(argument);
    }
    m_region.methodCalls.push_back(std::move(call));
    m_region.ops.push_back({EFlatOp::kMethodCall, 0, static_cast<int32_t>(m_region.methodCalls.size() - 1), 0});
    return true;
}

int32_t CRegionBuilder::Source(const CExprNode* node) {
    if (!node || m_function || m_method) return Value(node);
    if (node->Kind() == ExprKind::kConstant) {
        const CVariant& value = static_cast<const CConstantExpr&>(*node).GetValue();
        if (value.GetCode() == kTypeString) return Text(value);
    }
    if (node->Kind() == ExprKind::kName || node->Kind() == ExprKind::kMember) return Place(node, false, true);
    return Value(node);
}

bool CRegionBuilder::Statement(const CExprNode* root) {
    if (!root) return false;
    switch (root->Kind()) {
    case ExprKind::kIncDec: {
        const auto& step = static_cast<const CIncDecExpr&>(*root);
        if (step.GetOp() < 1 || step.GetOp() > 4) return false;
        const int32_t place = Place(step.GetOperand(), true);
        if (place < 0) return false;
        m_region.ops.push_back({EFlatOp::kStep, place, 0, step.GetOp() == 1 || step.GetOp() == 3 ? 1 : -1});
        return true;
    }
    case ExprKind::kAssign: {
        static const EFlatOp kOps[] = {EFlatOp::kStore, EFlatOp::kStore, EFlatOp::kAddTo, EFlatOp::kSubtractFrom,
                                       EFlatOp::kMultiplyBy, EFlatOp::kDivideBy};
        const auto& assign = static_cast<const CAssignExpr&>(*root);
        if (assign.GetOp() < 1 || assign.GetOp() > 5) return false;
        const bool textUse = assign.GetOp() <= 2 && !m_function && !m_method;
        const int32_t value = textUse ? Source(assign.GetValue()) : Value(assign.GetValue());
        if (value < 0) return false;
        const int32_t place = Place(assign.GetTarget(), true, textUse);
        if (place < 0) return false;
        m_region.ops.push_back({kOps[assign.GetOp()], place, value, 0});
        return true;
    }
    case ExprKind::kMethodCall: {
        if (m_function || m_method) return false;
        const auto& call = static_cast<const CMethodCallExpr&>(*root);
        const CExprNode* object = call.GetObject();
        if (call.GetMethod() != "push_back" || call.GetArgumentCount() != 1 || !object ||
            object->Kind() != ExprKind::kName) {
            return false;
        }
        const int32_t value = Value(call.GetArgument(0));
        if (value < 0) return false;
        const int32_t vector = Bind(CFlatBinding::EKind::kVector, object,
                                    NameKey(static_cast<const CNameExpr&>(*object).GetName()), true, false);
        m_region.ops.push_back({EFlatOp::kPushBack, vector, value, 0});
        return true;
    }
    default: return false;
    }
}

bool CRegionBuilder::AddNode(const CCodeNode& node, int32_t index, CFlatStep& step) {
    if (m_function) {
        // How a function body runs its instructions: block steps touch the
        // locals alone (uncounted; with no declarations they hold nothing),
        // "return value" ends the call (uncounted), the closing plain return
        // is never reached after it.
        switch (node.ClassId()) {
        case kNodeScopeStep:
            if (static_cast<const CScopeStep&>(node).GetOperation() == 2) return false;
            step.kind = CFlatStep::EKind::kSkip;
            return true;
        case kNodeReturnValue:
            step.kind = CFlatStep::EKind::kReturn;
            step.condition = Value(static_cast<const CReturnValueNode&>(node).GetValue().GetRoot());
            return step.condition >= 0;
        case kNodeReturn: step.kind = CFlatStep::EKind::kStop; return true;
        default: break;
        }
    }
    if (m_method) {
        // How the usual run goes through a method body: block steps touch
        // the locals alone (with no declarations they hold nothing), the
        // return step ends the call; each is counted. Jumps only forward,
        // inside the body, so each step runs at most once.
        switch (node.ClassId()) {
        case kNodeScopeStep: step.kind = CFlatStep::EKind::kSkip; return true;
        case kNodeReturnFromCall: step.kind = CFlatStep::EKind::kStop; return true;
        case kNodeJump:
        case kNodeBranchStep:
        case kNodeBreak: break;
        case kNodeReturn:
        case kNodeReturnValue:
        case kNodeCallStep: return false;
        default: {
            const CExpression* expression = node.GetStatementExpression();
            return expression && Statement(expression->GetRoot());
        }
        }
    }
    switch (node.ClassId()) {
    case kNodeBreak: return true; // a leftover marker does nothing
    case kNodeCallStep:
        return !m_function && !m_method && MethodCall(static_cast<const CCallStep&>(node).GetSite());
    case kNodeJump:
        step.kind = CFlatStep::EKind::kJump;
        step.target = static_cast<const CBlockNode&>(node).Target(index + 1);
        return true;
    case kNodeBranchStep: {
        const auto& branch = static_cast<const CBranchStep&>(node);
        step.kind = CFlatStep::EKind::kBranch;
        step.condition = Value(branch.GetCondition().GetRoot());
        step.target = index + 1 + branch.GetOffset();
        return step.condition >= 0;
    }
    case kNodeScopeStep: {
        if (m_function) return false;
        const auto& scope = static_cast<const CScopeStep&>(node);
        if (scope.GetOperation() != 4) return false;
        m_region.ops.push_back({EFlatOp::kKeepScope, 0, scope.GetTag(), 0});
        return true;
    }
    default: {
        const CExpression* expression = node.GetStatementExpression();
        return expression && Statement(expression->GetRoot());
    }
    }
}

bool CRegionBuilder::Add(const CInstruction& instruction, int32_t index) {
    if (!instruction.IsPlain() || !instruction.GetNode()) return false;
    const CSaved saved = Save();
    CFlatStep step{CFlatStep::EKind::kNext, static_cast<int32_t>(m_region.ops.size()), 0, 0, 0};
    const bool added = AddNode(*instruction.GetNode(), index, step);
    const size_t registers = m_region.bindings.size() + m_region.constants.size() + m_temporaries;
    const bool backwards = m_method && step.kind != CFlatStep::EKind::kNext && step.kind != CFlatStep::EKind::kSkip &&
                           step.kind != CFlatStep::EKind::kStop && step.target <= index;
    const size_t maxBindings =
        m_method ? m_parameterNames.size() + static_cast<size_t>(kFlatMaxMethodBindings) : kFlatMaxBindings;
    if (!added || backwards || m_region.bindings.size() > maxBindings ||
        registers > static_cast<size_t>(m_function || m_method ? kFlatMaxFunctionRegisters : kFlatMaxRegisters)) {
        Restore(saved);
        return false;
    }
    step.endOp = static_cast<int32_t>(m_region.ops.size());
    if (step.kind != CFlatStep::EKind::kNext && step.target >= m_region.start && step.target <= index) m_loop = true;
    m_region.steps.push_back(step);
    m_region.end = index + 1;
    return true;
}

CFlatRegion CRegionBuilder::Finish() {
    const int32_t bindings = static_cast<int32_t>(m_region.bindings.size());
    const int32_t constants = static_cast<int32_t>(m_region.constants.size());
    auto renumber = [&](int32_t& r) {
        if (r >= kTemporaryBase) r = r - kTemporaryBase + bindings + constants;
        else if (r >= kConstantBase) r = r - kConstantBase + bindings;
    };
    // kStep's `b` is a number, kKeepScope's `a` a tag, kCall's,
    // kBuiltin's and kMethodCall's `a` a call.
    for (CFlatOp& op : m_region.ops) {
        if (op.code == EFlatOp::kKeepScope) continue;
        renumber(op.dst);
        if (op.code != EFlatOp::kCall && op.code != EFlatOp::kBuiltin && op.code != EFlatOp::kMethodCall) {
            renumber(op.a);
        }
        if (op.code != EFlatOp::kStep) renumber(op.b);
    }
    for (CFlatBuiltinCall& call : m_region.builtins) {
        for (int32_t& argument : call.arguments) renumber(argument);
    }
    for (CFlatMethodCall& call : m_region.methodCalls) {
        for (int32_t& argument : call.arguments) renumber(argument);
    }
    for (CFlatStep& step : m_region.steps) {
        if (step.kind == CFlatStep::EKind::kBranch || step.kind == CFlatStep::EKind::kReturn) renumber(step.condition);
    }
    if (m_function) {
        for (CFlatCall& call : m_function->calls) {
            for (int32_t& argument : call.arguments) renumber(argument);
        }
    }
    m_region.registerCount = bindings + constants + static_cast<int32_t>(m_temporaries);
    for (CFlatStep& step : m_region.steps) {
        const CFlatOp* only = step.endOp - step.firstOp == 1 ? &m_region.ops[static_cast<size_t>(step.firstOp)] : nullptr;
        if (step.kind == CFlatStep::EKind::kJump && step.endOp == step.firstOp) {
            step.form = CFlatStep::EForm::kJump;
        } else if (step.kind == CFlatStep::EKind::kBranch && only && only->dst == step.condition &&
                   only->code >= EFlatOp::kEqual && only->code <= EFlatOp::kLessOrEqual) {
            step.form = CFlatStep::EForm::kBranchCompare;
            step.op = only->code;
            step.a = only->a;
            step.b = only->b;
        } else if (step.kind == CFlatStep::EKind::kNext && only && only->code == EFlatOp::kStep) {
            step.form = CFlatStep::EForm::kStep;
            step.dst = only->dst;
            step.b = only->b;
        } else if (step.kind == CFlatStep::EKind::kNext && only && only->code == EFlatOp::kAddTo) {
            step.form = CFlatStep::EForm::kAddTo;
            step.dst = only->dst;
            step.a = only->a;
        }
    }
    return std::move(m_region);
}
} // namespace

namespace {
int32_t TagOfType(const CTypeInfo& type) {
    if (type.GetCode() == kTypeInt) return kFlatInt;
    if (type.GetCode() == kTypeBool) return kFlatBool;
    return 0;
}

// A function body's block steps do nothing natively: they are dropped, and
// a jump to one goes to the step after it. A target outside the body stays
// outside it (the native run then leaves).
void DropSkips(CFlatRegion& body) {
    const int32_t count = static_cast<int32_t>(body.steps.size());
    std::vector<int32_t> moved(static_cast<size_t>(count) + 1);
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        moved[static_cast<size_t>(i)] = kept;
        if (body.steps[static_cast<size_t>(i)].kind != CFlatStep::EKind::kSkip) ++kept;
    }
    moved[static_cast<size_t>(count)] = kept;
    std::vector<CFlatStep> steps;
    for (CFlatStep step : body.steps) {
        if (step.kind == CFlatStep::EKind::kSkip) continue;
        if (step.kind == CFlatStep::EKind::kJump || step.kind == CFlatStep::EKind::kBranch) {
            step.target = step.target < 0 || step.target > count ? -1 : moved[static_cast<size_t>(step.target)];
        }
        steps.push_back(step);
    }
    body.steps = std::move(steps);
}

// The block as a flat function: int or bool parameters and result, and
// every instruction of a kind a function runs natively.
std::unique_ptr<CFlatFunction> CompileFunction(const CCodeBlock& block) {
    auto function = std::make_unique<CFlatFunction>();
    function->resultTag = TagOfType(block.GetResultType());
    if (function->resultTag == 0 || block.GetInstructionCount() == 0) return nullptr;
    std::vector<std::string> names;
    for (const auto& parameter : block.GetParameters()) {
        const int32_t tag = TagOfType(parameter->variable.GetType());
        if (tag == 0) return nullptr;
        function->parameterTags.push_back(tag);
        names.push_back(parameter->name);
    }
    if (names.size() > static_cast<size_t>(kFlatMaxParameters)) return nullptr;
    CRegionBuilder builder(*function, names);
    for (int32_t i = 0; i < block.GetInstructionCount(); ++i) {
        if (!builder.Add(*block.GetInstruction(i), i)) return nullptr;
    }
    // A parameter declared constant that the body changes fails in the
    // usual way.
    for (size_t i = 0; i < names.size(); ++i) {
        if (builder.Writes(i) && block.GetParameters()[i]->variable.GetType().IsConst()) return nullptr;
    }
    function->body = builder.Finish();
    DropSkips(function->body);
    const std::vector<CFlatValue>& constants = function->body.constants;
    function->constantsFit = constants.size() <= static_cast<size_t>(CFlatFunction::kConstantBlock);
    for (size_t i = 0; i < constants.size() && function->constantsFit; ++i) function->constantBlock[i] = constants[i];
    return function;
}

// The block as a flat method: int or bool parameters with defaults of their
// type, every instruction of a kind a method body runs natively, and the
// body ending in its return step.
std::unique_ptr<CFlatMethod> CompileMethod(const CCodeBlock& block) {
    const int32_t count = block.GetInstructionCount();
    if (block.GetResultType().GetCode() != kTypeVoid || count == 0 || count > 64) return nullptr;
    const CInstruction& last = *block.GetInstruction(count - 1);
    if (!last.GetNode() || last.GetNode()->ClassId() != kNodeReturnFromCall) return nullptr;
    auto method = std::make_unique<CFlatMethod>();
    for (const auto& parameter : block.GetParameters()) {
        const int32_t tag = TagOfType(parameter->variable.GetType());
        const CVariant& value = parameter->variable.GetValue();
        if (tag == 0 || TagOfType(value.GetType()) != tag) return nullptr;
        for (const std::string& name : method->parameterNames) {
            if (name == parameter->name) method->distinct = false;
        }
        method->parameterNames.push_back(parameter->name);
        method->parameterTags.push_back(tag);
        method->defaults.push_back({tag == kFlatInt ? value.GetInt() : (value.GetBool() ? 1 : 0), tag});
    }
    if (method->parameterNames.size() > static_cast<size_t>(kFlatMaxParameters)) return nullptr;
    CRegionBuilder builder(*method, method->parameterNames);
    for (int32_t i = 0; i < count; ++i) {
        if (!builder.Add(*block.GetInstruction(i), i)) return nullptr;
    }
    for (size_t i = 0; i < method->parameterNames.size(); ++i) {
        if (builder.Writes(i) && block.GetParameters()[i]->variable.GetType().IsConst()) return nullptr;
    }
    method->body = builder.Finish();
    return method;
}
} // namespace

namespace {
// False only where a fresh region's Add is false without looking further:
// no plain node, or a node that is neither a step a region takes nor a
// statement.
bool CouldStartRegion(const CInstruction& instruction) {
    const CCodeNode* node = instruction.GetNode();
    if (!instruction.IsPlain() || !node) return false;
    switch (node->ClassId()) {
    case kNodeBreak:
    case kNodeCallStep:
    case kNodeJump:
    case kNodeBranchStep:
    case kNodeScopeStep: return true;
    default: return node->GetStatementExpression() != nullptr;
    }
}
} // namespace

CFlatTable::~CFlatTable() = default;

CFlatTable::CFlatTable(const CCodeBlock& block) : m_function(CompileFunction(block)), m_method(CompileMethod(block)) {
    const int32_t count = block.GetInstructionCount();
    m_regionOf.assign(static_cast<size_t>(count), -1);
    int32_t index = 0;
    while (index < count) {
        // A node of no kind a region runs (a story page is thousands of
        // them) is passed without setting up a builder for it.
        if (!CouldStartRegion(*block.GetInstruction(index))) {
            ++index;
            continue;
        }
        CRegionBuilder builder(index);
        while (index < count && builder.Add(*block.GetInstruction(index), index)) ++index;
        if (builder.IsEmpty()) {
            ++index; // an instruction no region runs
            continue;
        }
        // A region without a loop runs each instruction once: binding its
        // names would cost more than it saves.
        if (!builder.HasLoop()) continue;
        CFlatRegion region = builder.Finish();
        for (int32_t i = region.start; i < region.end; ++i) {
            m_regionOf[static_cast<size_t>(i)] = static_cast<int32_t>(m_regions.size());
        }
        m_regions.push_back(std::move(region));
    }
}
