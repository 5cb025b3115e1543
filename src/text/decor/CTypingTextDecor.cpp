/*
 * Keeps track of where typing glyphs move and which area the text has drawn on, so that old and
 * new positions both get repainted. Glyph areas gather in m_typingDirty during a frame; marking
 * tiles and handing over regions use them joined with the areas of the frame before. CommitDirty
 * ends the frame by shifting the current areas to the previous ones, so it has to come after both.
 */
#include "text/decor/CTypingTextDecor.h"

#include "core/CMatrix3.h"
#include "decor/CTileGrid.h"
#include "script/runtime/CScriptHost.h"
#include "text/decor/TextHost.h"

CDrawState TranslatedState(const CDrawState& state, double dx, double dy) {
    CDrawState shift;
    shift.m[2][0] = dx;
    shift.m[2][1] = dy;
    CDrawState result = state;
    result.Compose(shift);
    return result;
}

CIntRect MappedBounds(const CIntRect& rect, const CDrawState& state) {
    CIntRect mapped = rect;
    MapRectBounds(mapped, state, state.translateOnly);
    return mapped;
}

void CTypingTextDecor::AddTypingDirty(const CIntRect& rect) {
    if (!rect.IsEmpty()) m_typingDirty = UnionRect(m_typingDirty, rect);
}

void CTypingTextDecor::JoinTextHook() {
    if (CScriptHost* host = GetHost()) {
        if (CTextHook* hook = host->GetTextHook()) hook->Add(this);
    }
}

void CTypingTextDecor::LeaveTextHook(bool notifyHost) {
    if (CScriptHost* host = GetHost()) {
        if (CTextHook* hook = host->GetTextHook()) hook->Remove(this);
        if (notifyHost) host->OnTextDecorDestroyed(this);
    }
}

// `state` decides whether the text is drawable at all; the area itself is mapped through the local
// transform, as CommitDirty does for m_shownRect.
void CTypingTextDecor::AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) {
    (void)clip;
    if (!IsDrawable(state)) return;
    CIntRect rect;
    GetContentRect(rect);
    if (rect.IsEmpty()) return;
    CDrawState local;
    GetLocalTransformWithOrigin(local);
    m_drawnRect = UnionRect(m_drawnRect, MappedBounds(rect, local));
}

void CTypingTextDecor::MarkOwnDirtyTiles(CTileGrid& grid, const CDrawState& state, const CIntRect* clip) {
    CDecorDrawable::MarkOwnDirtyTiles(grid, state, clip);
    // A glyph that moved has to be erased where it was as well as drawn where it is, hence the
    // union with the previous frame's area.
    const CIntRect moving = UnionRect(m_typingDirty, m_previousTypingDirty);
    if (moving.IsEmpty()) return;
    CIntRect mapped = MappedBounds(moving, state);
    if (clip) mapped = IntersectRect(mapped, *clip);
    if (!mapped.IsEmpty()) grid.MarkRect(mapped);
}

void CTypingTextDecor::HandOverRegions(CRectList& list, const CDrawState& state, const CIntRect* clip, bool clear) {
    CDecorDrawable::HandOverRegions(list, state, clip, clear);
    AppendMapped(list, UnionRect(m_typingDirty, m_previousTypingDirty), state, clip);
    if (clear) m_typingDirty = m_previousTypingDirty = CIntRect();
}

void CTypingTextDecor::CommitDirty() {
    // Glyphs typed since the last full mark are on screen now: the shown
    // area must cover them, so a later move or erase repaints them.
    if (IsTypingOnScreen() && !m_dirty) {
        CIntRect rect;
        GetContentRect(rect);
        if (!rect.IsEmpty()) {
            CDrawState local;
            GetLocalTransformWithOrigin(local);
            m_shownRect = UnionRect(m_shownRect, MappedBounds(rect, local));
        }
    }
    // An area added in frame 1 is marked in frame 1 and again in frame 2, then drops out unless it
    // is added anew.
    m_previousTypingDirty = m_typingDirty;
    m_typingDirty = CIntRect();
    CDecorDrawable::CommitDirty();
}
