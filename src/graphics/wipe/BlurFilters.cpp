#include "graphics/wipe/BlurFilters.h"
#include "graphics/image/CImage.h"
#include "graphics/wipe/BlurRows.h"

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

// Room for a pass's sums kept by each thread from pass to pass, grown to
// the largest asked for: a blur rebuilt every frame takes nothing from the
// heap once warm. Null when the room cannot be had.
template <class T>
class CKeptRoom {
public:
    T* Get(size_t count) {
        if (count > m_count) {
            m_items.reset(new (std::nothrow) T[count]);
            m_count = m_items ? count : 0;
        }
        return m_items.get();
    }

private:
    std::unique_ptr<T[]> m_items;
    size_t m_count = 0;
};

int64_t FullWeight(BlurType type, int64_t r) {
    if (type == BlurType::Box) return 2 * r + 1;
    if (type == BlurType::Stack) return (r + 1) * (r + 1);
    return (r + 1) * (r + 1) + 2 * (r * (r + 1) * (2 * r + 1) / 6);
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

// Box and Stack (the quadratic window divides exactly, in BlurRows).
uint32_t Normalise(BlurType type, const int64_t* sums, int64_t fullWeight) {
    const int64_t counted = sums[kChannels];
    if (counted <= 0) return 0;
    int64_t out[kChannels];
    for (int c = 0; c < 3; ++c) {
        if (type == BlurType::Box)
            out[c] = counted == fullWeight ? (sums[c] * (65535 / fullWeight)) >> 16 : sums[c] / counted;
        else out[c] = (sums[c] * (65536 / counted)) >> 16;
    }
    if (type == BlurType::Box) out[3] = (sums[3] * (65535 / fullWeight)) >> 16;
    else out[3] = (sums[3] * (65536 / fullWeight)) >> 16;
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
    static thread_local CKeptRoom<int64_t> t_prefix, t_prefix2;
    int64_t* const prefix = t_prefix.Get((span + 1) * kSums);
    int64_t* const prefix2 = type == BlurType::Stack ? t_prefix2.Get((span + 2) * kSums) : nullptr;
    if (!prefix || (type == BlurType::Stack && !prefix2)) return;
    const int64_t fullWeight = FullWeight(type, r);
    const ptrdiff_t step = horizontal ? 1 : source.GetWidth();
    for (int32_t line = 0; line < s.lines; ++line) {
        const int32_t destLine = s.destLine + line;
        if (!LineWritten(dest, s, destLine)) continue;
        const uint32_t* src = LineStart(source, s, line);
        // prefix[i] holds the sums of positions j < i - pad.
        std::fill(prefix, prefix + kSums, 0);
        for (size_t i = 0; i < span; ++i) {
            bool counted;
            const uint32_t pixel = ReadTap(src, step, s.length, int32_t(i) - pad, s, counted);
            int64_t* next = prefix + (i + 1) * kSums;
            const int64_t* prev = next - kSums;
            for (int c = 0; c < kChannels; ++c) next[c] = prev[c] + (counted ? (pixel >> (8 * c)) & 255 : 0);
            next[kChannels] = prev[kChannels] + (counted ? 1 : 0);
        }
        if (prefix2) {
            std::fill(prefix2, prefix2 + kSums, 0);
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

// Gaus: the window weighs tap k by (r + 1 - |k|)^2. Its third difference
// along the line has six taps (see BlurRows.h), so three running sums give
// every window sum in a constant number of steps, the same sums as tap by
// tap. The lines go through in blocks side by side; a ring holds the last
// 2r + 4 positions' lanes of the block. Positions before first - r read as
// 0, which makes the sums 0 up to first - 2r - 1: the steps start there.
void QuadPass(CImage& dest, int32_t x, int32_t y, const CImage& source, const CIntRect* sourceRect, int32_t radius,
              bool overflow, bool horizontal) {
    PassSetup s;
    if (!SetUp(s, dest, x, y, source, sourceRect, radius, overflow, horizontal)) return;
    // Only the lines that land in the destination.
    const int32_t across = horizontal ? dest.GetHeight() : dest.GetWidth();
    const int32_t lineFirst = std::max(0, -s.destLine), lineLast = std::min(s.lines, across - s.destLine);
    if (lineFirst >= lineLast) return;
    const int32_t r = s.radius;
    // Columns side by side read whole stretches of a row; rows side by side
    // read one pixel of each.
    const int32_t block = horizontal ? 16 : 64;
    static_assert(16 % kQuadUnit == 0 && 64 % kQuadUnit == 0);
    const bool significant = s.significant;
    const int32_t channelLanes = 4 * block, lanes = channelLanes + (significant ? block : 0);
    const int32_t ringSize = 2 * r + 4;
    static thread_local CKeptRoom<uint32_t> t_ring, t_state, t_pixels;
    uint32_t* const ring = t_ring.Get(size_t(ringSize) * size_t(lanes));
    uint32_t* const state = t_state.Get(3 * size_t(lanes));
    uint32_t* const pixels = t_pixels.Get(2 * size_t(block));
    if (!ring || !state || !pixels) return;
    uint32_t* in = pixels;
    uint32_t* out = pixels + block;
    const QuadRows& rows = ChooseQuadRows();
    const uint32_t weight = 4 * uint32_t(r + 1);
    const uint32_t fullWeight = uint32_t(FullWeight(BlurType::Gaus, r));
    const uint32_t insideForce = overflow && !significant ? 0xFF000000u : 0;
    const uint32_t outsideKeep = overflow ? 0x00FFFFFFu : 0xFFFFFFFFu;
    const int32_t n = s.length;
    const ptrdiff_t stride = source.GetWidth(), destStride = dest.GetWidth();
    // Taps relative to the step's position u, oldest last.
    constexpr int kTaps = 6;
    const int32_t tapOffset[kTaps] = {r, r - 1, -1, -2, -r - 2, -r - 3};
    for (int32_t line0 = lineFirst; line0 < lineLast; line0 += block) {
        const int32_t count = std::min(block, lineLast - line0);
        std::fill(ring, ring + size_t(ringSize) * size_t(lanes), 0u);
        std::fill(state, state + 3 * size_t(lanes), 0u);
        // Ring slot of position j: (j - base) mod ringSize, base = first - 3r - 3.
        const int32_t begin = s.first - 2 * r;
        int32_t slot[kTaps];
        for (int t = 0; t < kTaps; ++t) slot[t] = (begin + tapOffset[t] - (s.first - 3 * r - 3)) % ringSize;
        for (int32_t u = begin; u < s.last; ++u) {
            // The position r ahead enters the ring.
            const int32_t j = u + r;
            const bool inside = j >= 0 && j < n;
            const int32_t at = std::clamp(j, 0, n - 1);
            // A whole block of columns is read where it lies.
            const uint32_t* read = in;
            if (horizontal) {
                const uint32_t* p = source.GetRow(s.rect.top + line0) + s.rect.left + at;
                for (int32_t g = 0; g < count; ++g) in[g] = p[g * stride];
            } else {
                read = source.GetRow(s.rect.top + at) + s.rect.left + line0;
                if (count < block) read = std::copy(read, read + count, in) - count;
            }
            if (count < block) std::fill(in + count, in + block, in[count - 1]);
            uint32_t* entry = ring + size_t(slot[0]) * size_t(lanes);
            rows.widen(entry, entry + channelLanes, read, block, inside ? 0xFFFFFFFFu : outsideKeep,
                       inside ? insideForce : 0, significant);
            const uint32_t* taps[kTaps];
            for (int t = 0; t < kTaps; ++t) {
                taps[t] = ring + size_t(slot[t]) * size_t(lanes);
                if (++slot[t] == ringSize) slot[t] = 0;
            }
            rows.step(state, taps, weight, lanes);
            if (u < s.first) continue;
            const uint32_t* sums = state + 2 * size_t(lanes);
            const int32_t along = s.destStart + u;
            const int32_t destLine = s.destLine + line0;
            // A whole block of columns is written where it lands.
            uint32_t* write = !horizontal && count == block ? dest.GetRow(along) + destLine : out;
            rows.normalise(write, sums, significant ? sums + channelLanes : nullptr, fullWeight, block);
            if (horizontal) {
                uint32_t* p = dest.GetRow(destLine) + along;
                for (int32_t g = 0; g < count; ++g) p[g * destStride] = out[g];
            } else if (write == out) {
                std::copy(out, out + count, dest.GetRow(along) + destLine);
            }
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

namespace {

// Makes `picture` w x h with every pixel outside `kept` 0, reusing its
// pixels when it has that size already; false when it cannot be made.
bool MakeCleared(CImage& picture, int32_t w, int32_t h, const CIntRect& kept) {
    if (picture.IsCreated() && picture.GetWidth() == w && picture.GetHeight() == h && picture.GetOffsetX() == 0 &&
        picture.GetOffsetY() == 0) {
        for (int32_t row = 0; row < h; ++row) {
            uint32_t* pixels = picture.GetRow(row);
            if (row < kept.top || row >= kept.bottom) {
                std::fill(pixels, pixels + w, 0u);
                continue;
            }
            std::fill(pixels, pixels + kept.left, 0u);
            std::fill(pixels + kept.right, pixels + w, 0u);
        }
        return true;
    }
    return picture.Create(w, h) == 0;
}

} // namespace

bool BlurPicture(CImage& result, const CImage& source, const CIntRect* sourceRect, BlurType type, int32_t radiusX,
                 int32_t radiusY, bool overflow, int32_t marginX, int32_t marginY, CImage* scratch) {
    if (!source.HasPixels()) {
        result.Free();
        return false;
    }
    const CIntRect asked = sourceRect ? *sourceRect : CIntRect{0, 0, source.GetWidth(), source.GetHeight()};
    const CIntRect rect{std::max(asked.left, 0), std::max(asked.top, 0), std::min(asked.right, source.GetWidth()),
                        std::min(asked.bottom, source.GetHeight())};
    const int32_t rx = std::clamp(radiusX, 0, kMaxBlurRadius), ry = std::clamp(radiusY, 0, kMaxBlurRadius);
    const int32_t mx = std::max(std::max(marginX, 0), overflow ? rx : 0);
    const int32_t my = std::max(std::max(marginY, 0), overflow ? ry : 0);
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    // Margins near the int range would wrap the picture's size.
    if (rect.IsEmpty() || int64_t(w) + 2 * int64_t(mx) > INT32_MAX || int64_t(h) + 2 * int64_t(my) > INT32_MAX ||
        !CImage::IsValidSize(w + 2 * mx, h + 2 * my)) {
        result.Free();
        return false;
    }
    // What the passes write: the rectangle, grown by the radius along a
    // blurred axis when overflowing.
    const int32_t ox = overflow && rx > 0 ? rx : 0, oy = overflow && ry > 0 ? ry : 0;
    const CIntRect written{mx - ox, my - oy, mx + w + ox, my + h + oy};
    if (!MakeCleared(result, w + 2 * mx, h + 2 * my, written)) {
        result.Free();
        return false;
    }
    const bool significant = overflow || source.IsAlphaSignificant();
    result.SetAlphaSignificant(significant);
    static constexpr Pass kHorizontal[] = {BlurBoxH, BlurTentH, BlurQuadH};
    static constexpr Pass kVertical[] = {BlurBoxV, BlurTentV, BlurQuadV};
    const int index = std::clamp(int(type), 1, 3) - 1;
    if (rx > 0 && ry > 0) {
        // The vertical pass reads only what the horizontal one wrote.
        CImage ownScratch;
        CImage& between = scratch ? *scratch : ownScratch;
        if (!MakeCleared(between, w + 2 * mx, h + 2 * my, CIntRect{0, 0, w + 2 * mx, h + 2 * my})) {
            result.Free();
            return false;
        }
        between.SetAlphaSignificant(significant);
        kHorizontal[index](between, mx, my, source, &rect, rx, overflow);
        const CIntRect band{mx - ox, my, mx + w + ox, my + h};
        kVertical[index](result, band.left, my, between, &band, ry, overflow);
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
