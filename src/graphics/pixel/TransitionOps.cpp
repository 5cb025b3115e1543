/*
 * Computes what one transition frame puts into each destination pixel: a source faded toward a
 * colour, a colour or picture weighted by a rule picture, or two pictures mixed. Constructors turn
 * the progress into integer weights once, so the pixel calls mostly multiply and shift. Results
 * normally reach the destination through the inner blend operator; the rule cross-fade bypasses it
 * when that operator would just replace the colour. The row versions must match their single-pixel
 * calls, so they fall back to pixel order when source and destination overlap with a shift.
 */
#include "graphics/pixel/TransitionOps.h"
#include "graphics/pixel/MixRows.h"
#include "graphics/pixel/CAlphaSource.h"
#include "graphics/pixel/PixelMath.h"

#include <algorithm>

// Progress slides a soft edge across the rule levels. With vagueness 64 the step is 1024; at
// progress 0.5 the offset is 320 * 0.5 * 1024 - 65536 = 98304, so level 96 gives l = 0 and level
// 160 gives 65536. At progress 0 the offset is -65536, which puts even level 0 at full weight.
RuleProgress RuleProgress::Make(int32_t vagueness, double progress) {
    RuleProgress r;
    // Returning here also keeps a vagueness of 0 out of the division below.
    if (vagueness < 1) return r;
    r.drawable = true;
    r.step = 65536 / vagueness;
    r.offset = TruncToInt((double(vagueness) + 256) * progress * r.step - 65536);
    return r;
}

// The two weights add up to 256, so the shift by 8 in Faded keeps a channel within its byte.
// Progress 0.5 gives 127 and 129; progress 0 gives 0 and 256, which leaves the source's colour
// unchanged.
CColorFadeOp::CColorFadeOp(double progress, const CBlendOp* inner, uint32_t colour)
    : m_inner(inner), m_a(uint32_t(std::clamp(TruncToInt(progress * 255), 0, 255))), m_w(256 - m_a) {
    for (int i = 0; i < 3; ++i) m_premultiplied[i] = m_a * Channel(colour, 8 * i);
}

uint32_t CColorFadeOp::Faded(uint32_t s) const {
    return MapRgb(0, [&](int sh) { return (m_w * Channel(s, sh) + m_premultiplied[sh / 8]) >> 8; });
}

void CColorFadeOp::BlendOpaque(uint32_t* dest, const uint32_t* source) const {
    const uint32_t f = Faded(*source);
    m_inner->BlendOpaque(dest, &f);
}

void CColorFadeOp::BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const {
    const uint32_t f = Faded(*source);
    ApplyOp(*m_inner, weight, &f, dest);
}

void CColorFadeOp::BlendRow(uint32_t* dest, const uint32_t* source, int32_t n, const CAlphaSource& alpha) const {
    // A source that is the destination shifted must be read pixel after
    // pixel as the destination changes.
    if (source != dest && source < dest + n && dest < source + n) {
        CBlendOp::BlendRow(dest, source, n, alpha);
        return;
    }
    const FadeTowardFn fade = ChooseFadeToward();
    // These weights do not depend on the pixels, so the inner row may see the faded run. Other
    // kinds must not, because Faded does not carry the source's alpha over.
    const bool fixedWeight = alpha.GetKind() == CAlphaSource::Kind::Fixed ||
                             alpha.GetKind() == CAlphaSource::Kind::Opacity;
    // A run's colours are all read before its first pixel is written, which is what lets source
    // and dest be the same row.
    constexpr int32_t kChunk = 256;
    uint32_t faded[kChunk];
    for (int32_t i = 0; i < n; i += kChunk) {
        const int32_t m = std::min(kChunk, n - i);
        fade(faded, source + i, m, m_w, m_premultiplied);
        if (fixedWeight) {
            m_inner->BlendRow(dest + i, faded, m, alpha);
            continue;
        }
        for (int32_t k = 0; k < m; ++k) ApplyOp(*m_inner, alpha.Weight(dest + i + k, source + i + k), &faded[k], dest + i + k);
    }
}

