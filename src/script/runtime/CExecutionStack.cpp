/*
 * Keeps the call frames of a running script and hands out its instructions one at a time. The
 * running frame is m_current, its callers wait in m_saved with the newest last, and ended frames
 * move to m_spare for reuse by later calls. Both fetch methods share FetchWith and differ only in
 * how a frame finds its block; a block that runs out returns to its caller until no frame is left
 * and the stack stops. CRunningStackScope notes which stack runs on the thread, so that a fault
 * can be given a script file and line.
 */
#include "script/runtime/CExecutionStack.h"

#include "core/ErrorCause.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "script/runtime/CProgramTable.h"
#include "script/runtime/FlatRegion.h"
#include "script/runtime/ScriptCalls.h"

namespace {
constexpr int kSourceStack = 20576;

// Null while no CRunningStackScope is alive on this thread.
thread_local const CExecutionStack* t_running = nullptr;

// The file comes from the instruction if it carries one, otherwise from the frame's program path.
// An empty file name counts as no position.
bool PositionOf(const CExecutionStack& stack, CScriptPosition& position) {
    const CExecFrame* frame = nullptr;
    const CInstruction* instruction = stack.GetRunningInstruction(&frame);
    if (!instruction || !frame) return false;
    position.file = instruction->GetSourceFile() ? *instruction->GetSourceFile() : frame->GetProgram().GetText();
    position.line = instruction->GetSourceLine();
    return !position.file.empty();
}

bool RunPosition(CScriptPosition& position) { return t_running && PositionOf(*t_running, position); }

// Takes over the method and the place in it, but not the resolved block, which the copy has to
// look up for itself.
std::unique_ptr<CExecFrame> CopyFrame(const CExecFrame* frame) {
    if (!frame) return nullptr;
    auto copy = std::make_unique<CExecFrame>(frame->GetProgram(), frame->GetMethod());
    copy->SetIndex(frame->GetIndex());
    return copy;
}
} // namespace

void CExecFrame::Reuse(const CPath& program, const std::string& method) {
    m_program = program;
    m_method.assign(method);
    m_index = 0;
    // A recycled frame must forget its block and the source it was resolved from, or it would go
    // on running the method it held before.
    m_block = nullptr;
    m_source = nullptr;
    m_generation = 0;
}

// Answers a 0 or 1 flag, not the number of regions. The frame's block must already be resolved.
int8_t CExecFrame::CountRegions() const { return m_block->GetFlatTable().GetRegionCount() > 0 ? 1 : 0; }

CExecutionStack::CExecutionStack(const CExecutionStack& other)
    : m_current(CopyFrame(other.m_current.get())), m_stopped(other.m_stopped), m_wait(other.m_wait) {
    for (const auto& frame : other.m_saved) m_saved.push_back(CopyFrame(frame.get()));
    // Spare frames are not copied, but room for all copied frames is reserved, as Recycle relies
    // on it.
    m_spare.reserve(m_saved.size() + 1);
}

void CExecutionStack::PushCall(const CPath& program, const std::string& method) {
    // Method calls do not recurse natively, but an endless chain of calls
    // would grow without bound; it is a script fault like any other.
    if (GetDepth() >= kMaxCallDepth) ThrowScriptDepthError();
    std::unique_ptr<CExecFrame> frame;
    if (m_spare.empty()) {
        // Room for every frame there will then be, so that keeping an ended
        // frame (Recycle) never allocates and a return or stop cannot fail.
        const size_t frames = m_saved.size() + 2;
        // With 3 saved frames there will be 5: those, the current one and the new one. If the
        // capacity is 4, it grows to max(5, 8) = 8, so deepening calls do not reserve each time.
        if (m_spare.capacity() < frames) m_spare.reserve(std::max(frames, 2 * m_spare.capacity()));
        frame = std::make_unique<CExecFrame>(program, method);
    } else {
        // Moving a spare back into use leaves the total number of frames unchanged, so the
        // reserved room still suffices.
        frame = std::move(m_spare.back());
        m_spare.pop_back();
        frame->Reuse(program, method);
    }
    ++m_changes;
    m_stopped = false;
    // The first call on an empty stack saves a null pointer here. When that call ends, PopFrame
    // makes the null current again, which ends the loop in FetchWith.
    m_saved.push_back(std::move(m_current));
    m_current = std::move(frame);
}

void CExecutionStack::Recycle(std::unique_ptr<CExecFrame> frame) {
    // Within the room PushCall reserved: no allocation here.
    if (frame) m_spare.push_back(std::move(frame));
}

void CExecutionStack::Start(const std::string& method) {
    if (m_current) PushCall(m_current->GetProgram(), method);
    else PushCall(CPath(), method);
}

