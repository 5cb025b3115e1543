#pragma once
#include "graphics/image/CImage.h"
#include "stage/transitions/CTransitionCommand.h"

// "Blur": the decor's picture blurred with radii that move from a start to
// an end value, optionally spreading beyond the picture. The blurred picture
// is kept and rebuilt only when the picture, its source rectangle, the radii
// or (for a buffer) its content change. A decor without a picture is drawn
// as it is until it has one.
class CBlurTransition final : public CTransitionCommand {
public:
    static constexpr int32_t kClassId = 50020;
    // Radii must not be negative (the compiler refuses them); radii above
    // the filters' limit act as the limit.
    CBlurTransition(uint32_t time, int32_t type, bool overflow, int32_t widthBegin, int32_t heightBegin,
                    int32_t widthEnd, int32_t heightEnd, double begin, double end, EasingFunction easing);
    CBlurTransition(const CBlurTransition& other);

    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CBlurTransition>(*this); }
    int32_t ClassId() const override { return kClassId; }
    std::unique_ptr<CTransitionCommand> CreateAction() const override {
        return std::make_unique<CBlurTransition>(*this);
    }

    void Prepare(const CDrawState& state) override;
    void SourceChanged() override { m_invalid = true; }
    bool Covers(const CImage& picture, const CIntRect* sourceRect, const CDrawState& state) const override;
    void GetDrawRect(CIntRect& rect, int32_t width, int32_t height) const override;
    void Paint(CImage& target, const CImage& picture, const CDrawState& state, const CIntRect* sourceRect,
               const CIntRect& clip, int32_t blendMode, bool smooth, uint32_t tintColor, int32_t tintMode,
               int32_t composition) override;

    // The radii of the current time.
    int32_t GetRadiusX() const;
    int32_t GetRadiusY() const;
    int32_t GetType() const { return m_type; }
    bool IsOverflow() const { return m_overflow; }
    // How often the blurred picture was built (for tests of the cache).
    int32_t GetBuildCount() const { return m_builds; }
    const CImage& GetBlurPicture() const { return m_blurPicture; }

protected:
    void OnBegin() override;
    void OnEnd() override;

private:
    int32_t m_type;
    bool m_overflow;
    int32_t m_widthBegin, m_heightBegin, m_widthEnd, m_heightEnd;
    CImage m_blurPicture;
    CImage m_scratch; // between the two passes, kept while the transition runs
    int32_t m_marginX = 0, m_marginY = 0;
    const CImage* m_cachedPicture = nullptr;
    int32_t m_cachedRadiusX = -1, m_cachedRadiusY = -1;
    CIntRect m_cachedRect;
    bool m_noBlur = true;
    bool m_invalid = false;
    bool m_built = false;
    int32_t m_builds = 0;
};