CRuleColorFadeOp::CRuleColorFadeOp(uint32_t colour, double progress, const CBlendOp* inner, int32_t vagueness)
    : m_inner(inner), m_rule(RuleProgress::Make(vagueness, progress)), m_colour(colour & 0x00FFFFFFu) {}

// The + 1 lets a draw weight of 255 pass the ramp value through: l = 32768 gives 128 * 256 >> 8 =
// 128, while weight 127 gives 128 * 128 >> 8 = 64.
uint32_t CRuleColorFadeOp::LevelWeight(uint32_t level, uint32_t weight) const {
    if (!m_rule.drawable) return 0;
    const int64_t l = int64_t(level) * m_rule.step - m_rule.offset;
    if (l < 256) return 0;
    return l < 65280 ? (uint32_t(l >> 8) * (weight + 1)) >> 8 : weight;
}

void CRuleColorFadeOp::BlendOpaque(uint32_t* dest, const uint32_t* source) const {
    ApplyOp(*m_inner, LevelWeight(*source & 255, 255), &m_colour, dest);
}

void CRuleColorFadeOp::BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const {
    ApplyOp(*m_inner, LevelWeight(*source & 255, weight), &m_colour, dest);
}

void CRuleColorFadeOp::BlendRow(uint32_t* dest, const uint32_t* source, int32_t n, const CAlphaSource& alpha) const {
    // A rule that is the destination shifted must be read pixel after pixel
    // as the destination changes.
    const bool shifted = source != dest && source < dest + n && dest < source + n;
    const CAlphaSource::Kind kind = alpha.GetKind();
    if (shifted || (kind != CAlphaSource::Kind::Fixed && kind != CAlphaSource::Kind::Opacity)) {
        CBlendOp::BlendRow(dest, source, n, alpha);
        return;
    }
    // The loops call BlendOpaque at weight 255, BlendAlpha between, nothing
    // at 0.
    const uint32_t weight = alpha.Weight(dest, source);
    // The table below holds bytes, so a weight of 256 would wrap to 0 there; the pixel-by-pixel
    // path takes such weights.
    if (weight > 255) {
        CBlendOp::BlendRow(dest, source, n, alpha);
        return;
    }
    if (weight == 0 || !m_rule.drawable) return;
    uint8_t table[256];
    for (uint32_t level = 0; level < 256; ++level) table[level] = uint8_t(LevelWeight(level, weight));
    constexpr int32_t kChunk = 256;
    uint8_t weights[kChunk];
    for (int32_t i = 0; i < n; i += kChunk) {
        const int32_t m = std::min(kChunk, n - i);
        for (int32_t k = 0; k < m; ++k) weights[k] = table[source[i + k] & 255];
        m_inner->BlendColourRow(dest + i, m_colour, m, weights);
    }
}

// The weights always add up to 256: progress 0.25 gives A 191 and B 65. A force value of 255 is
// OR-ed over the picture's alpha and makes it opaque; 0 leaves the alpha alone.
CCrossFadeOp::CCrossFadeOp(bool useAlphaA, bool useAlphaB, double progress, const CBlendOp* inner,
                           const CAlphaSource* alpha)
    : m_inner(inner), m_alpha(alpha), m_wA(uint32_t(std::clamp(TruncToInt((1 - progress) * 255), 0, 255))),
      m_wB(256 - m_wA), m_forceA(useAlphaA ? 0 : 255), m_forceB(useAlphaB ? 0 : 255) {}

