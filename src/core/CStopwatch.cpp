#include "core/CStopwatch.h"

#include "core/Timing.h"

CStopwatch::CStopwatch() : m_startTime(GetTimeMs()) {}

void CStopwatch::Restart() {
    m_startTime = GetTimeMs();
    m_pauseTime = 0;
    m_pauseCount = 0;
}

uint32_t CStopwatch::Elapsed() const {
    return (m_pauseCount > 0 ? m_pauseTime : GetTimeMs()) - m_startTime;
}

void CStopwatch::Pause() {
    if (m_pauseCount++ == 0)
        m_pauseTime = GetTimeMs();
}

void CStopwatch::Resume() {
    // An unmatched Resume is ignored rather than driving the count negative,
    // which would freeze the stopwatch in the paused state for good.
    if (m_pauseCount <= 0)
        return;
    if (--m_pauseCount == 0)
        m_startTime += GetTimeMs() - m_pauseTime;
}
