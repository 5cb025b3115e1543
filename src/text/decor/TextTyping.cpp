// Typing, drawing, bounds, hit tests and dirty regions of the Text decor.
#include "text/decor/CDecorText.h"

#include "core/CMatrix3.h"
#include "script/runtime/CDecorAction.h"
#include "decor/CTileGrid.h"
#include "graphics/draw/DrawImage.h"
#include "script/runtime/CScriptHost.h"
#include "graphics/text/TextMotions.h"
#include "text/decor/TextHost.h"
#include "text/decor/TextSoundOutput.h"
#include "text/decor/TextTiming.h"

#include <cmath>
#include <optional>

// Fills `out` with the place and motion of one item and answers the motion time left, where 0
// means settled. `elapsed` is the walk's budget at the item, which is the time since the item was
// reached.
int32_t CDecorText::ItemDrawState(const CTextItemToken& item, const CTextStyle& style, int32_t elapsed,
                                  const CDrawState& state, CDrawState& out) const {
    out = TranslatedState(state, item.box.left, item.box.top);
    // A Normal glyph stands still and counts as settled at once.
    if (style.effect == 1) return 0;
    return ApplyTextMotion(item.box, style.effect, style.speed, elapsed, out, style.size, m_timeFactor, m_stateTime);
}

bool CDecorText::AllMotionsDone() const {
    // Two conditions must hold: the walk got past the last token, and the items it met have had
    // their full motion time. With factor 1 and speed 100, a glyph without the Bang extra makes
    // the answer false at budget 60 but not at 100. The callback can't stop the walk, so `done`
    // skips the rest.
    bool done = true;
    const bool passed = WalkTyping(m_stateTime, [&](size_t, const CTextToken& token, const CTextStyle& style, int64_t budget) {
        if (!done || !IsTextItem(token)) return;
        if (budget < MotionTime(style, m_timeFactor)) done = false;
    });
    return passed && done;
}

int32_t CDecorText::GetReachedCount() const {
    // With factor 1 and an interval of 100, a clock of 250 meets glyphs at budgets 250, 150 and
    // 50, then stops at -50: three are reached. An item at budget 0 counts too.
    int32_t count = 0;
    WalkTyping(m_stateTime, [&](size_t, const CTextToken& token, const CTextStyle&, int64_t) {
        if (IsTextItem(token)) ++count;
    });
    return count;
}

// ---- Typing ---------------------------------------------------------------------------

void CDecorText::TypingStep(uint32_t milliseconds) {
    // One pass runs on each side of the clock change: the first marks where moving items stood,
    // the second where they stand now. Without the first, a glyph in motion could leave its old
    // picture behind.
    SettlePass();
    // Summed in 64 bits and capped, so a long-running text stays at INT32_MAX and does not wrap to
    // a negative clock, at which the walk would reach nothing.
    m_stateTime = static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(m_stateTime) + milliseconds, INT32_MAX));
    TypingTriggers();
    SettlePass();
}

void CDecorText::PlaySoundToken(const CPath& path, bool typingSound) {
    CScriptHost* host = GetHost();
    if (!host || path.IsEmpty()) return;
    std::optional<CSoundManagerTextOutput> managed;
    if (CTextSoundOutput* output = FindTextSoundOutput(*host, managed)) PlayTextSound(*output, path, typingSound);
}

void CDecorText::StartRubyChild(const CRubyBeginToken& token, int32_t budget) {
    // The layout gives the name; until then there is no child to start.
    if (token.childName.empty()) return;
    CDecor* child = FindChild(token.childName);
    if (!child || child->GetClassId() != kClassText) return;
    // Entered as Show enters a decor, without its enter hooks: the reading's
    // own clock starts with the time since its place in the text.
    if (!child->IsEntered()) ShowChild(token.childName);
    // Runs for a child that is already entered as well. If the reading's place was passed 80 ms
    // ago, the budget is 80 and its clock starts there.
    child->OnEnterBegin(static_cast<uint32_t>(std::max(0, budget)));
}

