#pragma once
#include "core/CMessageDispatcher.h"
#include "core/Rect.h"

#include <cstdint>
#include <string>
#include <vector>

class CDecor;
class CFocusTarget;
struct CRealRect;

// The keyboard focus of one stage's controls: which control holds it, every
// focusable control in tab order, and the moves of Tab, Shift+Tab, the arrow
// keys and explicit key targets. Registered in its stage's listeners.
// Targets are not owned; a control leaves the list before it goes away.
class CFocusManager : public CWindowListener {
public:
    CFocusManager();

    int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // A key went down: the holder first, then Tab, Shift and the arrows.
    int32_t DispatchFocusKey(int32_t key);

    // Inserted after the entries of equal or lower tab order.
    void InsertByTabOrder(CFocusTarget* target);
    // Every entry of the target leaves the list; a leaving holder is
    // cleared without being called.
    void RemoveTarget(CFocusTarget* target);
    // A control that focuses itself (it shows the focus itself).
    bool SetFocusedControl(CFocusTarget* target);
    // The script's `Focus` with a decor: the target is given the focus.
    bool FocusControl(CFocusTarget* target);
    // The comma-separated key targets "", ".", "*", ">>", "<<" or decor
    // paths (from `base` when given, else full names), tried in order.
    void MoveFocusByKey(const std::string& targets, CDecor* base, double angle);
    // The script's `Focus` with the empty target: the holder goes dark, and
    // a light the keys were following (whoever put it there) is where the
    // first Tab or arrow lights again, while Enter and Space find nothing
    // lit to press. A screen the player was reading through with Space
    // shows its buttons without one taking that Space.
    void TakeFocusAway();
    bool FocusNext();
    bool FocusPrevious();
    // Angle in degrees: 0 right, 90 up, 180 left, 270 down.
    bool MoveFocusInDirection(double angle);
    CFocusTarget* FindFocusNeighbour(double angle) const;

    // Carried decors: the holder's name is kept while it changes stage, and
    // the control of that name takes the focus back afterwards.
    void RememberFocus();
    void RestoreFocus();
    // Forgets the holder (without calling it) and the tab list.
    void Clear();

