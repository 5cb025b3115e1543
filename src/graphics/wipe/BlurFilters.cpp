#include "graphics/wipe/BlurFilters.h"
#include "graphics/image/CImage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int kChannels = 4; // blue, green, red, alpha: the bytes of a pixel
constexpr int kSums = kChannels + 1; // plus the counted weight

// One pass: the source line (a row or column of the cut rectangle) is read
// once into running sums, then each written pixel takes its window from them.
struct PassSetup {
    CIntRect rect;          // the cut source rectangle
    int32_t radius = 0;
    int32_t outside = 0;    // o: how far the result grows on each side
    int32_t length = 0;     // n: pixels along the pass
    int32_t lines = 0;      // rows (horizontal) or columns (vertical)
    int32_t first = 0, last = 0; // written positions u, first..last-1, relative to the start
    int32_t destStart = 0, destLine = 0; // destination of u = 0 and of line 0
    bool horizontal = true;
    bool overflow = false;
    bool significant = false;
};

int64_t FullWeight(BlurType type, int64_t r) {
    if (type == BlurType::Box) return 2 * r + 1;
    if (type == BlurType::Stack) return (r + 1) * (r + 1);
    return (r + 1) * (r + 1) + 2 * (r * (r + 1) * (2 * r + 1) / 6);
}

int64_t TapWeight(BlurType type, int32_t r, int32_t k) {
    const int64_t t = r + 1 - (k < 0 ? -k : k);
    return type == BlurType::Box ? 1 : type == BlurType::Stack ? t : t * t;
}

// The pixel at line position j and whether it counts, following the
// overflow and significant-alpha rules.
inline uint32_t ReadTap(const uint32_t* line, ptrdiff_t step, int32_t n, int32_t j, const PassSetup& s, bool& counted) {
    uint32_t pixel;
    if (j < 0 || j > n - 1) {
        pixel = line[(j < 0 ? 0 : n - 1) * step];
        if (s.overflow) pixel &= 0x00FFFFFFu;
    } else {
        pixel = line[j * step];
        if (s.overflow && !s.significant) pixel |= 0xFF000000u;
    }
    counted = !(s.significant && (pixel >> 24) == 0);
    return pixel;
}

uint32_t Normalise(BlurType type, const int64_t* sums, int64_t fullWeight) {
    const int64_t counted = sums[kChannels];
    if (counted <= 0) return 0;
    int64_t out[kChannels];
    for (int c = 0; c < 3; ++c) {
        if (type == BlurType::Box)
            out[c] = counted == fullWeight ? (sums[c] * (65535 / fullWeight)) >> 16 : sums[c] / counted;
        else if (type == BlurType::Stack) out[c] = (sums[c] * (65536 / counted)) >> 16;
        else out[c] = sums[c] / counted;
    }
    if (type == BlurType::Box) out[3] = (sums[3] * (65535 / fullWeight)) >> 16;
    else if (type == BlurType::Stack) out[3] = (sums[3] * (65536 / fullWeight)) >> 16;
    else out[3] = sums[3] / fullWeight;
    uint32_t pixel = 0;
    for (int c = 0; c < kChannels; ++c) pixel |= uint32_t(std::clamp<int64_t>(out[c], 0, 255)) << (8 * c);
    return pixel;
}

