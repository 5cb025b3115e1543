#pragma once
#include "app/CStageBase.h"
#include "core/CPath.h"
#include "script/runtime/CScriptHostBase.h"
#include "script/value/CCommand.h"
#include "stage/EngineBuiltins.h"

#include <cstdint>

// Runs one compiled script scene as an entry of the stage stack: its
// programs, main execution, threads, command batch and clock. Update
// advances them in slices that end exactly at the next wake-up, so a script
// runs as far as it can in zero time and every wait wakes on its millisecond.
//
// TODO(#20): the decor tree (root decor, dirty tiles, hit tests, carried
// decors) joins when the decor library is in the tree; until then a stage
// draws nothing.
class CStage : public CStageBase, public CScriptHostBase, public CBuiltinStageContext {
public:
    // `call` names the function run at Start (normally "Main") with its
    // named parameters as arguments; an empty path starts no script.
    CStage(const CPath& scriptPath, const CCommand& call);
    ~CStage() override;

    // CStageBase
    void Enter(CStageManager& manager) override; // Start
    void Teardown() override;                    // End
    void Suspend() override;
    void Resume() override;
    void UpdateFrame(uint32_t elapsedMs) override;
    CStageBase* Clone() const override;
    int GetStageKind() const override { return 1; }
    bool IsStage() const override { return true; }

    // Starts `call` of the program at `path` on a fresh main execution and
    // runs it up to its first wait.
    void RunFunction(const CPath& path, const CCommand& call);
    // Advances everything by `milliseconds` of stage time.
    void Update(int32_t milliseconds) override;
    // What the scene does with an order of a step or a request; nothing here.
    virtual void ExecuteSystemOrder(const CCommand& order) { (void)order; }

    // CScriptHost: the rest of the frame's time is dropped, unless a movie or
    // the sound clock drives time; the next frame then counts 17 ms.
    void YieldFrame() override;

    // CBuiltinStageContext
    bool IsFirstRunning() const override { return m_firstRunning; }
    uint32_t GetStageClock() const override { return static_cast<uint32_t>(GetClock() - m_clockStart); }
    int32_t GetHostVersion() const override { return kStageHostVersion; }

    const CPath& GetPath() const { return m_path; }
    const CCommand& GetCall() const { return m_call; }

protected:
    const CModuleMap* GetModuleMap() const override { return &GetEngineBuiltins(); }

private:
    CPath m_path;
    CCommand m_call;
    bool m_firstRunning = false;
    bool m_started = false;
    int64_t m_clockStart = 0;
};
