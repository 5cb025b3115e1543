#include "core/CMessageDispatcher.h"

#include <algorithm>

int32_t CMessageDispatcher::Dispatch(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                     CHoverFilter* hover) {
    if (hover && s_hoverIndex && hover->Splits()) return DispatchSplit(window, message, wParam, lParam, *hover);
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

void CMessageDispatcher::RefreshHoverIndex(CHoverFilter& hover) {
    const uint64_t reach = hover.GetReachVersion();
    if (m_hoverIndexMade && m_indexEntries == m_entriesVersion && m_indexReach == reach) return;
    m_hoverAlways.clear();
    m_hoverIndexed.clear();
    m_hoverByDecor.clear();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (!it->alive) continue;
        const void* decor = it->listener->GetHoverDecor();
        if (!decor || hover.AlwaysReaches(decor)) m_hoverAlways.push_back(it);
        else {
            m_hoverIndexed.push_back(it);
            m_hoverByDecor[decor].push_back(it);
        }
    }
    m_hoverIndexMade = true;
    m_indexEntries = m_entriesVersion;
    m_indexReach = reach;
}

int32_t CMessageDispatcher::DispatchSplit(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                          CHoverFilter& hover) {
    if (m_depth == 0) m_removalPending = false;
    ++m_depth;
    int32_t result = 0;
    // The last entry asked: the walk goes on after it in list order, as the
    // walk over every entry would (one added before it is not asked).
    bool asked = false;
    int32_t lastPriority = 0;
    uint64_t lastPlace = 0;
    const auto after = [&](CEntryIt e) {
        return !asked || e->priority < lastPriority || (e->priority == lastPriority && e->place > lastPlace);
    };
    const auto before = [](CEntryIt a, CEntryIt b) {
        return a->priority > b->priority || (a->priority == b->priority && a->place < b->place);
    };
    std::vector<CEntryIt> todo;
    std::vector<const void*> reached;
    for (bool again = true; again && result == 0;) {
        again = false;
        RefreshHoverIndex(hover);
        const uint64_t entries = m_entriesVersion, reach = hover.GetReachVersion();
        todo.clear();
        for (CEntryIt it : m_hoverAlways) {
            if (after(it)) todo.push_back(it);
        }
        // The walk over every entry first asks the filter for the decors it
        // reaches at the first entry that depends on them: asked here at
        // the same point, since what it finds may hang on what the
        // listeners before did.
        const auto dependent = std::partition_point(m_hoverIndexed.begin(), m_hoverIndexed.end(),
                                                    [&after](CEntryIt it) { return !after(it); });
        bool gathered = dependent == m_hoverIndexed.end();
        bool fetched = false;
        for (size_t i = 0; result == 0;) {
            if (!gathered && (i == todo.size() || before(*dependent, todo[i]))) {
                gathered = fetched = true;
                reached = hover.GetReachedDecors();
                for (const void* decor : reached) {
                    const auto found = m_hoverByDecor.find(decor);
                    if (found == m_hoverByDecor.end()) continue;
                    for (CEntryIt it : found->second) {
                        if (after(it)) todo.push_back(it);
                    }
                }
                std::sort(todo.begin() + static_cast<std::ptrdiff_t>(i), todo.end(), before);
                continue;
            }
            if (i == todo.size()) break;
            const CEntryIt it = todo[i++];
            if (!it->alive) continue;
            const void* decor = it->listener->GetIdleHoverDecor();
            if (decor && !hover.Reaches(decor)) continue;
            result = it->listener->OnMessage(window, message, wParam, lParam);
            hover.Delivered();
            asked = true;
            lastPriority = it->priority;
            lastPlace = it->place;
            if (result != 0) break;
            // What the listener did may change who is reached: gathered
            // again from here on.
            if (entries != m_entriesVersion || reach != hover.GetReachVersion() ||
                (fetched && reached != hover.GetReachedDecors())) {
                again = true;
                break;
            }
        }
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
    ++m_entriesVersion;
}

void CMessageDispatcher::MarkDead(CWindowListener* listener) {
    ++m_entriesVersion;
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
