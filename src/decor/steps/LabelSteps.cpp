/*
 * Moves the running script frame to a label, either at once or after a condition picks one of two.
 * Both steps find the code block of the current frame, turn the label into an instruction index
 * there and write that index into the frame. A failed lookup does not return, so the frame stays
 * where it was.
 */
#include "decor/steps/LabelSteps.h"

#include "core/ErrorBox.h"
#include "script/runtime/CExecutionStack.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/CScriptProgram.h"

namespace {
constexpr int kSourceJump = 20303;
constexpr int kSourceBranch = 20301;

[[noreturn]] void InternalError(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

[[noreturn]] void SyntaxError(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Sintax Error", "スクリプト解析中に不正な処理を行いました");
}

// The code block the running frame executes: looked up by the frame's
// program and function name; missing ones are the step's Internal Errors.
const CCodeBlock& RunningBlock(CScriptHost& host, int sourceFile, int programLine, int functionLine) {
    // With no current frame the program stays null, so that case ends in the first error as well.
    const CExecFrame* frame = host.GetExecutionStack().GetCurrent();
    CScriptProgram* program = frame ? host.GetProgramTable().Find(frame->GetProgram()) : nullptr;
    if (!program) InternalError(sourceFile, programLine);
    const CCodeBlock* block = program->GlobalClass().FindMethod(frame->GetMethod());
    // A frame running a class's method knows its block.
    if (!block) block = frame->GetBlock();
    if (!block) InternalError(sourceFile, functionLine);
    return *block;
}

void JumpTo(CScriptHost& host, int32_t index) {
    CExecutionStack& stack = host.GetExecutionStack();
    stack.SetStopped(false);
    // RunningBlock must have run before, since it rules out a null current frame.
    stack.GetCurrent()->SetIndex(index);
}
} // namespace

void CLabelJumpStep::Execute(CScriptHost& host) const {
    const CCodeBlock& block = RunningBlock(host, kSourceJump, 57, 60);
    const int32_t index = block.FindLabel(m_label);
    if (index < 0) InternalError(kSourceJump, 63);
    JumpTo(host, index);
}

void CLabelBranchStep::Execute(CScriptHost& host) const {
    CVariant value;
    host.Evaluate(value, m_condition);
    // Nothing is converted to bool: an empty result and one of another type are both errors.
    if (value.IsEmpty()) SyntaxError(kSourceBranch, 59);
    if (value.GetCode() != kTypeBool) SyntaxError(kSourceBranch, 61);
    const CCodeBlock& block = RunningBlock(host, kSourceBranch, 66, 69);
    const bool chosen = value.GetBool();
    const std::string& label = chosen ? m_true : m_false;
    // The block lookup above has already run, so a missing program or function is an error even
    // when the chosen label is empty.
    if (label.empty()) return;
    const int32_t index = block.FindLabel(label);
    if (index < 0) InternalError(kSourceBranch, chosen ? 77 : 87);
    JumpTo(host, index);
}
