/*
 * Turns coverage masks into coloured pixels, and reshapes such masks by blurring, recolouring or
 * reducing them. Routines that take two pictures compare sizes or cut a rectangle first, which
 * keeps the pixel loops inside both. Coverage is summed over mask samples, then either stored as
 * alpha through ReduceGlyph or blended by CompositeUnder and CompositeOver, which share Mix.
 * BlendGlyph2x2Under and ReduceGlyph4x4 instead work a row at a time through a function chosen by
 * vector level, with the plain rows here as the fallback.
 */
#include "graphics/draw/GlyphMasks.h"

#include "graphics/draw/GlyphRows.h"
#include "graphics/image/CImage.h"
#include "graphics/pixel/PixelPaths.h"

#include <algorithm>

namespace {
constexpr uint32_t kRgb = 0x00FFFFFFu;

// A picture without pixels counts as 0 wide and high, so the size tests fail and the loops run
// zero times instead of touching a null row.
int32_t W(const CImage& p) { return p.GetPixels() ? p.GetWidth() : 0; }
int32_t H(const CImage& p) { return p.GetPixels() ? p.GetHeight() : 0; }

bool SameSize(const CImage& a, const CImage& b) { return W(a) > 0 && W(a) == W(b) && H(a) > 0 && H(a) == H(b); }
bool DoubleSize(const CImage& dest, const CImage& mask) {
    return W(dest) > 0 && H(dest) > 0 && W(mask) == 2 * W(dest) && H(mask) == 2 * H(dest);
}

// The weights must add up to total, which becomes the new alpha and so has to be 1 to 255.
// Channels 255 and 0 with weights 128 and 63 give 255 × 128 / 191 = 170 at alpha 191.
uint32_t Mix(uint32_t pixel, uint32_t colour, uint32_t pixelWeight, uint32_t colourWeight, uint32_t total) {
    uint32_t out = total << 24;
    for (int s = 0; s < 24; s += 8)
        out |= (((pixel >> s & 255) * pixelWeight + (colour >> s & 255) * colourWeight) / total) << s;
    return out;
}

// Reads one sample to the right and one row down, so mx + 1 and my + 1 must lie inside the mask.
// The sum reaches at most 1020.
uint32_t Sum2x2(const CImage& mask, int32_t mx, int32_t my) {
    const uint32_t* r0 = mask.GetRow(my) + mx;
    const uint32_t* r1 = mask.GetRow(my + 1) + mx;
    return (r0[0] & 255) + (r0[1] & 255) + (r1[0] & 255) + (r1[1] & 255);
}

uint32_t Sum4(const CImage& mask, int32_t mx, int32_t my, int32_t columns) {
    uint32_t s = 0;
    for (int32_t j = 0; j < 4; ++j) {
        const uint32_t* r = mask.GetRow(my + j) + mx;
        for (int32_t i = 0; i < columns; ++i) s += r[i] & 255;
    }
    return s;
}

// The rectangle cut to the destination and to the pixels the mask covers at
// `factor` samples per pixel (the mask addressed from the rectangle's
// top-left corner). False when nothing is left.
bool CutToMask(const CImage& dest, const CImage& mask, const CIntRect& rect, int32_t factor, CIntRect& out) {
    out.left = std::max(rect.left, 0);
    out.top = std::max(rect.top, 0);
    // The division drops a partial block at the mask's edge. With rect.left = -3, a mask 20 wide
    // and factor 2, coverage ends before column -3 + 10 = 7. The sum is 64-bit because left plus
    // width could pass the int32 range.
    const int64_t maskRight = int64_t(rect.left) + W(mask) / factor;
    const int64_t maskBottom = int64_t(rect.top) + H(mask) / factor;
    out.right = int32_t(std::min<int64_t>({rect.right, W(dest), maskRight}));
    out.bottom = int32_t(std::min<int64_t>({rect.bottom, H(dest), maskBottom}));
    return !out.IsEmpty();
}

template <class F>
void ForRect(CImage& dest, const CImage& mask, const CIntRect& rect, int32_t factor, F f) {
    CIntRect r;
    if (!CutToMask(dest, mask, rect, factor, r)) return;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint32_t* row = dest.GetRow(y);
        // Sample positions count from the uncut rectangle, so a glyph hanging off the left edge
        // loses its hidden samples instead of sliding right. The last flag marks the end of the
        // cut row, which may be the picture's edge.
        for (int32_t x = r.left; x < r.right; ++x)
            row[x] = f(row[x], (x - rect.left) * factor, (y - rect.top) * factor, x == r.right - 1);
    }
}

