#pragma once
#include "decor/effects/CScreenEffect.h"
#include "decor/effects/EffectSupport.h"

#include <array>
#include <cstdint>
#include <vector>

// The effects that rewrite, in place, the pixels of the target under the
// decor's rectangle after everything beneath it was drawn: four fixed
// filters and "ColorMap". None changes by itself, steps or reacts to
// commands; they ignore the composition kind, and the four filters the
// opacity too. The rectangle is also cut to the target.
class CFilterEffect : public CScreenEffect {
public:
    CFilterEffect(int32_t width, int32_t height) : m_width(width), m_height(height) {}
    bool IsAnimated() const override { return false; }

protected:
    // The pixels to rewrite: the decor's rectangle on screen, cut to the
    // rectangle given to Draw and to the target.
    CIntRect FilterArea(const CDrawState& state, const CImage& target, const CIntRect& rect) const;

    int32_t m_width, m_height;
};

// Grey by (R × 77 + G × 28 + B × 151) >> 8; the alpha becomes 0. The weights
// (blue 151, green 28) and the cleared alpha are kept as the format has
// always had them: scripts and pictures made for it rely on the look.
class CMonochromeEffect : public CFilterEffect {
public:
    using CFilterEffect::CFilterEffect;
    void Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) override;
};

// Every bit inverted, the alpha byte included (kept as the format has it:
// applied twice it gives the picture back).
class CNegativeEffect : public CFilterEffect {
public:
    using CFilterEffect::CFilterEffect;
    void Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) override;
};

// Each colour channel keeps its top three bits; alpha kept.
class CPosterizationEffect : public CFilterEffect {
public:
    using CFilterEffect::CFilterEffect;
    void Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) override;
};

// Red, green and blue stripes one target row high, by the absolute row.
class CTVRasterEffect : public CFilterEffect {
public:
    using CFilterEffect::CFilterEffect;
    void Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) override;
};

// Every colour replaced by the entry of a 256 × 1 palette picture chosen by
// the weighted brightness (R × r + G × g + B × b) >> 8, optionally mixed with
// the pixel's own colour.
class CColorMapEffect : public CFilterEffect {
public:
    CColorMapEffect(int32_t width, int32_t height, CPath map, int32_t r, int32_t g, int32_t b, double alpha)
        : CFilterEffect(width, height), m_map(std::move(map)), m_r(r), m_g(g), m_b(b), m_alpha(alpha) {}
    void Setup() override;
    void Release() override;
    void Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) override;

    // Whether the weights give palette indices 0..255: each 0..256, sum 256.
    static bool ValidWeights(int32_t r, int32_t g, int32_t b);
    CImage* GetMap() const { return m_map.Get(); }

private:
    CEffectPicture m_map;
    int32_t m_r, m_g, m_b;
    double m_alpha;
    // The map's entries two at a time (512 KB, only for the rows that read
    // them), by byte planes and biased, made from `m_tablesOf` when first
    // drawn with it.
    std::vector<uint64_t> m_pairs;
    std::array<uint8_t, 1024> m_planes{};
    std::array<uint32_t, 256> m_biased{};
    const uint32_t* m_tablesOf = nullptr;
};
