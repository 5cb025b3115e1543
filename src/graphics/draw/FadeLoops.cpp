#include "graphics/draw/FadeLoops.h"

#include "graphics/draw/FadeRows.h"
#include "graphics/pixel/PixelPaths.h"
#include "graphics/pixel/TransitionOps.h"

#include <algorithm>

namespace {
constexpr uint32_t kRgb = 0x00FFFFFFu;

// Per row: f(dest, a, b, c, n) with the rows of the overlap (c null without
// a third picture).
template <class F>
void ForOverlapRows3(const CFadePlacement& p, F f) {
    const int64_t w = int64_t(p.sourceRect.right) - p.sourceRect.left;
    const int64_t h = int64_t(p.sourceRect.bottom) - p.sourceRect.top;
    const int64_t bx = int64_t(p.x) + p.offsetX, by = int64_t(p.y) + p.offsetY;
    const bool third = p.third.pixels != nullptr;
    const int64_t cx = int64_t(p.x) + p.thirdX, cy = int64_t(p.y) + p.thirdY;
    int64_t left = std::max<int64_t>({p.x, p.clip.left, bx, 0});
    int64_t top = std::max<int64_t>({p.y, p.clip.top, by, 0});
    int64_t right = std::min<int64_t>({p.x + w, p.clip.right, bx + p.second.width, p.dest.width});
    int64_t bottom = std::min<int64_t>({p.y + h, p.clip.bottom, by + p.second.height, p.dest.height});
    if (third) {
        left = std::max(left, cx), top = std::max(top, cy);
        right = std::min(right, cx + p.third.width), bottom = std::min(bottom, cy + p.third.height);
    }
    if (left >= right || top >= bottom) return;
    const int32_t n = int32_t(right - left);
    for (int64_t row = top; row < bottom; ++row) {
        uint32_t* d = p.dest.Row(int32_t(row)) + left;
        const uint32_t* a = p.first.Row(int32_t(row - p.y + p.sourceRect.top)) + (left - p.x + p.sourceRect.left);
        const uint32_t* b = p.second.Row(int32_t(row - by)) + (left - bx);
        const uint32_t* c = third ? p.third.Row(int32_t(row - cy)) + (left - cx) : nullptr;
        f(d, a, b, c, n);
    }
}

template <class F>
void ForOverlapRows(const CFadePlacement& p, F f) {
    ForOverlapRows3(p, [&](uint32_t* d, const uint32_t* a, const uint32_t* b, const uint32_t*, int32_t n) {
        f(d, a, b, n);
    });
}

// Per pixel: f(dest, a, b).
template <class F>
void ForOverlap(const CFadePlacement& p, F f) {
    ForOverlapRows(p, [&](uint32_t* d, const uint32_t* a, const uint32_t* b, int32_t n) {
        for (int32_t i = 0; i < n; ++i) f(d[i], a[i], b[i]);
    });
}

uint32_t Channel(uint32_t v, int s) { return v >> s & 255; }

// Colour bytes from a per-channel formula; the alpha byte from `alpha`.
template <class F>
uint32_t Channels(uint32_t alpha, F f) {
    return alpha << 24 | f(16) << 16 | f(8) << 8 | f(0);
}

uint32_t AlphaOf(uint32_t pixel, bool significant) { return significant ? pixel >> 24 : 255; }

struct Weights {
    uint32_t wA, wB;
    Weights(uint32_t q, double progress)
        : wA(uint32_t((255 - 255 * progress) * q / 255)), wB(uint32_t(255 * progress * q / 255)) {}
};

// Blend with alpha a: (s·a + d·(256 − a)) >> 8 in the colour bytes, the
// destination's alpha kept; the MMX form blends the alpha byte as well.
uint32_t Blend(uint32_t d, uint32_t s, uint32_t a, bool allBytes) {
    const uint32_t alpha = allBytes ? (Channel(s, 24) * a + Channel(d, 24) * (256 - a)) >> 8 : d >> 24;
    return Channels(alpha, [&](int sh) { return (Channel(s, sh) * a + Channel(d, sh) * (256 - a)) >> 8; });
}

struct Rule {
    RuleProgress progress;
    uint32_t mask;
    Rule(int32_t vague, bool invert, double x) : progress(RuleProgress::Make(vague, x)), mask(invert ? 255 : 0) {}
    int32_t Weight(uint32_t r) const {
        return int32_t((int64_t((r & 255) ^ mask) * progress.step - progress.offset) >> 8);
    }
};
} // namespace

