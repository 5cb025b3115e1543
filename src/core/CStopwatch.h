#pragma once
#include <cstdint>

// Measures milliseconds with nestable pauses; a paused span is not counted.
class CStopwatch {
public:
    CStopwatch();
    virtual ~CStopwatch() = default;

    void Restart();
    uint32_t Elapsed() const;
    void Pause();
    // Each Resume ends one Pause; the outermost one resumes counting.
    void Resume();
    bool IsPaused() const { return m_pauseCount > 0; }

private:
    uint32_t m_startTime;
    uint32_t m_pauseTime = 0;
    int32_t m_pauseCount = 0;
};
