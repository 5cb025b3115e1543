#include "core/CMessageDispatcher.h"

#include <algorithm>

int32_t CMessageDispatcher::Dispatch(CPlatformWindow* window, UINT message, WPARAM wParam,
                                     LPARAM lParam) {
    if (m_depth == 0) m_removalPending = false;
    ++m_depth;
    int32_t result = 0;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (!it->alive) continue;
        result = it->listener->OnMessage(window, message, wParam, lParam);
        if (result != 0) break;
    }
    --m_depth;
    if (m_depth == 0 && m_removalPending) {
        m_entries.remove_if([](const CEntry& e) { return !e.alive; });
        m_removalPending = false;
    }
    return result;
}

void CMessageDispatcher::AddListener(CWindowListener* listener, int32_t priority) {
    // Before the first entry of lower priority: after all equal or higher ones.
    auto place = std::find_if(m_entries.begin(), m_entries.end(),
                              [priority](const CEntry& e) { return e.priority < priority; });
    m_entries.insert(place, CEntry{true, listener, priority});
}

void CMessageDispatcher::MarkDead(CWindowListener* listener) {
    for (CEntry& entry : m_entries) {
        if (listener == nullptr || entry.listener == listener) entry.alive = false;
    }
    if (m_depth > 0) {
        m_removalPending = true;
    } else {
        m_entries.remove_if([](const CEntry& e) { return !e.alive; });
    }
}

void CMessageDispatcher::RemoveListener(CWindowListener* listener) {
    if (listener) MarkDead(listener);
}

void CMessageDispatcher::RemoveAll() { MarkDead(nullptr); }

size_t CMessageDispatcher::GetCount() const {
    return static_cast<size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [](const CEntry& e) { return e.alive; }));
}
