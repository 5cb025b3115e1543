#pragma once
#include "decor/DecorTypes.h"
#include "widget/CDecorObject.h"

#include <cstdint>

class CDrawState;

// An invisible rectangle or ellipse (its hit mode) that tells its script
// when the cursor is over it (CreateHit): "OnHit_Focus" and
// "OnHit_UnFocus". The cursor is tested against the area's own shape, so it
// reacts even under other decors; `hold` decides whether the area also
// takes part in the tree's hit tests and so covers what lies beneath.
class CDecorHit : public CDecorObject {
public:
    CDecorHit(int32_t depth, const CPath& scriptPath, const CCommand& classCommand, int32_t width, int32_t height,
              bool hold);
    CDecorHit(const CDecorHit& other);

    void Activate() override;
    CDecor* Clone() const override { return new CDecorHit(*this); }
    void BeginFrame() override;
    void PrepareDraw(const CDrawState& state) override;
    void Command(const CCommand& command) override;
    void Pause() override;
    void Resume() override;
    int32_t GetClassId() const override { return kClassHit; }
    void GetSize(int32_t& width, int32_t& height) const override;
    void GetLocalRect(CIntRect& rect) const override;
    bool IsHittable(const CDrawState& state) const override;
    bool HitTestSelf(double x, double y, const CDrawState& state, bool force) override;
    void StepActions(uint32_t milliseconds) override;

    int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override;

    void Enable();
    void Disable();
    void Focus();
    void UnFocus();
    // Focus or UnFocus by where the cursor is.
    void UpdateHover(bool overWindowOnly);
    bool IsCursorInside(bool overWindowOnly);

    bool IsEnabled() const { return m_enabled; }
    bool IsHighlighted() const { return m_highlighted; }
    bool IsHold() const { return m_hold; }

    // Whether the local point (floored) lies in a w x h area of the hit
    // mode: half-open rectangle for "Rect" and "Detail", the inscribed
    // ellipse (boundary included) for "Ellipse", nothing for other modes.
    static bool AreaContains(int32_t hitMode, int32_t width, int32_t height, double x, double y);

protected:
    void OnUnlock() override;

private:
    int32_t m_width;
    int32_t m_height;
    bool m_enabled = false;
    bool m_highlighted = false;
    bool m_refreshNeeded = false;
    bool m_hoverGuard = false;
    bool m_hold;
};

// Whether the linear part of a transform collapses the plane (no inverse).
bool IsDegenerateTransform(const CDrawState& state);