void ReduceGlyph(CImage& dest, const CImage& mask, const CIntRect& rect, uint32_t colour, int32_t factor,
                 uint32_t (*alpha)(const CImage&, int32_t, int32_t, bool)) {
    // The old destination pixel is ignored. The callback must return at most 255, since higher
    // bits would be lost in the shift.
    ForRect(dest, mask, rect, factor, [&](uint32_t, int32_t mx, int32_t my, bool last) {
        return alpha(mask, mx, my, last) << 24 | (colour & kRgb);
    });
}

// The written region of the blurs: both pictures of one size above 2 × 2.
bool BlurRegion(const CImage& dest, const CImage& source, const CIntRect* rect, int32_t rightLimit,
                int32_t bottomLimit, CIntRect& out) {
    if (!SameSize(dest, source) || W(dest) <= 2 || H(dest) <= 2) return false;
    // Row and column 0 are left out because both blurs read the neighbours above and to the left.
    // The caller's limits set the other two sides, and a given rectangle can only narrow the
    // region.
    out = {1, 1, rightLimit, bottomLimit};
    if (rect) {
        out.left = std::max(1, rect->left);
        out.top = std::max(1, rect->top);
        out.right = std::min(rightLimit, rect->right);
        out.bottom = std::min(bottomLimit, rect->bottom);
    }
    return !out.IsEmpty();
}
} // namespace

uint32_t CompositeUnder(uint32_t pixel, uint32_t colour, uint32_t k) {
    const uint32_t da = pixel >> 24;
    // The colour fills only what the pixel leaves uncovered. With alpha 128 and k = 128, e = 127 ×
    // 128 / 255 = 63 and a = 191; an opaque pixel gives e = 0 and comes back unchanged.
    const uint32_t e = (255 - da) * k / 255;
    const uint32_t a = da + e;
    return a == 0 ? pixel : Mix(pixel, colour, da, e, a);
}

uint32_t CompositeOver(uint32_t pixel, uint32_t colour, uint32_t k) {
    // No coverage keeps the pixel exactly (the mix below would give it back).
    if (k == 0) return pixel;
    // The pixel keeps the share the colour leaves: alpha 200 with k = 128 gives e = 200 × 127 /
    // 255 = 99 and a = 227.
    const uint32_t e = (pixel >> 24) * (255 - k) / 255;
    const uint32_t a = k + e;
    return a == 0 ? pixel : Mix(pixel, colour, e, k, a);
}

void CopyMaskToAlpha(CImage& dest, const CImage& mask) {
    if (!SameSize(dest, mask)) return;
    uint32_t* d = dest.GetPixels();
    const uint32_t* m = mask.GetPixels();
    for (size_t i = 0; i < dest.GetPixelCount(); ++i) d[i] = (m[i] & 255) << 24 | (d[i] & kRgb);
}

void ReduceMaskToAlpha2x2(CImage& dest, const CImage& mask) {
    if (!DoubleSize(dest, mask)) return;
    for (int32_t y = 0; y < H(dest); ++y) {
        uint32_t* row = dest.GetRow(y);
        // Where alpha was 0 this stores the average; otherwise the bits of both merge, 0x80 and
        // 0x40 giving 0xC0.
        for (int32_t x = 0; x < W(dest); ++x) row[x] |= Reduce2x2Coverage(Sum2x2(mask, 2 * x, 2 * y)) << 24;
    }
}

void ReduceMaskToColour2x2(CImage& dest, const CImage& mask, uint32_t colour) {
    if (!DoubleSize(dest, mask)) return;
    ReduceGlyph2x2(dest, mask, CIntRect{0, 0, W(dest), H(dest)}, colour);
}

