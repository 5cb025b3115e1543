#pragma once
#include "graphics/wipe/WipeFramework.h"
#include "stage/transitions/CTransitionCommand.h"

#include <string>

// "Transform": the decor's picture (or colour rectangle) taken away or
// brought in along a named wipe pattern. Progress is the share taken away.
class CTransformTransition final : public CTransitionCommand {
public:
    static constexpr int32_t kClassId = 50016;

    // Fatal "Internal Error" for a begin or end outside 0..1, an empty name
    // or a name that is not a pattern.
    CTransformTransition(uint32_t time, const std::string& effect, double begin, double end, EasingFunction easing);
    // A copy draws a new seed.
    CTransformTransition(const CTransformTransition& other);

    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CTransformTransition>(*this); }
    int32_t ClassId() const override { return kClassId; }
    std::unique_ptr<CTransitionCommand> CreateAction() const override {
        return std::make_unique<CTransformTransition>(*this);
    }

    void Step(uint32_t milliseconds) override;
    bool Covers(const CImage& picture, const CIntRect* sourceRect, const CDrawState& state) const override;
    void GetDrawRect(CIntRect& rect, int32_t width, int32_t height) const override;
    void Paint(CImage& target, const CImage& picture, const CDrawState& state, const CIntRect* sourceRect,
               const CIntRect& clip, int32_t blendMode, bool smooth, uint32_t tintColor, int32_t tintMode,
               int32_t composition) override;
    void PaintColor(CImage& target, uint32_t colour, const CDrawState& state, int32_t width, int32_t height,
                    const CIntRect& clip, int32_t blendMode, int32_t composition) override;

    const std::string& GetEffect() const { return m_effect; }
    int32_t GetSeed() const { return m_context.seed; }
    int32_t GetPatternClass() const { return m_patternClass; }

protected:
    void OnBegin() override;

private:
    void RunPattern(WipeParams& params);

    std::string m_effect;
    WipeFunc m_pattern = nullptr;
    WipeExtentFunc m_spread = nullptr;
    int32_t m_patternClass = 1;
    WipeContext m_context;
    double m_lastProgress = -1.0;
};