namespace {

uint32_t MixColours(uint32_t a, uint32_t wa, uint32_t b, uint32_t wb, uint32_t alpha) {
    return MapRgb(alpha, [&](int sh) { return (wa * Channel(a, sh) + wb * Channel(b, sh)) >> 8; });
}

// The weighted union of two pictures' coverages g and h (already multiplied
// by their weights); false when the union is below one level.
bool UnionMix(uint32_t a, uint32_t g, uint32_t b, uint32_t h, uint32_t& out) {
    if (g + h < 256) return false;
    // Callers' weights add up to 256, so e lies in 1..255 and the table is not read at 0. Alphas
    // 255 and 128 at weight 128 each give g = 32640 and h = 16384: e is 191, with 127 parts of A
    // and 64 of B.
    const uint32_t e = (g + h) >> 8;
    out = MapRgb(e, [&](int sh) {
        return (g_reciprocalTable[e] * ((g >> 8) * Channel(a, sh) + (h >> 8) * Channel(b, sh))) >> 16;
    });
    return true;
}

void Finish(const CAlphaSource* alpha, const CBlendOp* inner, uint32_t* dest, uint32_t p) {
    // The weight is asked for the mixed pixel, so an alpha source that reads its source sees the
    // combined coverage.
    const uint32_t w = alpha ? alpha->Weight(dest, &p) : 255;
    ApplyOp(*inner, w, &p, dest);
}

} // namespace

void CCrossFadeOp::Apply(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint32_t*) const {
    const uint32_t alphaA = m_forceA | (*a >> 24), alphaB = m_forceB | (*b >> 24);
    if (alphaA + alphaB == 0) return;
    const uint32_t ca = *a & 0x00FFFFFFu, cb = *b & 0x00FFFFFFu;
    uint32_t p;
    // With equal coverages the weights alone decide the colour and the coverage stays. Equal
    // colours skip the mix, which would return them unchanged.
    if (alphaA == alphaB) {
        p = ca == cb ? WithAlpha(ca, alphaA) : MixColours(ca, m_wA, cb, m_wB, alphaA);
    } else if (ca == cb) {
        p = WithAlpha(ca, (alphaA * m_wA + alphaB * m_wB) >> 8);
    } else if (alphaA > 0 && alphaB > 0) {
        if (!UnionMix(ca, alphaA * m_wA, cb, alphaB * m_wB, p)) return;
    } else if (alphaB == 0) {
        // m_wA stops at 255, so the + 1 lets an alpha of 255 survive progress 0. m_wB reaches 256
        // by itself and needs none.
        p = WithAlpha(ca, (alphaA * (m_wA + 1)) >> 8);
    } else {
        p = WithAlpha(cb, (alphaB * m_wB) >> 8);
    }
    Finish(m_alpha, m_inner, dest, p);
}

CRuleCrossFadeOp::CRuleCrossFadeOp(bool useAlphaA, bool useAlphaB, bool invert, double progress,
                                   const CBlendOp* inner, int32_t vagueness, const CAlphaSource* alpha)
    : m_inner(inner), m_alpha(alpha), m_rule(RuleProgress::Make(vagueness, progress)),
      m_forceA(useAlphaA ? 0 : 255), m_forceB(useAlphaB ? 0 : 255), m_invert(invert ? 255 : 0) {
    for (uint32_t level = 0; level < 256; ++level) {
        // XOR with 255 turns level r into 255 - r, reversing the order in which levels change.
        // Full weight is stored as 256, not 255, so that B's share, 256 - w, becomes 0.
        const int64_t l = int64_t(level ^ m_invert) * m_rule.step - m_rule.offset;
        m_weightA[level] = uint16_t(l <= 255 ? 0 : l >= 65280 ? 256 : l >> 8);
    }
}

