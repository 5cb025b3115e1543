#pragma once
#include "platform/WindowMessages.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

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
    // The decor such a listener stands for, lit or not (GetIdleHoverDecor
    // answers it or null), and null for every other listener.
    virtual const void* GetHoverDecor() const { return nullptr; }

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
        // Where Reaches can answer false, split in two, so that a dispatch
        // visits only the listeners it may reach instead of asking each:
        // whether the decor is reached wherever the point lies (what it
        // answers changes only with the reach version), and the decors
        // reached beside those as Reaches sees them now, together with
        // the hover decors of every listener that is not idle (lit). A
        // filter that cannot split answers false from Splits.
        virtual bool Splits() const { return false; }
        virtual uint64_t GetReachVersion() { return 0; }
        virtual bool AlwaysReaches(const void* decor) {
            (void)decor;
            return true;
        }
        virtual const std::vector<const void*>& GetReachedDecors() {
            static const std::vector<const void*> none;
            return none;
        }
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

    // Whether a dispatch with a filter that splits visits only the
    // listeners it may reach (on by default) or asks each one in turn;
    // tests compare the two.
    static void SetHoverIndex(bool on) { s_hoverIndex = on; }

private:
    struct CEntry {
        bool alive;
        CWindowListener* listener;
        int32_t priority;
        uint64_t place; // the listener's own, or a later one for a second entry
    };
    using CEntryIt = std::list<CEntry>::iterator;

    void MarkDead(CWindowListener* listener); // null: every entry
    // The dispatch of a filter that splits: the listeners it always
    // reaches and those of the decors it reaches now, in list order, each
    // still asked as the walk over every listener would; gathered again
    // whenever a listener asked changed what they are.
    int32_t DispatchSplit(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                          CHoverFilter& hover);
    // Sorts the live entries into those a filter always reaches and those
    // of each other hover decor, when the entries or the filter's reach
    // changed since.
    void RefreshHoverIndex(CHoverFilter& hover);

    // A list keeps the walk of a dispatch valid while listeners are added.
    std::list<CEntry> m_entries;
    int m_depth = 0; // dispatches in progress
    bool m_removalPending = false;
    // Counts additions and removals, for the hover index.
    uint64_t m_entriesVersion = 0;
    bool m_hoverIndexMade = false;
    uint64_t m_indexEntries = 0, m_indexReach = 0;
    std::vector<CEntryIt> m_hoverAlways;
    // The other entries, in list order and by their idle hover decor.
    std::vector<CEntryIt> m_hoverIndexed;
    std::unordered_map<const void*, std::vector<CEntryIt>> m_hoverByDecor;
    static inline bool s_hoverIndex = true;
};
