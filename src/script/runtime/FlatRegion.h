#pragma once
// Flat regions: runs of a code block's instructions (jumps, conditional
// jumps, expression statements) over int and bool variables, and string
// variables that are only appended to or assigned, and calls of module
// built-ins that change nothing and of core built-ins answering int or bool
// (their arguments numbers, string constants or variables only passed on),
// compiled once into a small register program. A runner that reaches such a run while it
// runs alone binds the run's names once, through the same lookups the tree
// makes, and runs its instructions natively until a jump leaves the run, an
// instruction cannot be done here (a value of another type, a division by
// zero, anything the tree would report) or the runaway count is due. Every
// exit leaves the variables, the frame's index and the step count exactly as
// running the same instructions one by one would; the instruction that could
// not be done is then run by the tree, which reports what it reports.
#include "script/runtime/CExecutionStack.h"
#include "script/runtime/CScriptProgram.h"
#include "script/value/CVariant.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCallExpr;
class CCodeBlock;
class CExecFrame;
class CExprNode;
class CScriptEnvironment;
class CScriptHost;

// Regions are on by default; tests turn them off to compare both ways.
void SetFlatRegions(bool enabled);
bool GetFlatRegions();
extern bool g_flatRegions;
// How many instructions regions and flat functions have run since the
// program started (tests see from it that code did run flat).
uint64_t GetFlatRegionSteps();

// A register: an int or a bool (0 or 1) with its tag. A string variable's
// register only carries its tag (the text stays in the variable, changed in
// place); a string constant's holds its index among the region's texts.
struct CFlatValue {
    int32_t value;
    int32_t tag;
};
constexpr int32_t kFlatInt = 1;
constexpr int32_t kFlatBool = 2;
constexpr int32_t kFlatString = 4;
constexpr int32_t kFlatText = 8;
// A bound variable of any type that the region only passes to built-ins:
// the register carries nothing, the call reads the variable.
constexpr int32_t kFlatArgument = 16;
// A built-in's string answer, kept by the region's calls until the next
// call of the same built-in: the register holds the call's index. Only a
// store into a string variable takes it; anything else leaves the
// instruction to the tree.
constexpr int32_t kFlatAnswer = 32;

// One operation of a region's program.
enum class EFlatOp : uint8_t {
    // Into the temporary `dst` from registers `a` and `b`.
    kAdd, kSubtract, kMultiply, kDivide,
    kEqual, kNotEqual, kGreater, kLess, kGreaterOrEqual, kLessOrEqual,
    kOr, kAnd, kPlus, kNegate, kNot,
    // The last operation of a statement: changes the bound register `dst`
    // (or its container) from register `a`; kStep adds `b` (+1 or -1).
    // kStore and kAddTo also assign and append strings.
    kStore, kAddTo, kSubtractFrom, kMultiplyBy, kDivideBy, kStep, kPushBack,
    // A block close that must close nothing (`a` is the tag).
    kKeepScope,
    // A call of a flat function into the temporary `dst`: `a` is the
    // index of the call among the function's calls.
    kCall,
    // A call of a module built-in into the temporary `dst`: `a` is the
    // index of the call among the region's built-in calls.
    kBuiltin,
    // A `call` of a method of the running program: `a` is the index of the
    // call among the region's method calls.
    kMethodCall,
};

struct CFlatOp {
    EFlatOp code;
    int32_t dst;
    int32_t a;
    int32_t b;
};

// A name a region binds at entry: a variable holding an int or bool, a
// struct member of that type, or a vector of ints to push to. A variable
// or member declared string binds too when every use of it in the region
// is the target or the source of `=` or `+=`.
struct CFlatBinding {
    enum class EKind : uint8_t { kScalar, kMember, kVector };
    EKind kind;
    bool written;          // the region changes it: a constant is refused
    const CExprNode* node; // the name, or the member node
    bool textUses = true;  // only ever assigned or appended, or the source of one
    bool argumentUses = true; // only ever an argument of a built-in call
};

// One instruction of a region: its operations, then where the index goes.
struct CFlatStep {
    // kReturn, kSkip and kStop only in functions: return the register
    // `condition`; go on uncounted (a block step); leave the native run.
    enum class EKind : uint8_t { kNext, kJump, kBranch, kReturn, kSkip, kStop };
    EKind kind;
    int32_t firstOp;
    int32_t endOp;
    int32_t target;    // the jump's index, or the branch's when false
    int32_t condition; // the branch's register
    // The most frequent shapes, run without the loop over operations: a
    // plain jump, a branch on one comparison of registers `a` and `b`
    // (`op`), a step of register `dst` by `b`, register `a` added or
    // appended to the bound register `dst`.
    enum class EForm : uint8_t { kGeneral, kJump, kBranchCompare, kStep, kAddTo };
    EForm form = EForm::kGeneral;
    EFlatOp op = EFlatOp::kAdd;
    int32_t a = 0;
    int32_t b = 0;
    int32_t dst = 0;
};

// A module built-in a region calls: the call's node (bound at entry as the
// tree would find it; only built-ins that change nothing, so that running
// the instruction again the usual way shows the same) and the registers of
// its arguments.
struct CFlatBuiltinCall {
    const CCallExpr* node;
    std::vector<int32_t> arguments;
};

// A `call` statement of a region: the method's name, and per argument its
// name and register.
struct CFlatMethodCall {
    std::string name;
    std::vector<std::string> argumentNames;
    std::vector<int32_t> arguments;
};