// Cuts the rectangle and the written range; false when nothing is written.
bool SetUp(PassSetup& s, const CImage& dest, int32_t x, int32_t y, const CImage& source, const CIntRect* sourceRect,
           int32_t radius, bool overflow, bool horizontal) {
    if (!source.HasPixels() || !dest.HasPixels()) return false;
    const CIntRect asked = sourceRect ? *sourceRect : CIntRect{0, 0, source.GetWidth(), source.GetHeight()};
    s.rect = {std::max(asked.left, 0), std::max(asked.top, 0), std::min(asked.right, source.GetWidth()),
              std::min(asked.bottom, source.GetHeight())};
    if (s.rect.IsEmpty()) return false;
    const int64_t left = int64_t(x) + (int64_t(s.rect.left) - asked.left);
    const int64_t top = int64_t(y) + (int64_t(s.rect.top) - asked.top);
    s.radius = std::clamp(radius, 0, kMaxBlurRadius);
    s.overflow = overflow;
    s.significant = source.IsAlphaSignificant();
    s.horizontal = horizontal;
    s.outside = overflow ? s.radius : 0;
    const int32_t w = s.rect.right - s.rect.left, h = s.rect.bottom - s.rect.top;
    s.length = horizontal ? w : h;
    s.lines = horizontal ? h : w;
    const int64_t start = horizontal ? left : top, lineStart = horizontal ? top : left;
    const int64_t along = horizontal ? dest.GetWidth() : dest.GetHeight();
    const int64_t across = horizontal ? dest.GetHeight() : dest.GetWidth();
    // Written positions u in [-o, n + o), cut to the destination.
    const int64_t first = std::max<int64_t>(-s.outside, -start);
    const int64_t last = std::min<int64_t>(int64_t(s.length) + s.outside, along - start);
    if (first >= last) return false;
    if (lineStart >= across || lineStart + s.lines <= 0) return false;
    s.first = int32_t(first);
    s.last = int32_t(last);
    s.destStart = int32_t(start);
    s.destLine = int32_t(lineStart);
    return true;
}

bool LineWritten(const CImage& dest, const PassSetup& s, int32_t destLine) {
    return destLine >= 0 && destLine < (s.horizontal ? dest.GetHeight() : dest.GetWidth());
}
const uint32_t* LineStart(const CImage& source, const PassSetup& s, int32_t line) {
    return s.horizontal ? source.GetRow(s.rect.top + line) + s.rect.left
                        : source.GetRow(s.rect.top) + s.rect.left + line;
}
void Put(CImage& dest, const PassSetup& s, int32_t u, int32_t destLine, uint32_t pixel) {
    const int32_t along = s.destStart + u;
    if (s.horizontal) dest.GetRow(destLine)[along] = pixel;
    else dest.GetRow(along)[destLine] = pixel;
}

// Box and Stack: prefix sums over the line (and, for the tent, prefix sums
// of those) give every window in a constant number of steps; the results
// are exactly the direct weighted sums.
void RunningPass(BlurType type, CImage& dest, int32_t x, int32_t y, const CImage& source, const CIntRect* sourceRect,
                 int32_t radius, bool overflow, bool horizontal) {
    PassSetup s;
    if (!SetUp(s, dest, x, y, source, sourceRect, radius, overflow, horizontal)) return;
    const int32_t r = s.radius;
    // Line positions j from -(r + o) - 1 to n + r + o + 1 (the tent's sums
    // reach one further on each side).
    const int32_t pad = r + s.outside + 2;
    const size_t span = size_t(s.length) + 2 * size_t(pad);
    std::unique_ptr<int64_t[]> prefix(new (std::nothrow) int64_t[(span + 1) * kSums]);
    std::unique_ptr<int64_t[]> prefix2(type == BlurType::Stack ? new (std::nothrow) int64_t[(span + 2) * kSums]
                                                               : nullptr);
    if (!prefix || (type == BlurType::Stack && !prefix2)) return;
    const int64_t fullWeight = FullWeight(type, r);
    const ptrdiff_t step = horizontal ? 1 : source.GetWidth();
    for (int32_t line = 0; line < s.lines; ++line) {
        const int32_t destLine = s.destLine + line;
        if (!LineWritten(dest, s, destLine)) continue;
        const uint32_t* src = LineStart(source, s, line);
        // prefix[i] holds the sums of positions j < i - pad.
        std::fill(prefix.get(), prefix.get() + kSums, 0);
        for (size_t i = 0; i < span; ++i) {
            bool counted;
            const uint32_t pixel = ReadTap(src, step, s.length, int32_t(i) - pad, s, counted);
            int64_t* next = prefix.get() + (i + 1) * kSums;
            const int64_t* prev = next - kSums;
            for (int c = 0; c < kChannels; ++c) next[c] = prev[c] + (counted ? (pixel >> (8 * c)) & 255 : 0);
            next[kChannels] = prev[kChannels] + (counted ? 1 : 0);
        }
        if (prefix2) {
            std::fill(prefix2.get(), prefix2.get() + kSums, 0);
            for (size_t i = 0; i <= span; ++i)
                for (int c = 0; c < kSums; ++c)
                    prefix2[(i + 1) * kSums + c] = prefix2[i * kSums + c] + prefix[i * kSums + c];
        }
        for (int32_t u = s.first; u < s.last; ++u) {
            int64_t sums[kSums];
            const size_t centre = size_t(u + pad);
            if (type == BlurType::Box) {
                for (int c = 0; c < kSums; ++c)
                    sums[c] = prefix[(centre + r + 1) * kSums + c] - prefix[(centre - r) * kSums + c];
            } else {
                // Tent = box * box: Q[u + r + 2] - 2 Q[u + 1] + Q[u - r].
                for (int c = 0; c < kSums; ++c)
                    sums[c] = prefix2[(centre + r + 2) * kSums + c] - 2 * prefix2[(centre + 1) * kSums + c] +
                              prefix2[(centre - r) * kSums + c];
            }
            const uint32_t out = Normalise(type, sums, fullWeight);
            Put(dest, s, u, destLine, out);
        }
    }
}

