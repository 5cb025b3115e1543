#pragma once
// Compiled function bodies: a function's instructions sorted once into a
// table of steps, one per instruction, each saying how the body's loop runs
// it: a jump with its target worked out, a branch whose condition cannot
// change anything decided in the body's own environment (the value read
// where it lies), a block's end, a scope step, a return, or the node run as
// the tree runs it. The table holds no state of a run: one table serves
// every host and every depth of recursion.
#include <cstdint>
#include <vector>

class CCodeBlock;
class CCodeNode;
class CExprNode;

// Compiled bodies are on by default; tests turn them off to compare both
// ways over the same programs.
void SetCompiledBodies(bool enabled);
bool GetCompiledBodies();
extern bool g_compiledBodies;
// How many branch steps compiled bodies have decided in place on the
// calling thread (tests see from it that the compiled form did run).
uint64_t GetCompiledBranchRuns();
void CountCompiledBranch();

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
    };
    struct CStep {
        EStep kind = EStep::kTree;
        int32_t target = 0;
        const CCodeNode* node = nullptr;
        const CExprNode* condition = nullptr;
    };

    explicit CCompiledBody(const CCodeBlock& block);
    const CStep& At(int32_t index) const { return m_steps[static_cast<size_t>(index)]; }
    int32_t GetStepCount() const { return static_cast<int32_t>(m_steps.size()); }

private:
    std::vector<CStep> m_steps;
};