void BlendMaskUnderAt(CImage& dest, const CImage& mask, int32_t x, int32_t y, const CIntRect& clip, uint32_t colour) {
    const int64_t left = std::max<int64_t>({x, clip.left, 0}), top = std::max<int64_t>({y, clip.top, 0});
    const int64_t right = std::min<int64_t>({int64_t(x) + W(mask), clip.right, W(dest)});
    const int64_t bottom = std::min<int64_t>({int64_t(y) + H(mask), clip.bottom, H(dest)});
    // Adding 1 lets the shift by 8 stand for a division: colour alpha 255 becomes 256 and passes
    // the mask's alpha unchanged, while colour alpha 0 gives k = 0 throughout.
    const uint32_t ca = (colour >> 24) + 1;
    for (int64_t py = top; py < bottom; ++py) {
        uint32_t* row = dest.GetRow(int32_t(py));
        const uint32_t* m = mask.GetRow(int32_t(py - y));
        for (int64_t px = left; px < right; ++px) {
            const uint32_t k = ((m[px - x] >> 24) * ca) >> 8;
            if (k) row[px] = CompositeUnder(row[px], colour, k);
        }
    }
}

void BlendMaskUnder(CImage& dest, const CImage& mask, uint32_t colour) {
    if (!SameSize(dest, mask)) return;
    uint32_t* d = dest.GetPixels();
    const uint32_t* m = mask.GetPixels();
    for (size_t i = 0; i < dest.GetPixelCount(); ++i)
        if (m[i] & 255) d[i] = CompositeUnder(d[i], colour, m[i] & 255);
}

void BlendMaskOver(CImage& dest, const CImage& mask, uint32_t colour) {
    if (!SameSize(dest, mask)) return;
    uint32_t* d = dest.GetPixels();
    const uint32_t* m = mask.GetPixels();
    for (size_t i = 0; i < dest.GetPixelCount(); ++i)
        if (m[i] & 255) d[i] = CompositeOver(d[i], colour, m[i] & 255);
}

void BlendGlyph2x2(CImage& dest, const CImage& mask, uint32_t colour) {
    if (!DoubleSize(dest, mask)) return;
    ForRect(dest, mask, CIntRect{0, 0, W(dest), H(dest)}, 2, [&](uint32_t p, int32_t mx, int32_t my, bool) {
        return CompositeOver(p, colour, Reduce2x2Coverage(Sum2x2(mask, mx, my)));
    });
}

void RecolourMask(CImage& picture, const CIntRect* rect, uint32_t colour) {
    CIntRect r{0, 0, W(picture), H(picture)};
    if (rect) {
        r = {std::max(rect->left, 0), std::max(rect->top, 0), std::min(rect->right, W(picture)),
             std::min(rect->bottom, H(picture))};
    }
    if (r.IsEmpty()) return;
    const uint32_t ca = colour >> 24, rgb = colour & kRgb;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint32_t* row = picture.GetRow(y);
        for (int32_t x = r.left; x < r.right; ++x) {
            // Colour alpha 0 wipes the old alpha, 255 keeps it, and values between scale it: 200
            // at colour alpha 128 becomes 200 × 128 / 255 = 100.
            if (ca == 0)
                row[x] = colour;
            else if (ca == 255)
                row[x] = (row[x] & 0xFF000000u) | rgb;
            else
                row[x] = ((row[x] >> 24) * ca / 255) << 24 | rgb;
        }
    }
}

void CountToAlpha(CImage& picture, uint32_t gain, uint32_t colour) {
    const uint64_t ca = colour >> 24;
    uint32_t* p = picture.GetPixels();
    if (!p) return;
    for (size_t i = 0; i < picture.GetPixelCount(); ++i) {
        // The whole 32-bit pixel is the count, so it is widened before multiplying. Scaling comes
        // before the cap: count 3 with gain 40 and colour alpha 128 gives 120, then 60.
        uint64_t a = uint64_t(p[i]) * gain;
        if (ca != 255) a = (a * ca) >> 8;
        p[i] = uint32_t(std::min<uint64_t>(a, 192)) << 24 | (colour & kRgb);
    }
}

void BleedTransparentColours(CImage& picture) {
    const int32_t w = W(picture), h = H(picture);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t& p = picture.GetRow(y)[x];
            if (p >> 24) continue;
            uint32_t sum[3] = {0, 0, 0}, n = 0;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t nx = x + dx, ny = y + dy;
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const uint32_t q = picture.GetRow(ny)[nx];
                    // Filled pixels keep alpha 0 and are skipped here as neighbours, so the pass
                    // can work in place, gives the same result in any scan order and spreads
                    // colour by one pixel only.
                    if (!(q >> 24)) continue;
                    for (int c = 0; c < 3; ++c) sum[c] += q >> (8 * c) & 255;
                    ++n;
                }
            if (n) p = (sum[2] / n) << 16 | (sum[1] / n) << 8 | (sum[0] / n);
        }
}

