#include "core/CFrameTimer.h"

#include "core/Timing.h"

#include <cmath>

CFrameTimer::CFrameTimer() : m_lastFrameTime(GetTimeMs()) {}

void CFrameTimer::Start(uint32_t fps) {
    m_lastFrameTime = GetTimeMs();
    m_fps = fps;
    if (fps != 0) {
        m_frameLength = 1000.0 / fps;
        m_accumulator = 0;
    }
}

void CFrameTimer::WaitNextFrame() {
    if (m_fps == 0)
        return;
    m_accumulator = std::fmod(m_accumulator, 1.0) + m_frameLength;
    const uint32_t target = static_cast<uint32_t>(m_accumulator);
    const uint32_t now = GetTimeMs();
    const uint32_t elapsed = now - m_lastFrameTime;
    if (target <= elapsed) {
        m_lastFrameTime = now;
        return;
    }
    // One absolute sleep to the due time on the monotonic clock: it wakes
    // within the system's timer slack and burns no processor time waiting.
    const uint32_t due = m_lastFrameTime + target;
    while (GetTimeMs() - m_lastFrameTime < target)
        SleepUntilMs(due);
    // Advance by the due time, not the moment the sleep ended, so errors do
    // not add up over frames.
    m_lastFrameTime = due;
}

void CFrameTimer::ResetClock() { m_lastFrameTime = GetTimeMs(); }

CFrameTimer& GetFrameTimer() {
    static CFrameTimer timer;
    return timer;
}