void CRuleCrossFadeOp::ApplyRow(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint32_t* rule,
                                int32_t n) const {
    if (!m_rule.drawable) return;
    // Drawn by Normal at full weight, the mix replaces the colour bytes.
    const bool replace = m_inner->ReplacesColourWhenOpaque() &&
                         (!m_alpha || m_alpha->GetKind() == CAlphaSource::Kind::Fixed);
    auto replaced = [&](int32_t i) { WeightedMixPlain(dest + i, a + i, b + i, &m_weightA[rule[i] & 255], 1); };
    if (replace && m_forceA == 255 && m_forceB == 255) {
        // Both pictures opaque: the weights of a run, then one vector mix.
        // A source that is the destination shifted must be read pixel after
        // pixel as the destination changes, which the plain mix does.
        auto shifted = [&](const uint32_t* p) { return p != dest && p < dest + n && dest < p + n; };
        const WeightedMixFn mix = shifted(a) || shifted(b) ? &WeightedMixPlain : ChooseWeightedMix();
        uint16_t weights[256];
        for (int32_t i = 0; i < n; i += 256) {
            const int32_t count = std::min<int32_t>(256, n - i);
            for (int32_t k = 0; k < count; ++k) weights[k] = m_weightA[rule[i + k] & 255];
            mix(dest + i, a + i, b + i, weights, count);
        }
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t alphaA = m_forceA | (a[i] >> 24), alphaB = m_forceB | (b[i] >> 24);
        if (replace && alphaA == alphaB && alphaA != 0) {
            replaced(i);
            continue;
        }
        if (alphaA != alphaB) {
            // The qualified name calls this class's Apply directly, without virtual dispatch.
            CRuleCrossFadeOp::Apply(dest + i, a + i, b + i, rule + i);
            continue;
        }
        if (alphaA == 0) continue;
        // With equal coverages every case of Apply is this one mix: weight
        // 0 or 256 gives one picture's colour, equal colours mix to
        // themselves.
        const uint32_t w = m_weightA[rule[i] & 255];
        Finish(m_alpha, m_inner, dest + i, MixColours(a[i] & 0x00FFFFFFu, w, b[i] & 0x00FFFFFFu, 256 - w, alphaA));
    }
}

void CRuleCrossFadeOp::Apply(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint32_t* rule) const {
    const uint32_t alphaA = m_forceA | (*a >> 24), alphaB = m_forceB | (*b >> 24);
    if (alphaA + alphaB == 0 || !m_rule.drawable) return;
    const uint32_t ca = *a & 0x00FFFFFFu, cb = *b & 0x00FFFFFFu;
    // These limits must agree with those that filled m_weightA, since ApplyRow can use the table
    // and this method within one row.
    const int64_t l = int64_t((*rule & 255) ^ m_invert) * m_rule.step - m_rule.offset;
    uint32_t p;
    if (l <= 255) {
        p = WithAlpha(cb, alphaB);
    } else if (l >= 65280) {
        p = WithAlpha(ca, alphaA);
    } else {
        // Here w lies in 1..254 and m in 2..255, so a picture can drop out only through an alpha
        // of 0.
        const uint32_t w = uint32_t(l >> 8), m = 256 - w;
        if (alphaA == alphaB) {
            p = ca == cb ? WithAlpha(ca, alphaA) : MixColours(ca, w, cb, m, alphaA);
        } else {
            const uint32_t bigM = m * alphaB, o = alphaA * w + bigM;
            if (ca == cb)
                p = WithAlpha(ca, o >> 8);
            else if (alphaA == 0)
                p = WithAlpha(cb, bigM >> 8);
            else if (alphaB == 0)
                p = WithAlpha(ca, (alphaA * (w + 1)) >> 8);
            else if (!UnionMix(ca, alphaA * w, cb, bigM, p))
                return;
        }
    }
    Finish(m_alpha, m_inner, dest, p);
}

CRuleFadeOp::CRuleFadeOp(bool invert, double progress, const CBlendOp* inner, int32_t vagueness,
                         const CAlphaSource* alpha)
    : m_inner(inner), m_alpha(alpha), m_rule(RuleProgress::Make(vagueness, progress)), m_invert(invert ? 255 : 0) {}

// The rule scales the draw's own weight and the source pixel itself is drawn. At progress 0 each
// level keeps the full weight; as the offset grows, low levels fade out first, or high ones when
// inverted.
void CRuleFadeOp::Apply(uint32_t* dest, const uint32_t* source, const uint32_t* rule, const uint32_t*) const {
    uint32_t d = m_alpha ? m_alpha->Weight(dest, source) : 255;
    if (d < 1 || !m_rule.drawable) return;
    const int64_t l = int64_t((*rule & 255) ^ m_invert) * m_rule.step - m_rule.offset;
    if (l < 256) return;
    if (l < 65280) d = (uint32_t(l >> 8) * (d + 1)) >> 8;
    ApplyOp(*m_inner, d, source, dest);
}
