#pragma once
// Compiled function bodies: a function's instructions sorted once into a
// table of steps, one per instruction, each saying how the body's loop runs
// it: a jump with its target worked out, a branch whose condition cannot
// change anything decided in the body's own environment (the value read
// where it lies), a block's end, a scope step, a return, an assignment to a
// local or to a member of one and a declaration made over the call's slots
// (the local found by the slot the compiler gave it), or the node run as
// the tree runs it. The table holds no state of a run: one table serves
// every host and every depth of recursion.
#include "script/runtime/RegisterBody.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAssignExpr;
class CCodeBlock;
class CCodeNode;
class CExprNode;
class CNameExpr;
class CSlotStatement;

// Compiled bodies are on by default; tests turn them off to compare both
// ways over the same programs.
void SetCompiledBodies(bool enabled);
bool GetCompiledBodies();
extern bool g_compiledBodies;
// How many branch steps compiled bodies have decided in place on the
// calling thread (tests see from it that the compiled form did run).
uint64_t GetCompiledBranchRuns();
void CountCompiledBranch();
// How many assignments and declarations compiled bodies have made over
// their slots on the calling thread.
uint64_t GetCompiledSlotStatementRuns();
void CountCompiledSlotStatement();

class CCompiledBody {
public:
    enum class EStep : uint8_t {
        kTree,        // the node, run as the tree runs a statement
        kJump,        // the index goes to `target`
        kInlineJump,  // a branch or switch the node decides itself
        kBranch,      // `condition` (pure) decides; false goes to `target`
        kBlockEnd,    // a block's end marker: counted, nothing done
        kScope,       // opens or closes a block of the locals
        kReturnValue, // returns `condition`'s value
        kReturnLocal, // returns `condition`, a name the compiler bound to a local
        kReturn,      // returns nothing
        kAssign,      // `assign`, its local `local` found by its slot
        kDeclare,     // `statement` declares what `condition` (null: none) gives
    };
    struct CStep {
        EStep kind = EStep::kTree;
        int32_t target = 0;
        const CCodeNode* node = nullptr;
        const CExprNode* condition = nullptr;
        const CSlotStatement* statement = nullptr;
        const CAssignExpr* assign = nullptr;
        const CNameExpr* local = nullptr;
    };

    explicit CCompiledBody(const CCodeBlock& block);
    const CStep& At(int32_t index) const { return m_steps[static_cast<size_t>(index)]; }
    int32_t GetStepCount() const { return static_cast<int32_t>(m_steps.size()); }
    // The body over registers, or null when the function is not one that
    // only reads its parameters and writes its own locals.
    const CRegisterBody* GetRegisterBody() const { return m_registers.get(); }

private:
    std::vector<CStep> m_steps;
    std::unique_ptr<CRegisterBody> m_registers;
};
