#pragma once

#include <cstdint>
#include <string_view>

class CAlphaSource;
struct PixelSurface;

// The per-pixel operator of one blend mode. Pixels are passed by address;
// the destination is changed in place and the source only read. Callers go
// through ApplyOp: weight 255 → BlendOpaque, 1..254 → BlendAlpha, 0 nothing
// (every formula is nevertheless defined for any weight 0..255).
class CBlendOp {
public:
    virtual ~CBlendOp() = default;
    virtual int IsDissolve() const { return 0; }
    // Whether BlendOpaque sets the destination's colour bytes to the
    // source's and keeps its alpha, whatever the destination held: loops
    // may then write the colour themselves.
    virtual bool ReplacesColourWhenOpaque() const { return false; }
    virtual void BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const = 0;
    virtual void BlendOpaque(uint32_t* dest, const uint32_t* source) const = 0;
    // n pixels side by side, each exactly as ApplyOp with the weight `alpha`
    // gives for its pair; operators with a faster row override it.
    virtual void BlendRow(uint32_t* dest, const uint32_t* source, int32_t n, const CAlphaSource& alpha) const;
    // n pixels side by side drawn with one source colour, each exactly as
    // ApplyOp with its own weight weights[i] (0..255) gives; operators with a
    // faster row override it.
    virtual void BlendColourRow(uint32_t* dest, uint32_t colour, int32_t n, const uint8_t* weights) const;
};

inline void ApplyOp(const CBlendOp& op, uint32_t weight, const uint32_t* source, uint32_t* dest) {
    if (weight == 255)
        op.BlendOpaque(dest, source);
    else if (weight >= 1)
        op.BlendAlpha(dest, source, weight);
}

// Blend modes by number, 1 "Normal" to 29 "PreMulti".
enum class BlendMode {
    Normal = 1, Add, Sub, Multiply, Screen, Overlay, SoftLight, HardLight, VividLight, LinearLight, PinLight,
    Dodge, Dodge5, LinearDodge, Burn, Burn5, LinearBurn, Darken, Lighten, HardMix, Difference, Difference5,
    Exclusion, Dissolve, Hue, Saturation, Color, Luminosity, PreMulti
};
constexpr int kBlendModeCount = 29;

// The mode's name as scripts and layered files write it; empty outside 1..29.
std::string_view GetBlendModeName(int mode);
// The mode number for a name, or 0 when there is none.
int FindBlendMode(std::string_view name);
// The process-wide operator of a mode 1..29 (null outside that range). The
// first call builds the Dissolve and SoftLight tables.
const CBlendOp* GetBlendOp(int mode);

// Per-channel mode operators: each channel of blue, green and red computed
// alike by F; the destination alpha is kept.
template <class F>
class CChannelBlendOp : public CBlendOp {
public:
    void BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const override;
    void BlendOpaque(uint32_t* dest, const uint32_t* source) const override;
    void BlendRow(uint32_t* dest, const uint32_t* source, int32_t n, const CAlphaSource& alpha) const override;
    void BlendColourRow(uint32_t* dest, uint32_t colour, int32_t n, const uint8_t* weights) const override;
};

namespace blend {
struct Normal; struct Add; struct Sub; struct Multiply; struct Screen; struct Overlay; struct SoftLight;
struct HardLight; struct VividLight; struct LinearLight; struct PinLight; struct Dodge; struct Dodge5;
struct LinearDodge; struct Burn; struct Burn5; struct LinearBurn; struct Darken; struct Lighten; struct HardMix;
struct Difference; struct Difference5; struct Exclusion; struct PreMulti;
} // namespace blend