bool UseMmxForms() { return IsPixelMmxOn() && CpuHasMmx(); }

void CrossFadeRowPlain(uint32_t* dest, const uint32_t* a, const uint32_t* b, int32_t n, uint32_t k, uint32_t m,
                       bool alphaFromA) {
    // Red and blue ride in one word, green in another: the two weights sum
    // to 256, so no lane overflows into the next.
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t pa = a[i], pb = b[i];
        const uint32_t rb = (((pa & 0xFF00FFu) * k + (pb & 0xFF00FFu) * m) >> 8) & 0xFF00FFu;
        const uint32_t g = (((pa & 0x00FF00u) * k + (pb & 0x00FF00u) * m) >> 8) & 0x00FF00u;
        const uint32_t alpha = (alphaFromA ? pa : dest[i]) & 0xFF000000u;
        dest[i] = ((pa ^ pb) & kRgb) == 0 ? pa : (alpha | rb | g);
    }
}

CrossFadeRowFn ChooseCrossFadeRow() {
    const VectorLevel level = GetVectorLevel();
    CrossFadeRowFn row = nullptr;
    if (level >= VectorLevel::Avx2) row = GetCrossFadeRowAvx2();
    if (!row && level >= VectorLevel::Sse2) row = GetCrossFadeRowSse2();
    return row ? row : &CrossFadeRowPlain;
}

void BlitCrossFade(const CFadePlacement& p, double progress, bool mmx) {
    const uint32_t m = uint32_t(progress * 255), k = 256 - m;
    const CrossFadeRowFn row = ChooseCrossFadeRow();
    ForOverlapRows(p, [&](uint32_t* d, const uint32_t* a, const uint32_t* b, int32_t n) { row(d, a, b, n, k, m, mmx); });
}

void CrossFadeOpacityRowPlain(uint32_t* dest, const uint32_t* a, const uint32_t* b, int32_t n, uint32_t q, uint32_t wA,
                              uint32_t wB) {
    for (int32_t i = 0; i < n; ++i) {
        const bool same = (a[i] & kRgb) == (b[i] & kRgb);
        const uint32_t old = dest[i];
        dest[i] = Channels(old >> 24, [&](int s) {
            const uint32_t keep = (256 - q) * Channel(old, s);
            return same ? (keep + q * Channel(a[i], s)) >> 8
                        : (keep + wA * Channel(a[i], s) + wB * Channel(b[i], s)) >> 8;
        });
    }
}

CrossFadeOpacityRowFn ChooseCrossFadeOpacityRow() {
    const VectorLevel level = GetVectorLevel();
    CrossFadeOpacityRowFn row = level >= VectorLevel::Avx2 ? GetCrossFadeOpacityRowAvx2() : nullptr;
    if (!row && level >= VectorLevel::Sse2) row = GetCrossFadeOpacityRowSse2();
    return row ? row : &CrossFadeOpacityRowPlain;
}

void BlitCrossFadeOpacity(const CFadePlacement& p, uint32_t q, double progress) {
    const Weights w(q, progress);
    // The vector rows hold each sum in 16 bits, which q ≤ 255 keeps them in.
    const CrossFadeOpacityRowFn row = q <= 255 ? ChooseCrossFadeOpacityRow() : &CrossFadeOpacityRowPlain;
    ForOverlapRows(p, [&](uint32_t* d, const uint32_t* a, const uint32_t* b, int32_t n) {
        row(d, a, b, n, q, w.wA, w.wB);
    });
}

void MixThreeRowPlain(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint16_t* weights, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t* w = weights + 4 * i;
        if (w[3] != 0) {
            dest[i] = a[i];
            continue;
        }
        const uint32_t old = dest[i];
        dest[i] = Channels(old >> 24, [&](int s) {
            return (w[0] * Channel(old, s) + w[1] * Channel(a[i], s) + w[2] * Channel(b[i], s)) >> 8;
        });
    }
}