void CDecorText::TypingTriggers() {
    WalkTyping(m_stateTime, [&](size_t i, const CTextToken& token, const CTextStyle& style, int64_t budget) {
        const auto index = static_cast<int32_t>(i);
        // The walk begins at the first token each time, so this index is what keeps a sound or
        // reading from firing twice. One long step fires the triggers it passed in text order.
        if (index <= m_lastTriggered) return;
        switch (token.Kind()) {
        case ETextToken::Glyph:
        case ETextToken::Picture: PlaySoundToken(style.sound, true); break;
        case ETextToken::Sound: PlaySoundToken(static_cast<const CSoundToken&>(token).path, false); break;
        case ETextToken::RubyBegin:
            StartRubyChild(static_cast<const CRubyBeginToken&>(token), static_cast<int32_t>(std::min<int64_t>(budget, INT32_MAX)));
            break;
        // Line breaks, spaces and ruby ends do nothing and are not recorded; the index of the next
        // trigger covers them.
        default: return;
        }
        m_lastTriggered = index;
    });
}

// Marks the reached but unsettled items dirty and moves m_lastSettled over those whose motion has
// ended. No item up to that index moves any more, so it can't skip one: if item 5 has 40 ms left
// and item 6 is done, it stays before 5 and both are visited again next time.
void CDecorText::SettlePass() {
    CDrawState local;
    GetLocalTransformWithOrigin(local);
    bool settling = true;
    WalkTyping(m_stateTime, [&](size_t i, const CTextToken& token, const CTextStyle& style, int64_t budget) {
        const auto index = static_cast<int32_t>(i);
        if (!IsTextItem(token) || index <= m_lastSettled) return;
        const auto& item = static_cast<const CTextItemToken&>(token);
        CDrawState itemState;
        const int32_t remaining =
            ItemDrawState(item, style, static_cast<int32_t>(std::min<int64_t>(budget, INT32_MAX)), local, itemState);
        const CIntRect rect = MappedBounds(BoxSize(item.box), itemState);
        // Stands ahead of the `settling` test so that items behind a moving one are still
        // repainted.
        AddTypingDirty(rect);
        if (!settling) return;
        if (remaining > 0) {
            settling = false;
            return;
        }
        m_lastSettled = index;
        if (!rect.IsEmpty()) m_pendingRegions.Append(rect);
    });
}

// ---- Bounds -------------------------------------------------------------------------------

void CDecorText::GetLocalRect(CIntRect& rect) const {
    // The declared box can only widen the layout, and 0 means that none is declared. A layout from
    // 10 to 230 with width 200 gives 0 to 230.
    rect = m_layoutRect;
    if (width != 0) {
        rect.left = std::min(rect.left, 0);
        rect.right = std::max(rect.right, width);
    }
    if (height != 0) {
        rect.top = std::min(rect.top, 0);
        rect.bottom = std::max(rect.bottom, height);
    }
}

void CDecorText::GetSize(int32_t& w, int32_t& h) const {
    CIntRect rect;
    GetLocalRect(rect);
    w = rect.right - rect.left;
    h = rect.bottom - rect.top;
}

void CDecorText::GetContentRect(CIntRect& rect) const {
    rect = CIntRect();
    switch (m_state) {
    case EState::Erased: return;
    case EState::Typing: {
        // Starting from a default state keeps the result in the decor's own coordinates, without
        // the transform that places the decor.
        const CDrawState identity;
        WalkTyping(m_stateTime, [&](size_t, const CTextToken& token, const CTextStyle& style, int64_t budget) {
            if (!IsTextItem(token)) return;
            const auto& item = static_cast<const CTextItemToken&>(token);
            CDrawState itemState;
            ItemDrawState(item, style, static_cast<int32_t>(std::min<int64_t>(budget, INT32_MAX)), identity, itemState);
            const CIntRect mapped = MappedBounds(BoxSize(item.box), itemState);
            if (!mapped.IsEmpty()) rect = UnionRect(rect, mapped);
        });
        return;
    }
    case EState::Transition:
        if (m_transition && m_textImage.HasPixels()) {
            m_transition->GetPictureDrawRect(rect, m_textImage, nullptr);
            // The transition's rectangle is relative to the image, so the image's place in the
            // decor is added.
            rect.left += m_imageLeft;
            rect.right += m_imageLeft;
            rect.top += m_imageTop;
            rect.bottom += m_imageTop;
            return;
        }
        rect = m_layoutRect;
        return;
    case EState::Shown: rect = m_layoutRect; return;
    }
}

