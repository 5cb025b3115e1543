#pragma once
// What the decors that type their text glyph by glyph share: the text hook
// they join while active, and the dirty regions of glyphs that move while
// they type.
#include "decor/CDecorDrawable.h"
#include "graphics/draw/CDrawState.h"

// `state` moved by (dx, dy) in its own space.
CDrawState TranslatedState(const CDrawState& state, double dx, double dy);
// The bounds of `rect` mapped through `state`.
CIntRect MappedBounds(const CIntRect& rect, const CDrawState& state);
// A box moved to the origin.
inline CIntRect BoxSize(const CIntRect& box) { return CIntRect{0, 0, box.right - box.left, box.bottom - box.top}; }

class CTypingTextDecor : public CDecorDrawable {
public:
    CTypingTextDecor(int32_t x, int32_t y, int32_t depth) : CDecorDrawable(x, y, depth, 1, false) {}
    // Copies the settings; no dirty region.
    CTypingTextDecor(const CTypingTextDecor& other) : CDecorDrawable(other) {}

    // The area the text's items cover, in local space.
    virtual void GetContentRect(CIntRect& rect) const = 0;

    void GetDrawRect(CIntRect& rect) const override { GetContentRect(rect); }
    bool IsOpaque(const CDrawState& state) const override {
        (void)state;
        return false;
    }
    CFlipSetting* GetFlipSetting() override { return nullptr; }
    void AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) override;
    void MarkOwnDirtyTiles(CTileGrid& grid, const CDrawState& state, const CIntRect* clip) override;
    void HandOverRegions(CRectList& list, const CDrawState& state, const CIntRect* clip, bool clear) override;
    void CommitDirty() override;

protected:
    // Whether glyphs are being typed onto the screen (or wait for a click
    // in the middle of it).
    virtual bool IsTypingOnScreen() const = 0;
    // An area, in local space, that a moving glyph covers this frame.
    void AddTypingDirty(const CIntRect& rect);
    // Whether the next frame still marks areas of moving glyphs.
    bool HasTypingDirty() const { return !m_typingDirty.IsEmpty() || !m_previousTypingDirty.IsEmpty(); }
    // The host's text hook, joined on activation and left on destruction
    // (with the host told, when `notifyHost`).
    void JoinTextHook();
    void LeaveTextHook(bool notifyHost);

private:
    CIntRect m_typingDirty, m_previousTypingDirty;
};