MixThreeRowFn ChooseMixThreeRow() {
    const VectorLevel level = GetVectorLevel();
    MixThreeRowFn row = level >= VectorLevel::Avx2 ? GetMixThreeRowAvx2() : nullptr;
    if (!row && level >= VectorLevel::Sse2) row = GetMixThreeRowSse2();
    return row ? row : &MixThreeRowPlain;
}

namespace {
// The cross-fades over the pictures' alpha: weightsOf(a, b, w) sets a
// pixel's four weights (see MixThreeRowFn), a chunk of a row at a time,
// mixed on the current vector level.
template <class PixelWeights>
void CrossFadeAlphaLoop(const CFadePlacement& p, PixelWeights weightsOf) {
    const MixThreeRowFn row = ChooseMixThreeRow();
    ForOverlapRows(p, [&](uint32_t* d, const uint32_t* a, const uint32_t* b, int32_t n) {
        constexpr int32_t kChunk = 256;
        uint16_t weights[4 * kChunk];
        for (int32_t start = 0; start < n; start += kChunk) {
            const int32_t count = std::min(kChunk, n - start);
            for (int32_t i = 0; i < count; ++i) weightsOf(a[start + i], b[start + i], weights + 4 * i);
            row(d + start, a + start, b + start, weights, count);
        }
    });
}

void SetWeights(uint16_t* w, uint32_t wD, uint32_t wA, uint32_t wB, bool copy = false) {
    w[0] = uint16_t(wD), w[1] = uint16_t(wA), w[2] = uint16_t(wB), w[3] = copy ? 0xFFFF : 0;
}
} // namespace

void BlitCrossFadeAlpha(const CFadePlacement& p, bool alphaA, bool alphaB, double progress, bool mmx) {
    const uint32_t m = uint32_t(progress * 255);
    CrossFadeAlphaLoop(p, [&](uint32_t a, uint32_t b, uint16_t* w) {
        const uint32_t aA = AlphaOf(a, alphaA), aB = AlphaOf(b, alphaB);
        if (aA + aB == 0) return SetWeights(w, 256, 0, 0);
        const bool same = (a & kRgb) == (b & kRgb);
        if (aA == 255 && aB == 255) return same ? SetWeights(w, 0, 256, 0, true) : SetWeights(w, 0, 255 - m, m);
        if (mmx && same) {
            const uint32_t t = ((255 - m) * aA + m * aB) >> 8;
            return SetWeights(w, 256 - t, t, 0);
        }
        const uint32_t tA = mmx ? ((255 - m) * aA) >> 8 : ((aA + 1) * (255 - m)) >> 8;
        const uint32_t tB = mmx ? (m * aB) >> 8 : ((aB + 1) * m) >> 8;
        const uint32_t r = 256 - tA - tB;
        return same ? SetWeights(w, r, tA + tB, 0) : SetWeights(w, r, tA, tB);
    });
}

void BlitCrossFadeAlphaOpacity(const CFadePlacement& p, bool alphaA, bool alphaB, uint32_t q, double progress) {
    const Weights weights(q, progress);
    CrossFadeAlphaLoop(p, [&](uint32_t a, uint32_t b, uint16_t* w) {
        const uint32_t aA = AlphaOf(a, alphaA), aB = AlphaOf(b, alphaB);
        if (aA + aB == 0) return SetWeights(w, 256, 0, 0);
        const bool same = (a & kRgb) == (b & kRgb);
        const uint32_t tA = ((aA + 1) * weights.wA) >> 8, tB = ((aB + 1) * weights.wB) >> 8, r = 256 - tA - tB;
        return same ? SetWeights(w, r, tA + tB, 0) : SetWeights(w, r, tA, tB);
    });
}

// The rule fades: three factors (rule weight w, source alpha sa, opacity q)
// each take part only while below 255; all three at 255 copy the pixel whole.
namespace {
// Weight 0 leaves the pixel, 256 copies the source whole, between blends.
void BlendByWeight(uint32_t& d, uint32_t s, uint32_t a, bool allBytes) {
    if (a == 256)
        d = s;
    else if (a != 0)
        d = Blend(d, s, a, allBytes);
}
} // namespace