bool CDecorText::IsDrawable(const CDrawState& state) const {
    if (!m_visible || m_state == EState::Erased) return false;
    CDrawState paint = ComposeLocal(state);
    return paint.IsVisible();
}

void CDecorText::GetLocalTransform(CDrawState& state) const {
    CDecorDrawable::GetLocalTransform(state);
    if (CScriptHost* host = GetHost()) {
        // The hook's factor multiplies: an opacity of 0.5 under a hook at 0.8 becomes 0.4.
        // GetLocalTransformWithOrigin has to do the same, or the two would disagree about opacity.
        if (const CTextHook* hook = host->GetTextHook()) state.opacity *= hook->opacity;
    }
}

void CDecorText::GetLocalTransformWithOrigin(CDrawState& state) const {
    CDecorDrawable::GetLocalTransformWithOrigin(state);
    if (CScriptHost* host = GetHost()) {
        if (const CTextHook* hook = host->GetTextHook()) state.opacity *= hook->opacity;
    }
}

// ---- Drawing --------------------------------------------------------------------------------

void CDecorText::PrepareDraw(const CDrawState& state) {
    CDecorDrawable::PrepareDraw(state);
    if (!m_transition) return;
    CDrawState paint = ComposeLocal(state);
    // This is the same placed state that DrawSelf hands to Paint, so the transition is prepared
    // for the place where it is drawn.
    m_transition->Prepare(TranslatedState(paint, m_imageLeft, m_imageTop));
}

void CDecorText::DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) {
    if (m_tokens.empty()) return;
    CDrawState paint = ComposeLocal(state);
    switch (m_state) {
    case EState::Erased: return;
    case EState::Typing: {
        RenderReached();
        if (!m_textImage.HasPixels()) return;
        WalkTyping(m_stateTime, [&](size_t, const CTextToken& token, const CTextStyle& style, int64_t budget) {
            if (!IsTextItem(token)) return;
            const auto& item = static_cast<const CTextItemToken&>(token);
            if (item.box.IsEmpty()) return;
            CDrawState itemState;
            ItemDrawState(item, style, static_cast<int32_t>(std::min<int64_t>(budget, INT32_MAX)), paint, itemState);
            // Boxes are in decor coordinates and the image starts at m_imageLeft: a box at 40 in
            // an image at 30 is cut from column 10. Each item is drawn by itself because its
            // motion gives it a state of its own.
            const CIntRect source{item.box.left - m_imageLeft, item.box.top - m_imageTop, item.box.right - m_imageLeft,
                                  item.box.bottom - m_imageTop};
            DrawImage(target, m_textImage, itemState, &source, m_blendMode, m_smooth, false, false, m_tintColor,
                      m_tintMode, composition, &clip);
        });
        return;
    }
    case EState::Shown:
    case EState::Transition: {
        RenderAll();
        if (!m_textImage.HasPixels()) return;
        const CDrawState placed = TranslatedState(paint, m_imageLeft, m_imageTop);
        if (m_state == EState::Transition && m_transition) {
            m_transition->Paint(target, m_textImage, placed, nullptr, clip, m_blendMode, m_smooth, m_tintColor,
                                m_tintMode, composition);
            return;
        }
        DrawImage(target, m_textImage, placed, nullptr, m_blendMode, m_smooth, false, false, m_tintColor, m_tintMode,
                  composition, &clip);
        return;
    }
    }
}

