#pragma once
#include "core/CPath.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCodeBlock;
class CInstruction;
class CProgramTable;
class CScriptClass;

// Deepest nesting of method calls on one stack; deeper calls end in the
// "Script Error" box instead of exhausting memory.
constexpr int32_t kMaxCallDepth = 4096;

// One active method call: the program (empty for a host's own class), the
// method's name and the index of the next instruction (32-bit). The method's
// block is resolved once and kept while its source stays unchanged.
class CExecFrame {
public:
    CExecFrame(const CPath& program, std::string method) : m_program(program), m_method(std::move(method)) {}

    // Makes a spare frame the start of a new call, as if newly made: the
    // method's text is copied into the storage the frame already has.
    void Reuse(const CPath& program, const std::string& method);

    const CPath& GetProgram() const { return m_program; }
    const std::string& GetMethod() const { return m_method; }
    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }

    bool HasBlock(const void* source, uint32_t generation) const {
        return m_block && m_source == source && m_generation == generation;
    }
    void SetBlock(const CCodeBlock* block, const void* source, uint32_t generation) {
        m_block = block;
        m_source = source;
        m_generation = generation;
        // A frame reused for the same block keeps its answer.
        if (block != m_regionsBlock || source != m_regionsSource || generation != m_regionsGeneration) {
            m_regions = kRegionsUnknown;
            m_regionsBlock = block;
            m_regionsSource = source;
            m_regionsGeneration = generation;
        }
    }
    const CCodeBlock* GetBlock() const { return m_block; }
    // Whether the block (which must be set) had flat regions when the frame
    // first asked, so a runner asks the block once, not per instruction.
    // The answer stays while the frame is bound to the same block from the
    // same source and generation, also across calls that reuse the frame.
    // A block that gains regions later only runs the slower way; one that
    // loses them is checked again where its regions are looked up.
    bool MayHaveRegions() {
        if (m_regions == kRegionsUnknown) [[unlikely]] m_regions = CountRegions();
        return m_regions != 0;
    }

private:
    static constexpr int8_t kRegionsUnknown = -1;
    int8_t CountRegions() const;

    CPath m_program;
    std::string m_method;
    int32_t m_index = 0;
    const CCodeBlock* m_block = nullptr;
    const void* m_source = nullptr;
    uint32_t m_generation = 0;
    int8_t m_regions = kRegionsUnknown;
    // What m_regions was asked of.
    const CCodeBlock* m_regionsBlock = nullptr;
    const void* m_regionsSource = nullptr;
    uint32_t m_regionsGeneration = 0;
};

// A host's method calls and its wait counter (milliseconds, never negative).
class CExecutionStack {
public:
    CExecutionStack() = default;
    CExecutionStack(const CExecutionStack& other);
    CExecutionStack& operator=(const CExecutionStack&) = delete;
    virtual ~CExecutionStack() = default;

    // Calls a method of the current frame's program (a frame must exist).
    void Start(const std::string& method);
    // Calls a method of the given program; works without a current frame.
    void StartInProgram(const CPath& program, const std::string& method);
    // Returns to the caller; the outermost return stops the stack.
    void PopFrame();
    void Stop();

    // The next instruction, or null when stopped, waiting or finished.
    const CInstruction* FetchNext(const CProgramTable& table);
    // The same with methods looked up in a class (threads on a class).
    const CInstruction* FetchNextInClass(const CScriptClass* scriptClass);

    void ReduceWait(int32_t milliseconds) {
        if (milliseconds < 0) FailNegativeWait();
        m_wait = milliseconds >= m_wait ? 0 : m_wait - milliseconds;
    }
    void AddWait(int32_t milliseconds);

    CPath GetCurrentPath() const;
    std::string GetCurrentFunction() const;

    bool IsStopped() const { return m_stopped; }
    void SetStopped(bool stopped) { m_stopped = stopped; }
    int32_t GetWait() const { return m_wait; }
    void SetWait(int32_t wait) { m_wait = wait; }
    CExecFrame* GetCurrent() const { return m_current.get(); }
    int32_t GetDepth() const { return static_cast<int32_t>(m_saved.size()); }
    // Counts every call, return and stop. Frames are reused, so a frame's
    // address does not tell whether the stack changed meanwhile; this does.
    uint64_t GetChangeCount() const { return m_changes; }

    // The instruction the stack runs now (the last one fetched by the
    // innermost frame that has fetched one), or null; with the frame.
    const CInstruction* GetRunningInstruction(const CExecFrame** frame = nullptr) const;

private:
    [[noreturn]] static void FailNegativeWait();
    void PushCall(const CPath& program, const std::string& method);
    // Keeps an ended frame for the next call.
    void Recycle(std::unique_ptr<CExecFrame> frame);
    template <class Resolve>
    const CInstruction* FetchWith(Resolve resolve);

    std::unique_ptr<CExecFrame> m_current;
    bool m_stopped = false;
    int32_t m_wait = 0;
    std::vector<std::unique_ptr<CExecFrame>> m_saved; // callers, most recent last; may hold null
    // Ended frames kept for reuse, so a call allocates nothing; never more
    // than the deepest stack so far.
    std::vector<std::unique_ptr<CExecFrame>> m_spare;
    uint64_t m_changes = 0;
};

// Marks `stack` as running on this thread while the scope lasts (scopes
// nest), so that a fault's box names the script file and line of the
// running statement. A fault that unwinds through the scope keeps that
// position for the box shown where it is caught.
class CRunningStackScope {
public:
    explicit CRunningStackScope(const CExecutionStack& stack);
    ~CRunningStackScope();
    CRunningStackScope(const CRunningStackScope&) = delete;
    CRunningStackScope& operator=(const CRunningStackScope&) = delete;

private:
    const CExecutionStack* m_previous;
    int m_exceptions;
};