void RuleBlendRowPlain(uint32_t* dest, const uint32_t* source, const uint32_t* rule, int32_t n,
                       const uint16_t* weights, bool allBytes) {
    for (int32_t i = 0; i < n; ++i) BlendByWeight(dest[i], source[i], weights[rule[i] & 255], allBytes);
}

void WeightBlendRowPlain(uint32_t* dest, const uint32_t* source, const uint16_t* weights, int32_t n, bool allBytes) {
    for (int32_t i = 0; i < n; ++i) BlendByWeight(dest[i], source[i], weights[i], allBytes);
}

WeightBlendRowFn ChooseWeightBlendRow() {
    const VectorLevel level = GetVectorLevel();
    WeightBlendRowFn row = level >= VectorLevel::Avx2 ? GetWeightBlendRowAvx2() : nullptr;
    if (!row && level >= VectorLevel::Sse2) row = GetWeightBlendRowSse2();
    return row ? row : &WeightBlendRowPlain;
}

RuleBlendRowFn ChooseRuleBlendRow() {
    const VectorLevel level = GetVectorLevel();
    RuleBlendRowFn row = level >= VectorLevel::Avx2 ? GetRuleBlendRowAvx2() : nullptr;
    if (!row && level >= VectorLevel::Sse2) row = GetRuleBlendRowSse2();
    return row ? row : &RuleBlendRowPlain;
}

namespace {
// The rule fades whose weight depends on the rule level alone: a table of
// blend weights per level (0 leaves the pixel, 256 copies it whole) run by
// the rule-blend row of the current vector level.
template <class LevelWeight>
void RuleTableLoop(const CFadePlacement& p, int32_t vague, bool invert, double progress, bool mmx,
                   LevelWeight weightOf) {
    const Rule rule(vague, invert, progress);
    if (!rule.progress.drawable) return;
    uint16_t weights[256];
    for (uint32_t level = 0; level < 256; ++level) weights[level] = weightOf(rule.Weight(level));
    const RuleBlendRowFn row = ChooseRuleBlendRow();
    ForOverlapRows(p, [&](uint32_t* d, const uint32_t* s, const uint32_t* r, int32_t n) { row(d, s, r, n, weights, mmx); });
}
} // namespace

void BlitRuleFade(const CFadePlacement& p, int32_t vague, bool invert, double progress, bool mmx) {
    // w ≤ 0 leaves the pixel (the MMX form blends w = 0, which leaves it
    // too), w ≥ 255 copies the pixel whole, and between them w blends.
    RuleTableLoop(p, vague, invert, progress, mmx,
                  [](int32_t w) { return uint16_t(w <= 0 ? 0 : w >= 255 ? 256 : w); });
}

void BlitRuleFadeOpacity(const CFadePlacement& p, int32_t vague, bool invert, uint32_t q, double progress, bool mmx) {
    // With the opacity byte at most 255 no level copies whole: each
    // blends with w·q >> 8 (q itself from w = 255 on, but for the MMX form);
    // w ≤ 0 leaves the pixel, and a blend with 0 leaves it as well.
    const int32_t qi = int32_t(std::min<uint32_t>(q, 255));
    RuleTableLoop(p, vague, invert, progress, mmx, [&](int32_t w) {
        if (w <= 0) return uint16_t(0);
        return uint16_t(w >= 255 && !mmx ? qi : (std::min(w, 255) * qi) >> 8);
    });
}