class CBlendOpNormal : public CChannelBlendOp<blend::Normal> {
public:
    bool ReplacesColourWhenOpaque() const override { return true; }
    // Weight 255 is the weighted mix at 256: one vector mix per run.
    void BlendRow(uint32_t* dest, const uint32_t* source, int32_t n, const CAlphaSource& alpha) const override;
    void BlendColourRow(uint32_t* dest, uint32_t colour, int32_t n, const uint8_t* weights) const override;
};
class CBlendOpAdd : public CChannelBlendOp<blend::Add> {};
class CBlendOpSub : public CChannelBlendOp<blend::Sub> {};
class CBlendOpMultiply : public CChannelBlendOp<blend::Multiply> {};
class CBlendOpScreen : public CChannelBlendOp<blend::Screen> {};
class CBlendOpOverlay : public CChannelBlendOp<blend::Overlay> {};
class CBlendOpSoftLight : public CChannelBlendOp<blend::SoftLight> {
public:
    CBlendOpSoftLight();
    void BlendRow(uint32_t* dest, const uint32_t* source, int32_t n, const CAlphaSource& alpha) const override;
};
class CBlendOpHardLight : public CChannelBlendOp<blend::HardLight> {};
class CBlendOpVividLight : public CChannelBlendOp<blend::VividLight> {};
class CBlendOpLinearLight : public CChannelBlendOp<blend::LinearLight> {};
class CBlendOpPinLight : public CChannelBlendOp<blend::PinLight> {};
class CBlendOpDodge : public CChannelBlendOp<blend::Dodge> {};
class CBlendOpDodge5 : public CChannelBlendOp<blend::Dodge5> {};
class CBlendOpLinearDodge : public CChannelBlendOp<blend::LinearDodge> {};
class CBlendOpBurn : public CChannelBlendOp<blend::Burn> {};
class CBlendOpBurn5 : public CChannelBlendOp<blend::Burn5> {};
class CBlendOpLinearBurn : public CChannelBlendOp<blend::LinearBurn> {};
class CBlendOpDarken : public CChannelBlendOp<blend::Darken> {};
class CBlendOpLighten : public CChannelBlendOp<blend::Lighten> {};
class CBlendOpHardMix : public CChannelBlendOp<blend::HardMix> {};
class CBlendOpDifference : public CChannelBlendOp<blend::Difference> {};
class CBlendOpDifference5 : public CChannelBlendOp<blend::Difference5> {};
class CBlendOpExclusion : public CChannelBlendOp<blend::Exclusion> {};
class CBlendOpPreMulti : public CChannelBlendOp<blend::PreMulti> {};

// Dissolve: the source where the Dissolve table's entry for the destination
// pixel's address is below the weight. The pattern is fixed to a position.
class CBlendOpDissolve : public CBlendOp {
public:
    CBlendOpDissolve();
    int IsDissolve() const override { return 1; }
    void BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const override;
    void BlendOpaque(uint32_t* dest, const uint32_t* source) const override;
};

// Hue, Saturation, Color and Luminosity: both pixels decomposed into hue,
// chroma and luma and rebuilt from the parts the mode takes from each.
class CBlendOpHueChromaLuma : public CBlendOp {
public:
    CBlendOpHueChromaLuma(bool hueFromSource, bool chromaFromSource, bool lumaFromSource)
        : m_hueFromSource(hueFromSource), m_chromaFromSource(chromaFromSource), m_lumaFromSource(lumaFromSource) {}
    void BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const override;
    void BlendOpaque(uint32_t* dest, const uint32_t* source) const override;

private:
    uint32_t Rebuild(uint32_t dest, uint32_t source) const;
    bool m_hueFromSource, m_chromaFromSource, m_lumaFromSource;
};
class CBlendOpHue : public CBlendOpHueChromaLuma {
public:
    CBlendOpHue() : CBlendOpHueChromaLuma(true, false, false) {}
};
class CBlendOpSaturation : public CBlendOpHueChromaLuma {
public:
    CBlendOpSaturation() : CBlendOpHueChromaLuma(false, true, false) {}
};
class CBlendOpColor : public CBlendOpHueChromaLuma {
public:
    CBlendOpColor() : CBlendOpHueChromaLuma(true, true, false) {}
};
class CBlendOpLuminosity : public CBlendOpHueChromaLuma {
public:
    CBlendOpLuminosity() : CBlendOpHueChromaLuma(false, false, true) {}
};

