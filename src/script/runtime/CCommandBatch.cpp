/*
 * Runs the instructions of a script batch ahead of time, keeps the decor and sound commands among
 * them, and later executes those together. Begin collects through PrefetchBatch and Collect, then
 * lists the resources to load; CheckPending loads them step by step, and Run or RunAndWait plays
 * the block. When collecting is off or the host does not allow it, the instructions run as usual
 * and End adds the batch's duration as a wait.
 */
#include "script/runtime/CCommandBatch.h"

#include "script/runtime/CExecutionStack.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/CScriptThread.h"
#include "script/runtime/DecorPaths.h"

namespace {
constexpr int kSourceBatch = 20651;
bool g_enabled = true;

// A path below the batch's base path; an empty path is the base itself (a
// control's constructor addressing the control).
std::string BelowPrefix(const std::string& prefix, const std::string& path) {
    // Prefix "a" with path "b" gives "a/b", and with an empty path "a"; PrefetchBatch starts with
    // no prefix, so its paths stay unchanged.
    if (prefix.empty()) return path;
    return path.empty() ? prefix : prefix + "/" + path;
}
} // namespace

// Read only when a batch begins, so a change does not affect one already collected.
void CCommandBatch::SetEnabled(bool enabled) { g_enabled = enabled; }
bool CCommandBatch::IsEnabled() { return g_enabled; }

void CCommandBatch::Close() {
    m_open = false;
    m_collecting = false;
    m_waiting = false;
    // These are raw pointers obtained from the block's nodes, so they go before the block does.
    m_pending.clear();
    m_block.Clear();
}

void CCommandBatch::Begin(int32_t duration) {
    Close();
    if (g_enabled) {
        if (duration == 0) {
            m_duration = 0;
            return;
        }
        if (m_host->AllowsBatch()) {
            PrefetchBatch();
            // Must come before m_waiting is set, because ScanPending does nothing while it is
            // true.
            ScanPending();
            m_open = true;
            // Set after the prefetch, since an End met while collecting resets the duration to 0.
            m_duration = duration;
            m_elapsed = 0;
            m_waiting = true;
            m_host->YieldFrame();
            return;
        }
    }
    if (duration != 0) m_host->YieldFrame();
    m_duration = duration;
}

void CCommandBatch::End() {
    // While collecting, End adds no wait; clearing m_collecting below is what stops the prefetch
    // loop.
    if (!m_collecting) m_host->GetExecutionStack().AddWait(m_duration);
    m_duration = 0;
    m_collecting = false;
}

void CCommandBatch::PrefetchBatch() {
    m_collecting = true;
    CExecutionStack& stack = m_host->GetExecutionStack();
    int32_t counter = 0;
    // Besides End, a stopped stack, a wait of at least 1 or the lack of a further instruction
    // closes the collection.
    while (m_collecting && !stack.IsStopped() && stack.GetWait() < 1) {
        const CInstruction* instruction = stack.FetchNext(m_host->GetProgramTable());
        if (!instruction) break;
        Collect(*m_host, m_block, std::string(), *instruction);
        CountLoopStep(counter, kSourceBatch, 333);
    }
    m_collecting = false;
}

void CCommandBatch::Collect(CScriptHost& host, CCodeBlock& target, const std::string& prefix,
                            const CInstruction& instruction) {
    const CCodeNode& node = *instruction.GetNode();
    switch (node.Kind()) {
    case ENodeKind::kLoopMarker: return;
    // Stack nodes and ordinary steps take effect during collection, so they run before any decor
    // command kept in the block, even one that precedes them in the script.
    case ENodeKind::kStack: node.Execute(host.GetExecutionStack()); return;
    case ENodeKind::kStep: {
        CCodeBlock expanded;
        if (node.Expand(host, expanded)) {
            for (int32_t i = 0; i < expanded.GetInstructionCount(); ++i) {
                Collect(host, target, prefix, *expanded.GetInstruction(i));
            }
            return;
        }
        if (node.ClassId() == kNodeSoundStep) {
            if (!node.CollectAhead(host, target, std::string())) target.AppendNode(node.Clone());
            return;
        }
        node.Execute(host);
        return;
    }
    default: break;
    }
    const CVariant& operand = instruction.GetOperand();
    if (node.ClassId() == kNodeCreateDecor) {
        const std::string& path = operand.GetString();
        // When the node prepares nothing ahead, the creation falls through and is kept as an
        // ordinary labelled command.
        if (node.CollectAhead(host, target, BelowPrefix(prefix, path))) return;
    }
    if (operand.GetCode() == kTypeString) {
        target.AppendLabeledNode(BelowPrefix(prefix, operand.GetString()), node.Clone());
    } else if (IsDecorTargetType(operand.GetType())) {
        target.AppendValue(operand, node.Clone());
    } else {
        ThrowRuntimeInternal(kSourceBatch, 280);
    }
}

void CCommandBatch::ScanPending() {
    if (m_waiting) return;
    for (int32_t i = 0; i < m_block.GetInstructionCount(); ++i) {
        if (CPendingObject* pending = m_block.GetInstruction(i)->GetNode()->GetPending()) {
            m_pending.push_back(pending);
        }
    }
}

// Makes at most one Load call each time: three objects that each answer 0 need three calls before
// the waiting ends.
void CCommandBatch::CheckPending() {
    if (!m_open || !m_waiting) return;
    if (m_pending.empty()) {
        m_waiting = false;
        return;
    }
    if (m_pending.front()->Load() == 0) {
        m_pending.pop_front();
        if (m_pending.empty()) m_waiting = false;
    } else {
        m_waiting = false;
    }
}

void CCommandBatch::RunCollected() {
    // Running may start another batch; run from a block of our own.
    CCodeBlock block;
    block.AppendBlock(m_block);
    for (int32_t i = 0; i < block.GetInstructionCount(); ++i) {
        const CInstruction& instruction = *block.GetInstruction(i);
        m_host->ExecuteNode(instruction.GetOperand(), *instruction.GetNode());
    }
}

int32_t CCommandBatch::Run(int32_t milliseconds) {
    if (m_waiting) {
        for (CPendingObject* pending : m_pending) (void)pending->Load();
        m_waiting = false;
    }
    // Cleared before the block runs, because a command in it may begin a new batch, whose open
    // state must survive.
    m_open = false;
    m_pending.clear();
    RunCollected();
    m_host->YieldFrame();
    // With a duration of 500, 200 elapsed and 16 passed in, the answer is 316.
    return m_duration + milliseconds - m_elapsed;
}

int32_t CCommandBatch::RunAndWait(int32_t milliseconds) {
    m_open = false;
    if (!m_waiting) m_pending.clear();
    RunCollected();
    // Only the remainder is waited for: 200 elapsed of 500 adds 300, and a batch already past its
    // duration adds nothing.
    if (m_elapsed < m_duration) m_host->GetExecutionStack().AddWait(m_duration - m_elapsed);
    return milliseconds;
}
