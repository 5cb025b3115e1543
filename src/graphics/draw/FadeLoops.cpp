#include "graphics/draw/FadeLoops.h"

#include "graphics/pixel/PixelPaths.h"
#include "graphics/pixel/TransitionOps.h"

#include <algorithm>

namespace {
constexpr uint32_t kRgb = 0x00FFFFFFu;

// Per row: f(dest, a, b, n) with the three rows of the overlap.
template <class F>
void ForOverlapRows(const CFadePlacement& p, F f) {
    const int64_t w = int64_t(p.sourceRect.right) - p.sourceRect.left;
    const int64_t h = int64_t(p.sourceRect.bottom) - p.sourceRect.top;
    const int64_t bx = int64_t(p.x) + p.offsetX, by = int64_t(p.y) + p.offsetY;
    const int64_t left = std::max<int64_t>({p.x, p.clip.left, bx, 0});
    const int64_t top = std::max<int64_t>({p.y, p.clip.top, by, 0});
    const int64_t right = std::min<int64_t>({p.x + w, p.clip.right, bx + p.second.width, p.dest.width});
    const int64_t bottom = std::min<int64_t>({p.y + h, p.clip.bottom, by + p.second.height, p.dest.height});
    if (left >= right || top >= bottom) return;
    const int32_t n = int32_t(right - left);
    for (int64_t row = top; row < bottom; ++row) {
        uint32_t* d = p.dest.Row(int32_t(row)) + left;
        const uint32_t* a = p.first.Row(int32_t(row - p.y + p.sourceRect.top)) + (left - p.x + p.sourceRect.left);
        const uint32_t* b = p.second.Row(int32_t(row - by)) + (left - bx);
        f(d, a, b, n);
    }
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

void BlitCrossFade(const CFadePlacement& p, double progress, bool mmx) {
    // Red and blue ride in one word, green in another: the two weights sum
    // to 256, so no lane overflows into the next. Branch-free, so the
    // compiler may run several pixels at once.
    const uint32_t m = uint32_t(progress * 255), k = 256 - m;
    const uint32_t alphaFrom = mmx ? 1u : 0u;
    ForOverlapRows(p, [&](uint32_t* d, const uint32_t* a, const uint32_t* b, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t pa = a[i], pb = b[i];
            const uint32_t rb = (((pa & 0xFF00FFu) * k + (pb & 0xFF00FFu) * m) >> 8) & 0xFF00FFu;
            const uint32_t g = (((pa & 0x00FF00u) * k + (pb & 0x00FF00u) * m) >> 8) & 0x00FF00u;
            const uint32_t alpha = ((alphaFrom ? pa : d[i]) & 0xFF000000u);
            d[i] = ((pa ^ pb) & kRgb) == 0 ? pa : (alpha | rb | g);
        }
    });
}

void BlitCrossFadeOpacity(const CFadePlacement& p, uint32_t q, double progress) {
    const Weights w(q, progress);
    ForOverlap(p, [&](uint32_t& d, uint32_t a, uint32_t b) {
        const bool same = (a & kRgb) == (b & kRgb);
        const uint32_t old = d;
        d = Channels(old >> 24, [&](int s) {
            const uint32_t keep = (256 - q) * Channel(old, s);
            return same ? (keep + q * Channel(a, s)) >> 8 : (keep + w.wA * Channel(a, s) + w.wB * Channel(b, s)) >> 8;
        });
    });
}

void BlitCrossFadeAlpha(const CFadePlacement& p, bool alphaA, bool alphaB, double progress, bool mmx) {
    const uint32_t m = uint32_t(progress * 255);
    ForOverlap(p, [&](uint32_t& d, uint32_t a, uint32_t b) {
        const uint32_t aA = AlphaOf(a, alphaA), aB = AlphaOf(b, alphaB);
        if (aA + aB == 0) return;
        const bool same = (a & kRgb) == (b & kRgb);
        const uint32_t old = d;
        if (aA == 255 && aB == 255) {
            if (same)
                d = a;
            else
                d = Channels(old >> 24, [&](int s) { return ((255 - m) * Channel(a, s) + m * Channel(b, s)) >> 8; });
            return;
        }
        if (mmx && same) {
            const uint32_t t = ((255 - m) * aA + m * aB) >> 8;
            d = Channels(old >> 24, [&](int s) { return (t * Channel(a, s) + (256 - t) * Channel(old, s)) >> 8; });
            return;
        }
        const uint32_t tA = mmx ? ((255 - m) * aA) >> 8 : ((aA + 1) * (255 - m)) >> 8;
        const uint32_t tB = mmx ? (m * aB) >> 8 : ((aB + 1) * m) >> 8;
        const uint32_t r = 256 - tA - tB;
        d = Channels(old >> 24, [&](int s) {
            return same ? (r * Channel(old, s) + (tA + tB) * Channel(a, s)) >> 8
                        : (r * Channel(old, s) + tA * Channel(a, s) + tB * Channel(b, s)) >> 8;
        });
    });
}

void BlitCrossFadeAlphaOpacity(const CFadePlacement& p, bool alphaA, bool alphaB, uint32_t q, double progress) {
    const Weights w(q, progress);
    ForOverlap(p, [&](uint32_t& d, uint32_t a, uint32_t b) {
        const uint32_t aA = AlphaOf(a, alphaA), aB = AlphaOf(b, alphaB);
        if (aA + aB == 0) return;
        const bool same = (a & kRgb) == (b & kRgb);
        const uint32_t tA = ((aA + 1) * w.wA) >> 8, tB = ((aB + 1) * w.wB) >> 8, r = 256 - tA - tB;
        const uint32_t old = d;
        d = Channels(old >> 24, [&](int s) {
            return same ? (r * Channel(old, s) + (tA + tB) * Channel(a, s)) >> 8
                        : (r * Channel(old, s) + tA * Channel(a, s) + tB * Channel(b, s)) >> 8;
        });
    });
}

// The rule fades: three factors (rule weight w, source alpha sa, opacity q)
// each take part only while below 255; all three at 255 copy the pixel whole.
namespace {
template <class Coverage>
void RuleLoop(const CFadePlacement& p, int32_t vague, bool invert, double progress, bool mmx, Coverage coverage) {
    const Rule rule(vague, invert, progress);
    if (!rule.progress.drawable) return;
    ForOverlap(p, [&](uint32_t& d, uint32_t s, uint32_t r) {
        const int32_t w = rule.Weight(r);
        if (mmx ? w < 0 : w <= 0) return;
        int32_t a = 0;
        if (!coverage(s, std::min(w, 255), w >= 255, a)) {
            d = s;
            return;
        }
        if (a > 0 || mmx) d = Blend(d, s, uint32_t(a), mmx);
    });
}
} // namespace

void BlitRuleFade(const CFadePlacement& p, int32_t vague, bool invert, double progress, bool mmx) {
    RuleLoop(p, vague, invert, progress, mmx, [](uint32_t, int32_t w, bool full, int32_t& a) {
        a = w;
        return !full;
    });
}

void BlitRuleFadeOpacity(const CFadePlacement& p, int32_t vague, bool invert, uint32_t q, double progress, bool mmx) {
    RuleLoop(p, vague, invert, progress, mmx, [&](uint32_t, int32_t w, bool full, int32_t& a) {
        a = full && !mmx ? int32_t(q) : (w * int32_t(q)) >> 8;
        return true;
    });
}

void BlitRuleFadeAlpha(const CFadePlacement& p, int32_t vague, bool invert, double progress, bool mmx) {
    RuleLoop(p, vague, invert, progress, mmx, [&](uint32_t s, int32_t w, bool full, int32_t& a) {
        const int32_t sa = int32_t(s >> 24);
        if (sa == 255) {
            a = w;
            return !full;
        }
        a = sa == 0 ? 0 : full && !mmx ? sa : (w * sa) >> 8;
        return true;
    });
}

void BlitRuleFadeAlphaOpacity(const CFadePlacement& p, int32_t vague, bool invert, uint32_t q, double progress,
                              bool mmx) {
    const int32_t qi = int32_t(q);
    RuleLoop(p, vague, invert, progress, mmx, [&](uint32_t s, int32_t w, bool full, int32_t& a) {
        const int32_t sa = int32_t(s >> 24);
        if (sa == 0) {
            a = 0;
        } else if (sa == 255) {
            a = full && !mmx ? qi : (w * qi) >> 8;
        } else if (mmx) {
            a = (((sa * w) >> 8) * qi) >> 8;
        } else {
            a = full ? (sa * qi) >> 8 : (w * sa * qi) >> 16;
        }
        return true;
    });
}