class CFlatRegion {
public:
    int32_t start = 0; // the first instruction's index
    int32_t end = 0;   // past the last
    std::vector<CFlatBinding> bindings; // registers 0.. in order
    std::vector<CFlatValue> constants;  // the registers after the bindings
    std::vector<CVariant> texts;        // string constants, by a kFlatText register's value
    int32_t registerCount = 0;          // bindings, constants, temporaries
    std::vector<CFlatOp> ops;
    std::vector<CFlatStep> steps; // one per instruction
    std::vector<CFlatBuiltinCall> builtins;
    std::vector<CFlatMethodCall> methodCalls;
};

// A call a flat function makes: the function's name (unqualified) and the
// registers of its arguments.
struct CFlatCall {
    std::string name;
    std::vector<int32_t> arguments;
};

// A function whose parameters and result are ints or bools and whose body
// only computes over its parameters and calls such functions: it runs
// natively, with its registers on the native stack. Registers 0.. are the
// parameters, then the constants, then temporaries; one step per
// instruction of the body.
class CFlatFunction {
public:
    std::vector<int32_t> parameterTags;
    int32_t resultTag = 0;
    CFlatRegion body; // bindings unused
    std::vector<CFlatCall> calls;
    // The body's constants padded to a fixed count, so that a call copies
    // them in one fixed-size move (when they fit).
    static constexpr int32_t kConstantBlock = 8;
    CFlatValue constantBlock[kConstantBlock] = {};
    bool constantsFit = false;
};

// A method whose parameters are ints or bools with int or bool defaults and
// whose body, without loops, only computes over them and over int and bool
// variables of the program (bound when a region calling it starts): a
// region runs a call of it natively. Registers 0.. are the parameters, then
// the body's bindings, constants and temporaries; one step per instruction
// of the body, every one counted as the usual run counts it.
class CFlatMethod {
public:
    std::vector<std::string> parameterNames;
    std::vector<int32_t> parameterTags;
    std::vector<CFlatValue> defaults; // what a parameter no argument names starts with
    CFlatRegion body;
    bool distinct = true; // no two parameters share a name
};

// The regions of one block, built once and never changed.
class CFlatTable {
public:
    explicit CFlatTable(const CCodeBlock& block);
    ~CFlatTable();
    // The block as a flat function, or null.
    const CFlatFunction* GetFunction() const { return m_function.get(); }
    // The block as a flat method, or null.
    const CFlatMethod* GetMethod() const { return m_method.get(); }
    // The region holding the instruction, or null.
    const CFlatRegion* At(int32_t index) const {
        if (index < 0 || index >= static_cast<int32_t>(m_regionOf.size())) return nullptr;
        const int32_t region = m_regionOf[static_cast<size_t>(index)];
        return region < 0 ? nullptr : &m_regions[static_cast<size_t>(region)];
    }
    int32_t GetRegionCount() const { return static_cast<int32_t>(m_regions.size()); }

private:
    std::vector<int32_t> m_regionOf;
    std::vector<CFlatRegion> m_regions;
    std::unique_ptr<CFlatFunction> m_function;
    std::unique_ptr<CFlatMethod> m_method;
};

// True when regions are on and the frame's block, as the fetch would find
// it in `source` at `generation`, has any: a runner asks this before each
// instruction, so code without loops of this kind pays two loads for it.
inline bool MayRunFlat(const CExecFrame* frame, const void* source, uint32_t generation) {
    return g_flatRegions && frame && frame->HasBlock(source, generation) &&
           frame->GetBlock()->GetFlatTable().GetRegionCount() > 0;
}

// The most registers a region may use (they live on the native stack).
constexpr int32_t kFlatMaxRegisters = 256;
constexpr int32_t kFlatMaxBindings = 32;
constexpr int32_t kFlatMaxBuiltins = 16;
constexpr int32_t kFlatMaxMethodCalls = 8;
// The most bindings of a flat method's body.
constexpr int32_t kFlatMaxMethodBindings = 8;
// The most parameters and registers of a flat function (one frame of them
// per native call).
constexpr int32_t kFlatMaxParameters = 8;
constexpr int32_t kFlatMaxFunctionRegisters = 48;

// Runs the frame's instructions from its index while they lie in `region`,
// counting one runaway step each in `counter` (stopping before the step
// that would reach the limit). Answers how many instructions ran: 0 when
// the names could not be bound as compiled or the first instruction could
// not be done here; the caller then runs it as usual. `failedBinding` is
// set when the names could not be bound, or the run stopped at a built-in
// that changes something (the tree runs that one): the region is then not
// worth entering again while the frame stays in it.
int32_t RunFlatRegion(const CFlatRegion& region, CScriptHost& host, CExecFrame& frame, CScriptEnvironment& env,
                      int32_t& counter, bool& failedBinding);

// Runs a call of `block` natively when it is a flat function, every function
// it calls is one too and the arguments have the parameters' types; the
// caller's `depth` (functions running) and `steps` (runaway count of the
// outermost call) are kept as the call would keep them. Where the native
// run cannot finish (a division by zero, the depth or runaway limit, too
// little native stack), the call is run again the usual way, which reports
// what it reports: flat functions read and write nothing but their own
// parameters, so running one again changes nothing else. False when the
// call was not made here.
bool RunFlatFunction(const CCodeBlock& block, CVariant& result, CScriptHost& host, const CVariant* arguments,
                     size_t count, int32_t depth, int32_t& steps);