// ---- Hit tests ----------------------------------------------------------------------------------

bool CDecorText::HitItemPixel(const CIntRect& box, double x, double y, double opacity) const {
    // The point counts from the box's corner and has been floored by the caller, since the cast
    // alone would turn -0.5 into 0. The 64-bit sums keep large offsets from overflowing.
    const int64_t column = static_cast<int64_t>(box.left) - m_imageLeft + static_cast<int64_t>(x);
    const int64_t row = static_cast<int64_t>(box.top) - m_imageTop + static_cast<int64_t>(y);
    if (!m_textImage.HasPixels() || column < 0 || row < 0 || column >= m_imageWidth || row >= m_imageHeight) return false;
    const uint32_t alpha = m_textImage.GetRow(static_cast<int>(row))[column] >> 24;
    // A pixel counts when its alpha after opacity rounds to more than 64: alpha 130 at 0.5 gives
    // 65 and hits, 128 gives 64 and misses.
    return std::floor(alpha * opacity + 0.5) > 64;
}

bool CDecorText::HitTestSelf(double x, double y, const CDrawState& state, bool force) {
    if (!(force || m_hitMode != kHitNone) || !m_visible || m_tokens.empty()) return false;
    CDrawState paint = ComposeLocal(state);
    if (!paint.IsVisible()) return false;
    const int32_t mode = force ? kHitDetail : m_hitMode;
    auto hitBox = [&](const CIntRect& box, double px, double py, double opacity, bool itemSpace) {
        // `itemSpace`: the point is already in the item's own coordinates.
        const CRealRect area = itemSpace ? CRealRect{0, 0, static_cast<double>(box.right - box.left),
                                                 static_cast<double>(box.bottom - box.top)}
                                     : CRealRect{static_cast<double>(box.left), static_cast<double>(box.top),
                                                 static_cast<double>(box.right), static_cast<double>(box.bottom)};
        if (!RectContainsPoint(area, px, py)) return false;
        switch (mode) {
        case kHitRect: return true;
        case kHitEllipse: return EllipseContainsPoint(area, px, py);
        default:
            // Passing the image's corner as the box cancels the offset that HitItemPixel
            // subtracts, which leaves px - m_imageLeft as the column. The right and bottom of that
            // box are not read.
            return itemSpace ? HitItemPixel(box, px, py, opacity)
                         : HitItemPixel(CIntRect{m_imageLeft, m_imageTop, 0, 0}, px - m_imageLeft, py - m_imageTop,
                                        opacity);
        }
    };
    if (m_state == EState::Shown) {
        double px = x, py = y;
        InverseMapPoint(paint, paint.translateOnly, px, py);
        px = std::floor(px);
        py = std::floor(py);
        // The finished text is one image, so detail mode needs a single pixel. The item loop
        // serves the rectangle and ellipse modes, which do not read the opacity of 1.0.
        if (mode == kHitDetail) return hitBox(m_layoutRect, px, py, paint.opacity, false);
        for (const auto& token : m_tokens) {
            if (IsTextItem(*token) && hitBox(static_cast<const CTextItemToken&>(*token).box, px, py, 1.0, false))
                return true;
        }
        return false;
    }
    // Nothing is hit while the text is erased or in transition.
    if (m_state != EState::Typing) return false;
    bool hit = false;
    WalkTyping(m_stateTime, [&](size_t, const CTextToken& token, const CTextStyle& style, int64_t budget) {
        if (hit || !IsTextItem(token)) return;
        const auto& item = static_cast<const CTextItemToken&>(token);
        CDrawState itemState;
        // Each item is tested where its motion has it now, so the point is mapped back through the
        // item's own state.
        ItemDrawState(item, style, static_cast<int32_t>(std::min<int64_t>(budget, INT32_MAX)), paint, itemState);
        double px = x, py = y;
        InverseMapPoint(itemState, itemState.translateOnly, px, py);
        hit = hitBox(item.box, std::floor(px), std::floor(py), itemState.opacity, true);
    });
    return hit;
}
