/*
 * Turns a compiled flow method into a line of short words for comparison, and steps such a method
 * node by node without a scene. The runner keeps its place in m_frame, which nodes reach through
 * GetFlowState, and ends when a node stops it, when Finish was called or when the position leaves
 * the block.
 */
#include "FlowTestSupport.h"

std::string DumpFlowMethod(const CStatementBlock& block) {
    std::string out;
    for (int32_t i = 0; i < block.GetCount(); ++i) {
        const CFlowNode* node = block.GetAt(i);
        std::string word;
        if (const auto* branch = dynamic_cast<const CFlowBranchNode*>(node)) {
            word = "B" + std::to_string(branch->GetSkip());
        } else if (const auto* choice = dynamic_cast<const CFlowSwitchNode*>(node)) {
            word = "W";
            // Cases 1 and 2 with skips 4 and 7 and a default of 9 give W1:4,2:7,|9; without cases
            // it is W|9.
            for (const auto& [value, skip] : choice->GetCases()) word += value.ToText() + ":" + std::to_string(skip) + ",";
            word += "|" + std::to_string(choice->GetDefaultSkip());
        } else if (const auto* jump = dynamic_cast<const CFlowJumpNode*>(node)) {
            word = "J" + std::to_string(jump->GetDistance());
        } else if (const auto* scope = dynamic_cast<const CFlowScopeNode*>(node)) {
            word = "S" + std::to_string(scope->GetOperation()) + ":" + std::to_string(scope->GetTag());
        } else if (const auto* placeholder = dynamic_cast<const CFlowPlaceholderNode*>(node)) {
            word = "P" + placeholder->GetWord();
        } else if (const auto* trace = dynamic_cast<const CFlowTraceNode*>(node)) {
            word = "T" + trace->GetText();
        } else if (const auto* episode = dynamic_cast<const CFlowEpisodeNode*>(node)) {
            // Indexed by the sub kind, so the letters must keep this order and the value must lie
            // within 0 to 5.
            static const char kLetters[] = "QAMVKG";
            word = std::string(1, kLetters[episode->GetSubKind()]) + episode->GetLabel();
            if (const auto* mark = dynamic_cast<const CFlowEpisodeMarkNode*>(node)) word += mark->episode;
        } else {
            switch (node->GetKind()) {
            case kFlowExpression: word = "E"; break;
            case kFlowDeclare: word = "D"; break;
            case kFlowFinish: word = "F"; break;
            case kFlowDeferred: word = "L" + node->GetLabel(); break;
            default: word = "?" + std::to_string(node->GetKind()); break;
            }
        }
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

bool CFlowTestRunner::Run(const CStatementBlock& block, int64_t limit) {
    while (!finished && m_frame.position >= 0 && m_frame.position < block.GetCount()) {
        // Counted before the step: with a limit of 2, two nodes run and the third pass returns
        // false.
        if (++steps > limit) return false;
        // The position moves on before Step, so a node that changes it starts from the index after
        // its own.
        const CFlowNode* node = block.GetAt(m_frame.position++);
        if (node->Step(*this) == kFlowStepStop) break;
    }
    return true;
}