namespace {
// The rule fades that weigh each pixel by its rule level and its own alpha:
// weightOf(w, sa) gives the pixel's blend weight (0 leaves it, 256 copies it
// whole), a chunk of a row at a time, blended on the current vector level.
template <class PixelWeight>
void RuleAlphaLoop(const CFadePlacement& p, int32_t vague, bool invert, double progress, bool mmx,
                   PixelWeight weightOf) {
    const Rule rule(vague, invert, progress);
    if (!rule.progress.drawable) return;
    int32_t levels[256];
    for (uint32_t level = 0; level < 256; ++level) levels[level] = rule.Weight(level);
    const WeightBlendRowFn row = ChooseWeightBlendRow();
    ForOverlapRows(p, [&](uint32_t* d, const uint32_t* s, const uint32_t* r, int32_t n) {
        constexpr int32_t kChunk = 256;
        uint16_t weights[kChunk];
        for (int32_t start = 0; start < n; start += kChunk) {
            const int32_t count = std::min(kChunk, n - start);
            for (int32_t i = 0; i < count; ++i)
                weights[i] = uint16_t(weightOf(levels[r[start + i] & 255], int32_t(s[start + i] >> 24)));
            row(d + start, s + start, weights, count, mmx);
        }
    });
}
} // namespace

void BlitRuleFadeAlpha(const CFadePlacement& p, int32_t vague, bool invert, double progress, bool mmx) {
    // w ≤ 0 leaves the pixel (the MMX form blends w = 0, which leaves it
    // too); an opaque pixel takes w, copied whole from w = 255 on; a
    // transparent one stays; the rest take w·sa >> 8, sa itself from w = 255
    // on but for the MMX form.
    RuleAlphaLoop(p, vague, invert, progress, mmx, [&](int32_t w, int32_t sa) {
        if (w <= 0 || sa == 0) return 0;
        const bool full = w >= 255;
        if (sa == 255) return full ? 256 : w;
        return full && !mmx ? sa : (std::min(w, 255) * sa) >> 8;
    });
}

void BlitRuleFadeAlphaOpacity(const CFadePlacement& p, int32_t vague, bool invert, uint32_t q, double progress,
                              bool mmx) {
    // With the opacity byte at most 255 no pixel copies whole.
    const int32_t qi = int32_t(std::min<uint32_t>(q, 255));
    RuleAlphaLoop(p, vague, invert, progress, mmx, [&](int32_t weight, int32_t sa) {
        if (weight <= 0 || sa == 0) return 0;
        const bool full = weight >= 255;
        const int32_t w = std::min(weight, 255);
        if (sa == 255) return full && !mmx ? qi : (w * qi) >> 8;
        if (mmx) return (((sa * w) >> 8) * qi) >> 8;
        return full ? (sa * qi) >> 8 : (w * sa * qi) >> 16;
    });
}

void RuleMixRowPlain(uint32_t* dest, const uint32_t* a, const uint32_t* b, const uint32_t* rule, int32_t n,
                     const uint16_t* weights) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t w = weights[rule[i] & 255], m = 256 - w;
        const uint32_t rb = (((a[i] & 0x00FF00FFu) * w + (b[i] & 0x00FF00FFu) * m) >> 8) & 0x00FF00FFu;
        const uint32_t g = (((a[i] & 0x0000FF00u) * w + (b[i] & 0x0000FF00u) * m) >> 8) & 0x0000FF00u;
        dest[i] = (dest[i] & 0xFF000000u) | rb | g;
    }
}

RuleMixRowFn ChooseRuleMixRow() {
    const VectorLevel level = GetVectorLevel();
    RuleMixRowFn row = level >= VectorLevel::Avx2 ? GetRuleMixRowAvx2() : nullptr;
    if (!row && level >= VectorLevel::Sse2) row = GetRuleMixRowSse2();
    return row ? row : &RuleMixRowPlain;
}

void BlitRuleCrossFadeOpaque(const CFadePlacement& p, int32_t vague, bool invert, double progress) {
    const Rule rule(vague, invert, progress);
    if (!rule.progress.drawable) return;
    // A's weight per rule level: 0 (B alone) .. 256 (A alone).
    uint16_t weights[256];
    for (uint32_t level = 0; level < 256; ++level) {
        const int64_t l = int64_t(level ^ rule.mask) * rule.progress.step - rule.progress.offset;
        weights[level] = uint16_t(l <= 255 ? 0 : l >= 65280 ? 256 : l >> 8);
    }
    const RuleMixRowFn row = ChooseRuleMixRow();
    ForOverlapRows3(p, [&](uint32_t* d, const uint32_t* a, const uint32_t* b, const uint32_t* c, int32_t n) {
        row(d, a, b, c, n, weights);
    });
}
