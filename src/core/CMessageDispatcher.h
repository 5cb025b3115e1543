#pragma once
#include "platform/WindowMessages.h"

#include <cstddef>
#include <cstdint>
#include <list>

class CPlatformWindow;

// Receives window messages. A nonzero answer means "handled": it ends the
// dispatch and becomes the window procedure's result.
class CWindowListener {
public:
    CWindowListener() = default;
    // A copy is a listener of its own: it has not subscribed yet.
    CWindowListener(const CWindowListener&) {}
    CWindowListener& operator=(const CWindowListener&) { return *this; }
    virtual ~CWindowListener() = default;
    virtual int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // A listener whose whole answer to a mouse move is a hover test, which
    // changes nothing unless the listener is lit or the point under the
    // cursor belongs to the decor it stands for: that decor while it is not
    // lit, null otherwise (and for every other listener).
    virtual const void* GetIdleHoverDecor() const { return nullptr; }

private:
    friend class CMessageDispatcher;
    // Its place among listeners of equal priority, given at its first
    // subscription to any list and kept for its life (0: none yet).
    uint64_t m_place = 0;
};

// An ordered list of listeners, itself a listener so that lists nest.
// Listeners are asked highest priority first, equal priorities in the order
// they were added, except that a listener coming back takes back the place
// of its first subscription: a stage or decor leaves its lists while it is
// paused and subscribes again when it resumes, and a called screen that
// opens and closes must not change which of its equals hears a click first.
// A listener removed during a dispatch (also from inside its own call, or
// from a nested dispatch) is skipped at once and its entry is deleted when
// the outermost dispatch ends.
class CMessageDispatcher : public CWindowListener {
public:
    CMessageDispatcher() = default;
    ~CMessageDispatcher() override = default;
    CMessageDispatcher(const CMessageDispatcher&) = delete;
    CMessageDispatcher& operator=(const CMessageDispatcher&) = delete;

    int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override {
        return Dispatch(window, message, wParam, lParam);
    }

    // Which idle hover listeners (GetIdleHoverDecor) a mouse move must still
    // reach: those whose decor the point under the cursor belongs to. Asked
    // as the dispatch comes to each of them, so the answer sees what the
    // listeners before it did.
    class CHoverFilter {
    public:
        virtual ~CHoverFilter() = default;
        virtual bool Reaches(const void* decor) = 0;
        // A listener was asked.
        virtual void Delivered() {}
    };

    // Asks the listeners in order until one answers nonzero; 0 when none did.
    // With a filter, idle hover listeners it does not reach are passed by.
    int32_t Dispatch(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                     CHoverFilter* hover = nullptr);

    // The same listener may be added more than once; while it is in the
    // list, the new entry comes after its equals.
    void AddListener(CWindowListener* listener, int32_t priority);
    // Removes every entry of that listener.
    void RemoveListener(CWindowListener* listener);
    void RemoveAll();

    // Entries still alive.
    size_t GetCount() const;

private:
    struct CEntry {
        bool alive;
        CWindowListener* listener;
        int32_t priority;
        uint64_t place; // the listener's own, or a later one for a second entry
    };

    void MarkDead(CWindowListener* listener); // null: every entry

    // A list keeps the walk of a dispatch valid while listeners are added.
    std::list<CEntry> m_entries;
    int m_depth = 0; // dispatches in progress
    bool m_removalPending = false;
};