// Gaus: every window summed tap by tap through the weight table.
void QuadPass(CImage& dest, int32_t x, int32_t y, const CImage& source, const CIntRect* sourceRect, int32_t radius,
              bool overflow, bool horizontal) {
    PassSetup s;
    if (!SetUp(s, dest, x, y, source, sourceRect, radius, overflow, horizontal)) return;
    const int32_t r = s.radius;
    const size_t taps = 2 * size_t(r) + 1;
    std::unique_ptr<int32_t[]> table(new (std::nothrow) int32_t[taps * 256]);
    if (!table) return;
    for (int32_t k = -r; k <= r; ++k)
        for (int32_t v = 0; v < 256; ++v) table[size_t(k + r) * 256 + size_t(v)] = int32_t(v * TapWeight(BlurType::Gaus, r, k));
    const int64_t fullWeight = FullWeight(BlurType::Gaus, r);
    const ptrdiff_t step = horizontal ? 1 : source.GetWidth();
    for (int32_t line = 0; line < s.lines; ++line) {
        const int32_t destLine = s.destLine + line;
        if (!LineWritten(dest, s, destLine)) continue;
        const uint32_t* src = LineStart(source, s, line);
        for (int32_t u = s.first; u < s.last; ++u) {
            int64_t sums[kSums] = {};
            for (int32_t k = -r; k <= r; ++k) {
                bool counted;
                const uint32_t pixel = ReadTap(src, step, s.length, u + k, s, counted);
                if (!counted) continue;
                const int32_t* row = table.get() + size_t(k + r) * 256;
                for (int c = 0; c < kChannels; ++c) sums[c] += row[(pixel >> (8 * c)) & 255];
                sums[kChannels] += row[1];
            }
            const uint32_t out = Normalise(BlurType::Gaus, sums, fullWeight);
            Put(dest, s, u, destLine, out);
        }
    }
}

using Pass = void (*)(CImage&, int32_t, int32_t, const CImage&, const CIntRect*, int32_t, bool);

} // namespace