void CExecutionStack::StartInProgram(const CPath& program, const std::string& method) { PushCall(program, method); }

void CExecutionStack::PopFrame() {
    if (m_saved.empty()) {
        Stop();
        return;
    }
    ++m_changes;
    m_stopped = false;
    std::unique_ptr<CExecFrame> ended = std::move(m_current);
    m_current = std::move(m_saved.back());
    m_saved.pop_back();
    Recycle(std::move(ended));
}

void CExecutionStack::Stop() {
    ++m_changes;
    m_stopped = true;
    m_wait = 0;
    Recycle(std::move(m_current));
    for (auto& frame : m_saved) Recycle(std::move(frame));
    m_saved.clear();
}

// Null from the block means the index is past its end, so the frame is popped and its caller
// continues; one fetch may end several frames. The index moves on before the instruction runs, so
// a caller resumes after its call.
template <class Resolve>
const CInstruction* CExecutionStack::FetchWith(Resolve resolve) {
    // A pending wait also answers null but keeps the frames, so null alone does not mean that the
    // script has ended.
    if (m_stopped || m_wait > 0) return nullptr;
    while (m_current) {
        const CInstruction* instruction = resolve(*m_current)->GetInstruction(m_current->GetIndex());
        if (instruction) {
            m_current->SetIndex(m_current->GetIndex() + 1);
            return instruction;
        }
        PopFrame();
    }
    Stop();
    return nullptr;
}

const CInstruction* CExecutionStack::FetchNext(const CProgramTable& table) {
    // The block the frame remembers is checked here, without a call.
    return FetchWith([&table](CExecFrame& frame) {
        // The remembered block counts only for this table at its present generation; after a
        // change of either, the table resolves the frame again.
        if (frame.HasBlock(&table, table.GetGeneration())) return frame.GetBlock();
        return table.ResolveBlock(frame);
    });
}

const CInstruction* CExecutionStack::FetchNextInClass(const CScriptClass* scriptClass) {
    return FetchWith([scriptClass](CExecFrame& frame) {
        // The class itself is the key, with a constant generation of 0, so a block is looked up
        // once per frame and class.
        if (!frame.HasBlock(scriptClass, 0)) {
            const CCodeBlock* block = scriptClass ? scriptClass->FindMethod(frame.GetMethod()) : nullptr;
            if (!block) ThrowRuntimeInternal(20558, 48);
            frame.SetBlock(block, scriptClass, 0);
        }
        return frame.GetBlock();
    });
}

void CExecutionStack::FailNegativeWait() { ThrowRuntimeInternal(kSourceStack, 226); }

void CExecutionStack::AddWait(int32_t milliseconds) {
    if (milliseconds < 0) ThrowRuntimeInternal(kSourceStack, 234);
    // Saturate: a wait past 2^31 ms (24 days) is as good as forever.
    m_wait = milliseconds > INT32_MAX - m_wait ? INT32_MAX : m_wait + milliseconds;
}

CPath CExecutionStack::GetCurrentPath() const { return m_current ? m_current->GetProgram() : CPath(); }

std::string CExecutionStack::GetCurrentFunction() const {
    return m_current ? m_current->GetMethod() : std::string();
}

const CInstruction* CExecutionStack::GetRunningInstruction(const CExecFrame** frame) const {
    // A call just made has fetched nothing yet: its caller's call runs.
    auto running = [](const CExecFrame* f) -> const CInstruction* {
        // The index is already one past the fetched instruction: 3 means instruction 2 is running,
        // 0 that nothing was fetched. Saved entries can be null, hence the first test.
        if (!f || !f->GetBlock() || f->GetIndex() <= 0) return nullptr;
        return f->GetBlock()->GetInstruction(f->GetIndex() - 1);
    };
    if (const CInstruction* instruction = running(m_current.get())) {
        if (frame) *frame = m_current.get();
        return instruction;
    }
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (const CInstruction* instruction = running(it->get())) {
            if (frame) *frame = it->get();
            return instruction;
        }
    }
    return nullptr;
}

CRunningStackScope::CRunningStackScope(const CExecutionStack& stack)
    : m_previous(t_running), m_exceptions(std::uncaught_exceptions()) {
    SetRunPositionProvider(&RunPosition);
    t_running = &stack;
}

CRunningStackScope::~CRunningStackScope() {
    // Compared with the count at construction, as a scope opened during unwinding already starts
    // above zero. Only a scope left by a new exception records a position, and it must do so
    // before t_running goes back to the outer stack.
    if (std::uncaught_exceptions() > m_exceptions && t_running) {
        CScriptPosition position;
        if (PositionOf(*t_running, position)) KeepFaultPosition(position);
    }
    t_running = m_previous;
}
