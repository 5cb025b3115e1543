#pragma once
#include "script/runtime/CScriptProgram.h"

#include <cstdint>
#include <list>
#include <string>

class CScriptHost;

// The commands of a "ready" block, collected so that they run together once
// the pictures and sounds they need are loaded and the block's time is up.
class CCommandBatch {
public:
    CCommandBatch() = default;
    CCommandBatch(const CCommandBatch&) = delete;
    CCommandBatch& operator=(const CCommandBatch&) = delete;

    void SetHost(CScriptHost* host) { m_host = host; }
    // The batch option of the system configuration (IsReadyable).
    static void SetEnabled(bool enabled);
    static bool IsEnabled();

    // The begin step of a ready block.
    void Begin(int32_t duration);
    // The end step: without collecting, the host waits the duration.
    void End();
    // Runs the batch when its time is up; answers the part of the
    // milliseconds up to the batch's end.
    int32_t Run(int32_t milliseconds);
    // Runs the batch early; the rest of its time becomes a wait.
    int32_t RunAndWait(int32_t milliseconds);
    // Carries out or defers one instruction into `target`.
    static void Collect(CScriptHost& host, CCodeBlock& target, const std::string& prefix,
                        const CInstruction& instruction);
    // Asks the first pending object to load (one per frame, before the
    // update); waiting ends when all are loaded or one refuses.
    void CheckPending();
    // StopScript: closes any batch.
    void Close();

    bool IsOpen() const { return m_open; }
    bool IsWaiting() const { return m_waiting; }
    bool IsCollecting() const { return m_collecting; }
    int32_t GetDuration() const { return m_duration; }
    int32_t GetElapsed() const { return m_elapsed; }
    void AddElapsed(int32_t milliseconds) { m_elapsed += milliseconds; }
    const CCodeBlock& GetBlock() const { return m_block; }
    int32_t GetPendingCount() const { return static_cast<int32_t>(m_pending.size()); }

private:
    void PrefetchBatch();
    void ScanPending();
    void RunCollected();

    CScriptHost* m_host = nullptr;
    bool m_waiting = false;
    std::list<CPendingObject*> m_pending;
    CCodeBlock m_block;
    bool m_open = false;
    bool m_collecting = false;
    int32_t m_duration = 0;
    int32_t m_elapsed = 0;
};
