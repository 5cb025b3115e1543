#pragma once
#include "script/value/CDecorRef.h"
#include "stage/transitions/CTransitionCommand.h"
#include "stage/transitions/TransitPictures.h"

// What "Transit" and "UniversalTransit" share: the incoming picture, its
// place in the target's local pixels, the observation of source decors and
// the areas. Nothing is captured at Begin: the old picture is the decor's
// own at every frame.
class CTransitBase : public CTransitionCommand, public CDecorObserver, public CTransitSources {
public:
    CTransitBase(uint32_t time, EasingFunction easing, double begin, double end, const CVariant& image,
                 int32_t imageX, int32_t imageY);
    CTransitBase(const CTransitBase& other);

    void Prepare(const CDrawState& state) override;
    bool Accepts(const CDrawState& state) const override;
    bool Covers(const CImage& picture, const CIntRect* sourceRect, const CDrawState& state) const override;
    void GetDrawRect(CIntRect& rect, int32_t width, int32_t height) const override;
    void GetPictureDrawRect(CIntRect& rect, const CImage& picture, const CIntRect* sourceRect) const override;
    void OnDecorDestroyed(CDecor* decor) override;
    void GetSourceDecors(std::vector<CDecor*>& decors) const override;

    const CVariant& GetImageSpec() const { return m_image.GetSource(); }
    int32_t GetImageX() const { return m_imageX; }
    int32_t GetImageY() const { return m_imageY; }

protected:
    void OnEnd() override;
    // The sources in the order they are resolved at Begin.
    virtual int32_t SourceCount() const { return 1; }
    virtual CTransitPicture& Source(int32_t index) { return (void)index, m_image; }
    const CTransitPicture& SourceAt(int32_t index) const { return const_cast<CTransitBase*>(this)->Source(index); }
    void ResolveSources(const CPictureSourceLines& lines);

    // O: the old area; I: the incoming area (empty without a picture).
    static CIntRect OldArea(const CImage& picture, const CIntRect* sourceRect);
    CIntRect IncomingArea() const;
    // The draw state of the incoming picture: moved to its place first.
    CDrawState IncomingState(const CDrawState& state) const;
    // The old area of a w x h decor cut to its visible region.
    CIntRect VisibleOldArea(int32_t width, int32_t height) const;

    CTransitPicture m_image;
    int32_t m_imageX;
    int32_t m_imageY;
    // The preparation pass in which the sources were last prepared: once a
    // pass, however many decors draw this one through their transits.
    uint32_t m_preparedPass = 0;
};

// "Transit": the decor's picture fades out while the incoming one fades in;
// where both lie they cross-fade.
class CTransitTransition final : public CTransitBase {
public:
    static constexpr int32_t kClassId = 50017;
    // Fatal "Internal Error" for a begin or end outside 0..1.
    CTransitTransition(uint32_t time, const CVariant& image, int32_t imageX, int32_t imageY, double begin,
                       double end, EasingFunction easing);

    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CTransitTransition>(*this); }
    int32_t ClassId() const override { return kClassId; }
    std::unique_ptr<CTransitionCommand> CreateAction() const override {
        return std::make_unique<CTransitTransition>(*this);
    }
    void Paint(CImage& target, const CImage& picture, const CDrawState& state, const CIntRect* sourceRect,
               const CIntRect& clip, int32_t blendMode, bool smooth, uint32_t tintColor, int32_t tintMode,
               int32_t composition) override;
    void PaintColor(CImage& target, uint32_t colour, const CDrawState& state, int32_t width, int32_t height,
                    const CIntRect& clip, int32_t blendMode, int32_t composition) override;

protected:
    void OnBegin() override;
};

// "UniversalTransit": the change sweeps through a rule picture; each rule
// level changes at its own time, with a soft edge of `fade` levels.
class CUniversalTransitTransition final : public CTransitBase {
public:
    static constexpr int32_t kClassId = 50018;
    // Fatal "Internal Error" for a begin or end outside 0..1 or a fade
    // outside 1..255.
    CUniversalTransitTransition(uint32_t time, const CVariant& image, int32_t imageX, int32_t imageY,
                                const CVariant& mask, int32_t maskX, int32_t maskY, bool inverse, double begin,
                                double end, EasingFunction easing, int32_t fade);
    CUniversalTransitTransition(const CUniversalTransitTransition& other);

    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CUniversalTransitTransition>(*this); }
    int32_t ClassId() const override { return kClassId; }
    std::unique_ptr<CTransitionCommand> CreateAction() const override {
        return std::make_unique<CUniversalTransitTransition>(*this);
    }
    void Paint(CImage& target, const CImage& picture, const CDrawState& state, const CIntRect* sourceRect,
               const CIntRect& clip, int32_t blendMode, bool smooth, uint32_t tintColor, int32_t tintMode,
               int32_t composition) override;
    void PaintColor(CImage& target, uint32_t colour, const CDrawState& state, int32_t width, int32_t height,
                    const CIntRect& clip, int32_t blendMode, int32_t composition) override;

    const CVariant& GetMaskSpec() const { return m_mask.GetSource(); }
    int32_t GetFade() const { return m_fade; }
    bool IsInverse() const { return m_inverse; }

    // The weights of the pictures outside the rule picture at progress p:
    // the incoming one's (u) and the old one's (v), as the rule levels that
    // change last would have them.
    static double IncomingWeight(double p, int32_t fade);
    static double OldWeight(double p, int32_t fade);

protected:
    void OnBegin() override;
    int32_t SourceCount() const override { return 2; }
    CTransitPicture& Source(int32_t index) override { return index == 0 ? m_mask : m_image; }

private:
    CTransitPicture m_mask;
    int32_t m_maskX;
    int32_t m_maskY;
    bool m_inverse;
    int32_t m_fade;
};
