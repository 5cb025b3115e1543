#pragma once
#include <cstdint>

// Paces the main loop at a frame rate. Frame lengths are whole milliseconds
// whose fractions are carried over, so 60 per second gives 16, 17, 17 ms.
class CFrameTimer {
public:
    CFrameTimer(); // 60 per second, timed from now
    virtual ~CFrameTimer() = default;

    // Times frames from now. 0 turns pacing off and keeps the frame length.
    void Start(uint32_t fps);
    // Blocks until the next frame is due. A late frame is not caught up: the
    // next one is timed from now. Sleeps to the due time; never polls.
    void WaitNextFrame();
    // Forgets time spent away (the window was inactive).
    void ResetClock();

    uint32_t GetFps() const { return m_fps; }
    double GetFrameLength() const { return m_frameLength; }
    uint32_t GetLastFrameTime() const { return m_lastFrameTime; }

private:
    uint32_t m_fps = 60;
    double m_frameLength = 1000.0 / 60;
    double m_accumulator = 0;
    uint32_t m_lastFrameTime = 0;
};

// The engine's frame timer.
CFrameTimer& GetFrameTimer();
