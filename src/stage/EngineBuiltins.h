#pragma once
#include <cstdint>
#include <string>

class CModuleMap;
class CThreadList;

// Source-file number of the stage, its host side and the engine built-ins.
constexpr int kStageFile = 20594;
// The version that stages report to the compiler and to their decors.
constexpr int32_t kStageHostVersion = 604;

// What the engine built-ins read of the stage a call arrives through.
class CBuiltinStageContext {
public:
    virtual ~CBuiltinStageContext() = default;
    virtual bool IsFirstRunning() const = 0;
    // Milliseconds of stage time since Start.
    virtual uint32_t GetStageClock() const = 0;
    // 604 for stages; 602 or less selects the older screen-mode words.
    virtual int32_t GetHostVersion() const = 0;
    // The word the last scene this stage called returned with ("" before
    // any returned): how the script learns whether the player left it.
    virtual std::string GetReturnedResult() const { return {}; }
};

// Fills the engine's map of built-in functions once per run (later calls do
// nothing) and returns it. Stages consult it after the script's own
// functions.
const CModuleMap& RegisterEngineBuiltins();
const CModuleMap& GetEngineBuiltins();

// Whether sound output is usable; the sound subsystem clears it when its
// start-up check finds no device. True until then.
bool IsValidSound();
void SetValidSound(bool valid);

// A percent as a setting of 0..100: rounded half up, NaN as 0.
int32_t PercentToSetting(double percent);
