#include "core/CMessageDispatcher.h"

#include <algorithm>

int32_t CMessageDispatcher::Dispatch(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                     CHoverFilter* hover) {
    if (m_depth == 0) m_removalPending = false;
    ++m_depth;
    int32_t result = 0;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (!it->alive) continue;
        if (hover) {
            const void* decor = it->listener->GetIdleHoverDecor();
            if (decor && !hover->Reaches(decor)) continue;
        }
        result = it->listener->OnMessage(window, message, wParam, lParam);
        if (hover) hover->Delivered();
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
    if (!listener) return;
    // One count for every list, so places compare wherever a listener goes.
    static uint64_t s_lastPlace = 0;
    if (listener->m_place == 0) listener->m_place = ++s_lastPlace;
    // A listener coming back takes its own place; one added a second time
    // while it is still in the list is asked again after the others.
    const bool listed = std::any_of(m_entries.begin(), m_entries.end(),
                                    [listener](const CEntry& e) { return e.alive && e.listener == listener; });
    const uint64_t place = listed ? ++s_lastPlace : listener->m_place;
    // Before the first entry of lower priority or of equal priority and a
    // later place: after all higher ones and its equals that came before.
    auto at = std::find_if(m_entries.begin(), m_entries.end(), [priority, place](const CEntry& e) {
        return e.priority < priority || (e.priority == priority && e.place > place);
    });
    m_entries.insert(at, CEntry{true, listener, priority, place});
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