// Composition operators.

// The source laid over a destination that has alpha of its own.
class CBlendOpOver : public CBlendOp {
public:
    void BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const override;
    void BlendOpaque(uint32_t* dest, const uint32_t* source) const override;
};

// Second step of the destination-alpha composite: the destination already
// holds the mode's result and is mixed back toward the source by the
// destination's missing coverage.
class CBlendOpDestAlphaMix : public CBlendOp {
public:
    void BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const override;
    void BlendOpaque(uint32_t* dest, const uint32_t* source) const override;
};

class CBlendOpOverDissolve : public CBlendOp {
public:
    CBlendOpOverDissolve();
    int IsDissolve() const override { return 1; }
    void BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const override;
    void BlendOpaque(uint32_t* dest, const uint32_t* source) const override;
};

// Any mode onto a destination with alpha. The inner operator is set by the
// drawing layer before each use.
class CBlendOpDestAlpha : public CBlendOp {
public:
    explicit CBlendOpDestAlpha(const CBlendOp* inner = nullptr) : m_inner(inner) {}
    void SetInner(const CBlendOp* inner) { m_inner = inner; }
    void BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const override;
    void BlendOpaque(uint32_t* dest, const uint32_t* source) const override;

private:
    const CBlendOp* m_inner;
    CBlendOpDestAlphaMix m_mix;
    CBlendOpOverDissolve m_dissolve;
};

// Draws the source tinted: the tint operator first mixes the tint colour
// into the source (at the destination's address), then the drawing
// operator mixes the tinted source into the destination.
class CBlendOpTint : public CBlendOp {
public:
    CBlendOpTint(uint32_t tint, const CBlendOp* tintOp, const CBlendOp* drawOp)
        : m_tint(tint), m_tintOp(tintOp), m_drawOp(drawOp) {}
    void BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const override;
    void BlendOpaque(uint32_t* dest, const uint32_t* source) const override;

private:
    uint32_t Tinted(uint32_t* dest, const uint32_t* source) const;
    uint32_t m_tint;
    const CBlendOp* m_tintOp;
    const CBlendOp* m_drawOp;
};

// Writes a mask's blue byte (its coverage) into the destination's alpha.
class CBlendOpMaskAlpha : public CBlendOp {
public:
    int IsDissolve() const override { return 1; }
    void BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const override;
    void BlendOpaque(uint32_t* dest, const uint32_t* source) const override;
};

// Applies the operator to one pixel pair when both points lie inside their
// pictures, with the weight the alpha source gives for the pair.
void CopyPixelWithOp(const PixelSurface& dest, int32_t x, int32_t y, const PixelSurface& source, int32_t sx,
                     int32_t sy, const CAlphaSource& alpha, const CBlendOp& op);

// Colour-space helpers (scales of 0..255).
struct HueChromaLuma {
    int32_t hue;    // 0..255, or −1000 for no hue
    int32_t chroma; // max − min
    int32_t luma;
};
void RgbToHls(int32_t r, int32_t g, int32_t b, int32_t& h, int32_t& l, int32_t& s);
HueChromaLuma GetHueChromaLuma(int32_t r, int32_t g, int32_t b);
int32_t HueRamp(int32_t position);
void SetHueChromaLuma(int32_t hue, int32_t chroma, int32_t luma, int32_t& r, int32_t& g, int32_t& b);
void RgbToHsv(int32_t r, int32_t g, int32_t b, int32_t& h, int32_t& s, int32_t& v);
// A hue outside 0..255 counts as the nearest one inside.
void HsvToRgb(int32_t h, int32_t s, int32_t v, int32_t& r, int32_t& g, int32_t& b);

// The process-wide tables (built on first use of their operators).
const uint8_t* GetDissolveTable();  // 65536 entries
const uint8_t* GetSoftLightTable(); // 256 rows of 512
