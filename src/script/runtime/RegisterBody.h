#pragma once
// Register bodies: a function that only reads its parameters and writes its
// own locals (a formula: numbers, bools and struct members computed into a
// result) compiled once into steps over registers. Every local, parameter
// and member is resolved when the body is built: int, float and bool
// locals live unboxed in registers, struct locals in values of the call's
// own, and a call allocates nothing per statement and touches no scope of
// the host. The body runs natively until it returns; where it meets a case
// it does not answer exactly as the usual way would (a value of another
// type, a division by zero, a member that is not there, the depth or
// runaway limit), it gives up, and as it has changed nothing outside its
// own registers, the caller runs the call again the usual way, which
// answers or reports what it does.
#include "script/value/CVariant.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CBuiltinFunction;
class CCallExpr;
class CCodeBlock;
class CExprNode;
class CMemberExpr;
class CScriptEnvironment;
class CScriptHost;
class CSlotStatement;

// Register bodies are on by default; tests turn them off to compare both
// ways over the same programs.
void SetRegisterBodies(bool enabled);
bool GetRegisterBodies();
extern bool g_registerBodies;
// How many calls register bodies have answered on the calling thread, and
// how many they gave back to the usual way.
uint64_t GetRegisterBodyRuns();
uint64_t GetRegisterBodyGiveUps();

// A register: an int, float or bool with its type code (0: no value yet).
struct CRegister {
    double f;
    int32_t i;
    int32_t code;
};

class CRegisterBody {
public:
    // The compiled body, or null when the block is not such a function.
    static std::unique_ptr<CRegisterBody> Build(const CCodeBlock& block);

    // Where a name of the body lives.
    enum class EPlace : uint8_t { kRegister, kStructLocal, kStructParameter, kCommandParameter };
    struct CVariable {
        EPlace place = EPlace::kRegister;
        int32_t index = 0;     // register, struct local or parameter
        int32_t parameter = -1; // the parameter it starts from, or -1
        CTypeInfo declared;    // the declared type
    };

    struct COp;
    struct CFrame;
    using Run = bool (*)(const CRegisterBody& body, const COp& op, CFrame& frame, CRegister& out);
    struct COp {
        Run run = nullptr;
        int32_t code = 0; // the operator
        int32_t a = -1;   // operands: ops, variables
        int32_t b = -1;
        int32_t firstStep = 0; // later operators of a chain, in m_chain
        int32_t stepCount = 0;
        CRegister constant{0.0, 0, 0};
        const CMemberExpr* member = nullptr;
        const CCallExpr* call = nullptr;
        const CBuiltinFunction* builtin = nullptr;
        std::vector<CVariant> arguments; // a command method's constant arguments
    };
    struct CChainStep {
        int32_t code;
        int32_t operand;
    };

    enum class EStep : uint8_t {
        kSkip,          // a scope step: nothing to do, not counted
        kCount,         // a block's end: counted
        kJump,          // to `target`
        kBranch,        // `value` (a bool) false goes to `target`
        kDeclare,       // register `variable` from `value` (-1: the type's default)
        kDeclareStruct, // struct local `variable`, a fresh value of `statement`
        kStore,         // register `variable` op= `value`
        kStoreMember,   // member `member` of struct local `variable` op= `value`
        kReturnValue,   // returns `value`
        kReturnStruct,  // returns struct local `variable`
        kReturnConstant, // returns a copy of `constant`
        kReturn,        // returns nothing
    };
    struct CStep {
        EStep kind = EStep::kSkip;
        int32_t code = 1; // the assignment's operator
        int32_t target = 0;
        int32_t value = -1;
        int32_t variable = -1;
        const CMemberExpr* member = nullptr;
        const CSlotStatement* statement = nullptr;
        const CVariant* constant = nullptr;
    };

    // Runs a call with the `count` values at `arguments`; `depth` and
    // `steps` are the caller's functions running and runaway count, kept
    // as the usual way keeps them. False when the call was not made here:
    // nothing outside the body's own registers has changed.
    bool Call(CVariant& result, CScriptHost& host, const CVariant* arguments, size_t count, int32_t depth,
              int32_t& steps) const;

    const COp& At(int32_t index) const { return m_ops[static_cast<size_t>(index)]; }
    const CChainStep& ChainAt(int32_t index) const { return m_chain[static_cast<size_t>(index)]; }
    const CVariable& VariableAt(int32_t index) const { return m_variables[static_cast<size_t>(index)]; }

private:
    friend class CRegisterBuilder;
    const CCodeBlock* m_block = nullptr;
    std::vector<COp> m_ops;
    std::vector<CChainStep> m_chain;
    std::vector<CStep> m_steps; // one per instruction
    std::vector<CVariable> m_variables;
    int32_t m_registers = 0;
    int32_t m_structs = 0;
};

// The most registers and struct locals a register body keeps (they live on
// the native stack of the call).
constexpr int32_t kRegisterBodyMaxRegisters = 64;
constexpr int32_t kRegisterBodyMaxStructs = 8;
constexpr int32_t kRegisterBodyMaxInstructions = 4096;
