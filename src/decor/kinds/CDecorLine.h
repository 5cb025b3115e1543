#pragma once
#include "decor/CDecorDrawable.h"

#include <vector>

struct CCurvePoint;

// Points, a polyline or cubic curves through the decor's own children: each
// entered child is a control point at its position. The colour and blend
// mode are the drawable's tint colour and blend mode, so colour commands
// animate the line.
class CDecorLine : public CDecorDrawable {
public:
    enum : int32_t { kPoint = 1, kLinear = 2, kHermite = 3, kBezier = 4, kBSpline = 5 };
    enum : int32_t { kNormal = 1, kLoop = 2, kBreak = 3 };

    CDecorLine(int32_t depth, int32_t shape, int32_t connect, uint32_t colour, bool fine, int32_t blendMode);
    CDecorLine(const CDecorLine& other) = default;

    CDecor* Clone() const override;
    void PrepareDraw(const CDrawState& state) override;
    int32_t GetClassId() const override { return kClassLine; }
    void GetSize(int32_t& width, int32_t& height) const override;
    void GetLocalRect(CIntRect& rect) const override { GetDrawRect(rect); }
    void GetDrawRect(CIntRect& rect) const override;
    bool IsDrawable(const CDrawState& state) const override;
    CSamplingSetting* GetSamplingSetting() override { return nullptr; }
    void DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) override;
    void AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) override;

    uint32_t GetColor() const { return m_tintColor; }
    int32_t GetShape() const { return m_shape; }
    int32_t GetConnect() const { return m_connect; }
    bool IsFine() const { return m_fine; }
    // The control points under `state` (the Line's parent space).
    void CollectPoints(const CDrawState& state, std::vector<CCurvePoint>& points) const;

private:
    int32_t m_shape;
    int32_t m_connect;
    bool m_fine;
};