void BlurBoxH(CImage& d, int32_t x, int32_t y, const CImage& s, const CIntRect* rect, int32_t r, bool o) {
    RunningPass(BlurType::Box, d, x, y, s, rect, r, o, true);
}
void BlurBoxV(CImage& d, int32_t x, int32_t y, const CImage& s, const CIntRect* rect, int32_t r, bool o) {
    RunningPass(BlurType::Box, d, x, y, s, rect, r, o, false);
}
void BlurTentH(CImage& d, int32_t x, int32_t y, const CImage& s, const CIntRect* rect, int32_t r, bool o) {
    RunningPass(BlurType::Stack, d, x, y, s, rect, r, o, true);
}
void BlurTentV(CImage& d, int32_t x, int32_t y, const CImage& s, const CIntRect* rect, int32_t r, bool o) {
    RunningPass(BlurType::Stack, d, x, y, s, rect, r, o, false);
}
void BlurQuadH(CImage& d, int32_t x, int32_t y, const CImage& s, const CIntRect* rect, int32_t r, bool o) {
    QuadPass(d, x, y, s, rect, r, o, true);
}
void BlurQuadV(CImage& d, int32_t x, int32_t y, const CImage& s, const CIntRect* rect, int32_t r, bool o) {
    QuadPass(d, x, y, s, rect, r, o, false);
}

bool BlurPicture(CImage& result, const CImage& source, const CIntRect* sourceRect, BlurType type, int32_t radiusX,
                 int32_t radiusY, bool overflow, int32_t marginX, int32_t marginY) {
    result.Free();
    if (!source.HasPixels()) return false;
    const CIntRect asked = sourceRect ? *sourceRect : CIntRect{0, 0, source.GetWidth(), source.GetHeight()};
    const CIntRect rect{std::max(asked.left, 0), std::max(asked.top, 0), std::min(asked.right, source.GetWidth()),
                        std::min(asked.bottom, source.GetHeight())};
    if (rect.IsEmpty()) return false;
    const int32_t rx = std::clamp(radiusX, 0, kMaxBlurRadius), ry = std::clamp(radiusY, 0, kMaxBlurRadius);
    const int32_t mx = std::max(std::max(marginX, 0), overflow ? rx : 0);
    const int32_t my = std::max(std::max(marginY, 0), overflow ? ry : 0);
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    // Margins near the int range would wrap the picture's size.
    if (int64_t(w) + 2 * int64_t(mx) > INT32_MAX || int64_t(h) + 2 * int64_t(my) > INT32_MAX) return false;
    if (!CImage::IsValidSize(w + 2 * mx, h + 2 * my) || result.Create(w + 2 * mx, h + 2 * my) != 0) {
        result.Free();
        return false;
    }
    const bool significant = overflow || source.IsAlphaSignificant();
    result.SetAlphaSignificant(significant);
    static constexpr Pass kHorizontal[] = {BlurBoxH, BlurTentH, BlurQuadH};
    static constexpr Pass kVertical[] = {BlurBoxV, BlurTentV, BlurQuadV};
    const int index = std::clamp(int(type), 1, 3) - 1;
    if (rx > 0 && ry > 0) {
        CImage scratch;
        if (scratch.Create(w + 2 * mx, h + 2 * my) != 0) {
            result.Free();
            return false;
        }
        scratch.SetAlphaSignificant(significant);
        kHorizontal[index](scratch, mx, my, source, &rect, rx, overflow);
        const int32_t ox = overflow ? rx : 0;
        const CIntRect band{mx - ox, my, mx + w + ox, my + h};
        kVertical[index](result, band.left, my, scratch, &band, ry, overflow);
    } else if (rx > 0) {
        kHorizontal[index](result, mx, my, source, &rect, rx, overflow);
    } else if (ry > 0) {
        kVertical[index](result, mx, my, source, &rect, ry, overflow);
    } else {
        for (int32_t row = 0; row < h; ++row)
            std::memcpy(result.GetRow(my + row) + mx, source.GetRow(rect.top + row) + rect.left, size_t(w) * 4);
    }
    return true;
}