    CFocusTarget* GetFocused() const { return m_focused; }
    const std::vector<CFocusTarget*>& GetTabList() const { return m_tabList; }
    const std::string& GetRememberedFocus() const { return m_remembered; }
    bool IsWindowActive() const { return m_windowActive; }
    // While a key's down is passed on: whether it is the key's repeat (held
    // down) rather than its press.
    bool IsKeyRepeat() const { return m_keyRepeat; }
    // A Space or an Enter that reached no control (it turned a story page,
    // closed a report or skipped an opening) starts a read-through with that
    // key: until another key than it, Shift or Ctrl, or the mouse moved or
    // pressed, that key presses nothing the keys light, so the reader's
    // presses after the last page never press what comes up lit under them.
    // The other of the two and the arrows go on as ever. Enter is also how
    // a key player presses what is lit, so its read-through lasts only while
    // the presses keep coming: an Enter a pause (kEnterReadingPauseMs) after
    // the reader's last one presses again. 0 when no read-through is under
    // way.
    static constexpr uint32_t kEnterReadingPauseMs = 1000;
    int32_t GetReadingKey() const { return m_readingKey; }
    // A stage that replaces another goes on with its read-through: the
    // Spaces that read the last page of an ending press nothing lit on the
    // title that follows (its menu comes up lit on つづきから).
    // A control as it stood when a click-through began: its name, its box
    // and its sort.
    struct CStandingControl {
        std::string name;
        CRealRect box;
        int32_t kind = 0;
    };
    struct CReadThrough {
        int32_t key = 0;
        CIntPoint cursor;
        uint32_t at = 0; // when the reading key was last pressed
        bool clickRun = false;
        bool clicking = false;
        CIntPoint clickPoint;
        uint32_t clickAt = 0; // when the reader last clicked
        std::vector<CStandingControl> standing;
    };
    CReadThrough GetReadThrough() const {
        return {m_readingKey,   m_readingCursor, m_readingAt, m_clickRun,
                m_clickReading, m_clickPoint,    m_clickAt,   m_clickStanding};
    }
    void TakeReadThrough(const CReadThrough& from) {
        m_readingKey = from.key;
        m_readingAt = from.at;
        m_readingCursor = from.cursor;
        m_clickRun = from.clickRun;
        m_clickReading = from.clicking;
        m_clickPoint = from.clickPoint;
        m_clickAt = from.clickAt;
        m_clickStanding = from.standing;
    }
    // The mouse's read-through. A run of clicks is the clicks that keep
    // coming at one place (within kClickReadingSlop pixels of the first,
    // each less than kClickReadingPauseMs after the last). A left click of
    // a run that no control took (it turned a story page, closed a report,
    // went through a wait) starts a click-through: the run's next clicks
    // are pressed by no control that came up since the run began, so the
    // click one too many after the last page does not press the button
    // that appeared under the resting cursor. A control that stood when the
    // run began (shown, and not behind a layer that held the keys) takes
    // its click as ever, and so does one rebuilt since under the same name,
    // or in the same place as one of its sort (the battle's command menu,
    // deleted while the foes act and built again when it opens): only a
    // control that truly appeared is refused. A click a control took ends
    // the click-through; a moved mouse, a pause, a key other than Shift or
    // Ctrl or another button ends the run. The stage brackets each left
    // click with BeginClick and EndClick; a control asks TakeClick before
    // it reacts to one.
    static constexpr uint32_t kClickReadingPauseMs = 700;
    static constexpr int32_t kClickReadingSlop = 4;
    void BeginClick(CIntPoint at);
    // False while a click-through holds and the control came up since its
    // run began: the control leaves the click and answers it as taken, so
    // nothing under it reacts either.
    bool TakeClick(const CFocusTarget* control);
    void EndClick();
    bool IsClickReading() const { return m_clickReading; }
    // Focus moved by a key or by the script holds against the controls'
    // hover tests until the cursor moves: a control the resting cursor is
    // not over keeps the focus it was given.
    bool IsKeyFocusHeld();
    // A control that the keys had lit and that went away (a list or panel
    // built anew) leaves its name behind; the first control of that name
    // able to take the focus gets it back, as long as nothing else took
    // it meanwhile. True when `target` took the focus.
    bool OfferLostFocus(CFocusTarget* target);
    // The script moves the focus (a panel opens and lights its first
    // row): the holder the keys had lit is kept as the place to go back
    // to once the panel is gone.
    // A layer over the stage (a story page, a panel) takes the keys: only
    // controls at or below one of the decors of this comma-separated list
    // of full names are lit, moved to or handed keys; a holder outside goes
    // dark and becomes the place the keys go back to. Empty: every control.
    void SetKeyScope(const std::string& scope);
    const std::string& GetKeyScope() const { return m_scope; }
    // The controls at or below the decors of this list stay out of the
    // keys' reach the same way (the screen's own buttons behind an open
    // panel). Empty: none.
    void SetKeyFence(const std::string& fence);
    const std::string& GetKeyFence() const { return m_fence; }
    // Called before and after the script's move: a holder the script put
    // there is never the place to go back to.
    // Both give or take the holder before the move.
    const CFocusTarget* NoteReturnPlace();
    void EndScriptFocus(const CFocusTarget* before) {
        if (m_focused != before) m_placedByScript = m_focused != nullptr;
    }
    const std::string& GetLostFocus() const { return m_lost; }
    // A layer over the stage (a story page) went: the holder it covered,
    // whoever lit it, takes the focus back when nothing holds it, so the
    // screen under the page shows where Enter goes at once. True when it
    // did.
    bool UncoverHolder();

private:
    // Called where a key or the script moved the focus.
    void HoldKeyFocus();
    // A held key focus survives the window's own moves, resizes and
    // activations: the cursor's place is taken again.
    void KeepKeyFocusAcrossPlacement();
    void MoveFocusByList(const std::string& targets, CDecor* base, double angle);
    // The holder loses the focus to `target` (null: no holder).
    void MoveFocusTo(CFocusTarget* target);
    // With nothing lit, Tab or an arrow key first lights the place
    // the keys lost (a rebuilt control) or the one a closed panel was
    // opened from; true when it did.
    bool RestorePlace(int32_t key);
    CFocusTarget* FindByName(const std::string& name) const;
    bool InScope(const CFocusTarget* target) const;
    // The holder left out by a new scope or fence goes dark.
    void DropHolderOutOfScope();
    // Can take the focus and stands in the key scope.
    bool IsReachable(const CFocusTarget* target) const;
    // Index of the target in the tab list, or -1.
    int32_t IndexOf(const CFocusTarget* target) const;
    // Whether the control, or one like it, stood when the click-through
    // began.
    bool StoodAtClickThrough(const CFocusTarget& control) const;

    bool m_windowActive;

    bool m_windowMinimized = false;
    bool m_keyRepeat = false;
    int32_t m_readingKey = 0;
    uint32_t m_readingAt = 0;
    CIntPoint m_readingCursor;
    bool m_clickReading = false;
    bool m_clickOpen = false;  // between BeginClick and EndClick
    bool m_clickTaken = false; // a control took the open click
    CIntPoint m_clickPoint;
    uint32_t m_clickAt = 0;
    bool m_clickRun = false; // clicks keep coming at m_clickPoint
    // The controls standing when the run of clicks began.
    std::vector<CStandingControl> m_clickStanding;
    CFocusTarget* m_focused = nullptr;
    std::vector<CFocusTarget*> m_tabList;
    std::string m_remembered;
    std::string m_lost;
    std::string m_return;
    std::string m_covered;
    bool m_placedByScript = false;
    std::string m_scope;
    std::string m_fence;
    std::vector<std::string> m_scopeNames;
    std::vector<std::string> m_fenceNames;
    bool m_keyFocusHeld = false;
    CIntPoint m_keyFocusCursor;
};

// The smallest of 1,000,000 and the distances between facing edges of the
// two boxes; exposed for the tests of the neighbour search.
double BoxEdgeDistance(const CRealRect& a, const CRealRect& b);
bool BoxesOverlap(const CRealRect& a, const CRealRect& b);