void BlurMask8(CImage& dest, const CImage& source, const CIntRect* rect) {
    CIntRect r;
    if (!BlurRegion(dest, source, rect, W(dest) - 1, H(dest) - 1, r)) return;
    // Whole pixels are summed, which relies on the upper three bytes being zero. The rows run
    // downwards and read the row above, so dest must not be source, or blurred values would feed
    // later pixels.
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const uint32_t* up = source.GetRow(y - 1);
        const uint32_t* mid = source.GetRow(y);
        const uint32_t* down = source.GetRow(y + 1);
        uint32_t* out = dest.GetRow(y);
        for (int32_t x = r.left; x < r.right; ++x)
            out[x] = (up[x - 1] + up[x] + up[x + 1] + mid[x - 1] + mid[x + 1] + down[x - 1] + down[x] + down[x + 1]) >> 3;
    }
}

void BlurMask4(CImage& dest, const CImage& source, const CIntRect* rect) {
    CIntRect r;
    // The limits are the full size, since nothing to the right or below is read.
    if (!BlurRegion(dest, source, rect, W(dest), H(dest), r)) return;
    // Bottom-up and right to left, so an in-place blur reads unblurred pixels.
    for (int32_t y = r.bottom - 1; y >= r.top; --y) {
        const uint32_t* up = source.GetRow(y - 1);
        const uint32_t* mid = source.GetRow(y);
        uint32_t* out = dest.GetRow(y);
        for (int32_t x = r.right - 1; x >= r.left; --x) out[x] = (up[x - 1] + up[x] + mid[x - 1] + mid[x]) >> 2;
    }
}

void AlphaToMask(CImage& picture) {
    uint32_t* p = picture.GetPixels();
    if (!p) return;
    for (size_t i = 0; i < picture.GetPixelCount(); ++i) p[i] >>= 24;
}

void Under2x2RowPlain(uint32_t* dest, const uint32_t* upper, const uint32_t* lower, int32_t n, uint32_t colour) {
    for (int32_t i = 0; i < n; ++i) {
        // Zero coverage needs no test: CompositeUnder then gives the colour no weight and returns
        // the pixel as it was.
        const uint32_t k = ((upper[2 * i] & 255) + (upper[2 * i + 1] & 255) + (lower[2 * i] & 255) +
                            (lower[2 * i + 1] & 255)) / 4;
        dest[i] = CompositeUnder(dest[i], colour, k);
    }
}

Under2x2RowFn ChooseUnder2x2Row() {
    const VectorLevel level = GetVectorLevel();
    Under2x2RowFn row = nullptr;
    // A getter may return null, so the choice steps down from AVX2 to SSE2 and last to the plain
    // row.
    if (level >= VectorLevel::Avx2) row = GetUnder2x2RowAvx2();
    if (!row && level >= VectorLevel::Sse2) row = GetUnder2x2RowSse2();
    return row ? row : &Under2x2RowPlain;
}

void BlendGlyph2x2Under(CImage& dest, const CImage& mask, const CIntRect& rect, uint32_t colour) {
    CIntRect r;
    if (!CutToMask(dest, mask, rect, 2, r)) return;
    const Under2x2RowFn row = ChooseUnder2x2Row();
    const int32_t mx = (r.left - rect.left) * 2;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const int32_t my = (y - rect.top) * 2;
        row(dest.GetRow(y) + r.left, mask.GetRow(my) + mx, mask.GetRow(my + 1) + mx, r.right - r.left, colour);
    }
}

void ReduceGlyph2x2(CImage& dest, const CImage& mask, const CIntRect& rect, uint32_t colour) {
    ReduceGlyph(dest, mask, rect, colour, 2,
                [](const CImage& m, int32_t mx, int32_t my, bool) { return Reduce2x2Coverage(Sum2x2(m, mx, my)); });
}

void ReduceGlyph2x2Bold(CImage& dest, const CImage& mask, const CIntRect& rect, uint32_t colour) {
    ReduceGlyph(dest, mask, rect, colour, 2, [](const CImage& m, int32_t mx, int32_t my, bool) {
        const uint32_t s = Sum2x2(m, mx, my);
        // Adds a quarter to the sum before averaging: 400 gives 500 >> 2 = 125 instead of 100. A
        // full block gives 318, hence the cap.
        return std::min<uint32_t>((s + (s >> 2)) >> 2, 255);
    });
}

