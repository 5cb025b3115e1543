#pragma once
#include "decor/CDecorNode.h"
#include "decor/DecorSettings.h"
#include "decor/kinds/AdaptiveTransform.h"

#include <memory>

class CDecorTransition;

// A rectangle of one colour, width x height pixels, filled at the decor's
// transform in a blend mode. Carries its own colour (the tint setting),
// blend mode, colour action (command kind 9) and transition (kind 3), both
// counted under channels 1 and 6.
class CDecorColor : public CDecorNode {
public:
    CDecorColor(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height, uint32_t colour,
                int32_t blendMode);
    // Copies colour, mode, size and the no-cover flag; transition and colour
    // action start empty.
    CDecorColor(const CDecorColor& other);
    ~CDecorColor() override;

    void Release() override;
    CDecor* Clone() const override;
    void PrepareDraw(const CDrawState& state) override;
    bool ApplyCommand(const CCodeNode& command) override;
    int32_t GetClassId() const override { return kClassColor; }
    void GetSize(int32_t& width, int32_t& height) const override;
    void GetDrawRect(CIntRect& rect) const override;
    bool IsDrawable(const CDrawState& state) const override;
    bool IsOpaque(const CDrawState& state) const override;
    bool IsActing(int32_t channel) const override;
    bool IsActionStarted(int32_t channel) const override;
    uint32_t GetRestActionTime(int32_t channel) const override;
    bool HitTestSelf(double x, double y, const CDrawState& state, bool force) override;
    CBlendSetting* GetBlendSetting() override { return &m_blendSetting; }
    CTintSetting* GetTintSetting() override { return &m_colourSetting; }
    void DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) override;
    // A plain fill; a transition keeps state of its own.
    bool DrawsInParallel() const override { return !m_transition; }
    void StepActions(uint32_t milliseconds) override;
    bool IsAtRest() const override;
    // Its rectangle under the placement, a pixel wider on every side.
    bool GetSelfHitBox(const CDrawState& state, CIntRect& box) const override;
    void AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) override;

    uint32_t GetColor() const { return m_colour; }
    int32_t GetBlendMode() const { return m_blendMode; }
    // A new size hands the old area over for repainting first.
    void SetSize(int32_t width, int32_t height);
    void SetNoCover(bool noCover) { m_noCover = noCover; }
    bool IsNoCover() const { return m_noCover; }
    CDecorTransition* GetTransition() const { return m_transition.get(); }
    CDecorAction* GetColorAction() const { return m_colorAction.get(); }

protected:
    // The state the rectangle is filled in: the passed state, then the local
    // transform with origin, its opacity scaled by the colour's alpha.
    CDrawState PaintState(const CDrawState& state) const;
    CDrawState PlacementState(const CDrawState& state) const;
    void EndTransition();

private:
    class CBlend : public CBlendSetting {
    public:
        explicit CBlend(CDecorColor& owner) : m_owner(owner) {}
        void Set(int32_t mode) override;
        int32_t Get() const override { return m_owner.m_blendMode; }

    private:
        CDecorColor& m_owner;
    };
    class CColour : public CTintSetting {
    public:
        explicit CColour(CDecorColor& owner) : m_owner(owner) {}
        void Set(const uint32_t* colour) override;
        const uint32_t* Get() const override { return &m_owner.m_colour; }

    private:
        CDecorColor& m_owner;
    };

    CBlend m_blendSetting{*this};
    CColour m_colourSetting{*this};
    uint32_t m_colour;
    int32_t m_blendMode;
    int32_t m_width;
    int32_t m_height;
    bool m_noCover = false;
    std::unique_ptr<CDecorTransition> m_transition;
    std::unique_ptr<CDecorAction> m_colorAction;
};

// A Color decor with the adaptive local transform (outline pieces): keeps its
// pixel size on the axes that are not adaptive.
class CDecorColorEx : public CDecorColor {
public:
    CDecorColorEx(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height, uint32_t colour,
                  int32_t blendMode, bool adaptiveH, bool adaptiveV, int32_t baseWidth, int32_t baseHeight);
    CDecorColorEx(const CDecorColorEx& other) = default;
    CDecor* Clone() const override;
    void GetLocalTransformWithOrigin(CDrawState& state) const override;
    const CAdaptiveAxes& GetAxes() const { return m_axes; }

private:
    CAdaptiveAxes m_axes;
};
