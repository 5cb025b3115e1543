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
    }
    const CCodeBlock* GetBlock() const { return m_block; }

private:
    CPath m_program;
    std::string m_method;
    int32_t m_index = 0;
    const CCodeBlock* m_block = nullptr;
    const void* m_source = nullptr;
    uint32_t m_generation = 0;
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

private:
    [[noreturn]] static void FailNegativeWait();
    void PushCall(std::unique_ptr<CExecFrame> frame);
    template <class Resolve>
    const CInstruction* FetchWith(Resolve resolve);

    std::unique_ptr<CExecFrame> m_current;
    bool m_stopped = false;
    int32_t m_wait = 0;
    std::vector<std::unique_ptr<CExecFrame>> m_saved; // callers, most recent last; may hold null
};