void Reduce4x4RowPlain(uint32_t* dest, const uint32_t* const* mask, int32_t n, uint32_t rgb) {
    for (int32_t i = 0; i < n; ++i) {
        uint32_t s = 0;
        for (int32_t j = 0; j < 4; ++j)
            for (int32_t c = 0; c < 4; ++c) s += mask[j][4 * i + c] & 255;
        dest[i] = (s / 16) << 24 | (rgb & kRgb);
    }
}

Reduce4x4RowFn ChooseReduce4x4Row() {
    const VectorLevel level = GetVectorLevel();
    Reduce4x4RowFn row = nullptr;
    if (level >= VectorLevel::Avx2) row = GetReduce4x4RowAvx2();
    if (!row && level >= VectorLevel::Sse2) row = GetReduce4x4RowSse2();
    return row ? row : &Reduce4x4RowPlain;
}

void ReduceGlyph4x4(CImage& dest, const CImage& mask, const CIntRect& rect, uint32_t colour) {
    CIntRect r;
    if (!CutToMask(dest, mask, rect, 4, r)) return;
    const Reduce4x4RowFn row = ChooseReduce4x4Row();
    const int32_t mx = (r.left - rect.left) * 4;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const int32_t my = (y - rect.top) * 4;
        // The row function indexes from 0, so these pointers already stand at the first visible
        // sample.
        const uint32_t* rows[4] = {mask.GetRow(my) + mx, mask.GetRow(my + 1) + mx, mask.GetRow(my + 2) + mx,
                                   mask.GetRow(my + 3) + mx};
        row(dest.GetRow(y) + r.left, rows, r.right - r.left, colour);
    }
}

void ReduceGlyph4x4Bold(CImage& dest, const CImage& mask, const CIntRect& rect, uint32_t colour) {
    ReduceGlyph(dest, mask, rect, colour, 4, [](const CImage& m, int32_t mx, int32_t my, bool) {
        const uint32_t s = Sum4(m, mx, my, 4);
        return std::min<uint32_t>((s + (s >> 2)) >> 4, 255);
    });
}

void ReduceGlyph4x4Wide(CImage& dest, const CImage& mask, const CIntRect& rect, uint32_t colour) {
    // Six columns make 24 samples, yet the sum is divided by 16, so a full 6120 gives 382 and is
    // capped. A lone block is divided by 8, which doubles its coverage: 1600 gives 200.
    ReduceGlyph(dest, mask, rect, colour, 4, [](const CImage& m, int32_t mx, int32_t my, bool last) {
        // The last pixel of the row, or one whose next block lies beyond the
        // mask, has only its own block.
        if (last || mx + 6 > W(m)) return std::min<uint32_t>(Sum4(m, mx, my, 4) >> 3, 255);
        return std::min<uint32_t>(Sum4(m, mx, my, 6) >> 4, 255);
    });
}

void FillGradientRGB(CImage& picture, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t top,
                     uint32_t bottom) {
    const int32_t w = W(picture), h = H(picture);
    if (w <= 0 || h <= 0) return;
    // An origin outside the picture moves to its edge without shortening the size: x = -5 with
    // width 10 covers columns 0 to 9 where the picture is wide enough.
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    width = int32_t(std::min<int64_t>(width, w - x));
    height = int32_t(std::min<int64_t>(height, h - y));
    if (width <= 0 || height <= 0) return;
    for (int32_t r = 0; r < height; ++r) {
        uint32_t rgb = 0;
        // The steps use the height left after cutting, and r ends at height - 1, so the blend
        // stops one step short of the bottom colour: 0 to 200 over 4 rows gives 0, 50, 100, 150.
        // Signed values let a channel fall as well as rise.
        for (int s = 0; s < 24; s += 8) {
            const int32_t t = int32_t(top >> s & 255), b = int32_t(bottom >> s & 255);
            rgb |= uint32_t(t + (b - t) * r / height) << s;
        }
        uint32_t* row = picture.GetRow(y + r) + x;
        for (int32_t i = 0; i < width; ++i) row[i] = (row[i] & 0xFF000000u) | rgb;
    }
}
