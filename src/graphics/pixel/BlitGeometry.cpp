#include "graphics/pixel/BlitGeometry.h"
#include "graphics/pixel/BlitClip.h"
#include "graphics/pixel/PixelMath.h"
#include "graphics/pixel/PolygonSpans.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

int32_t Clamp(int64_t v, int32_t hi) { return int32_t(std::clamp<int64_t>(v, 0, hi)); }

} // namespace

RowFn ChooseRow(const LoopKernels& kernels, bool* mmxPath) {
    const PixelPath path = ChoosePixelPath(kernels.hasSse, kernels.hasMmx);
    if (mmxPath) *mmxPath = path != PixelPath::Plain;
    switch (path) {
    case PixelPath::Sse: return GetRowFn(kernels.sse);
    case PixelPath::Mmx: return GetRowFn(kernels.mmx);
    case PixelPath::Plain: break;
    }
    return GetRowFn(kernels.plain);
}

namespace {
// n pixels copied: a narrow piece by fixed-size moves the compiler inlines,
// a wide one by the library's copy.
inline void CopyPiece(uint32_t* to, const uint32_t* from, int32_t n) {
    if (n >= 64) {
        std::memcpy(to, from, size_t(n) * 4);
        return;
    }
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) std::memcpy(to + i, from + i, 32);
    if (i + 4 <= n) {
        std::memcpy(to + i, from + i, 16);
        i += 4;
    }
    for (; i < n; ++i) to[i] = from[i];
}
} // namespace

void RunUnscaled(RowFn row, uint32_t weight, const PixelSurface& source, const IntRect* sourceRect,
                 const PixelSurface& dest, int32_t x, int32_t y, const IntRect* clip) {
    IntRect d, s;
    if (!ClipBlitRects(dest, clip, x, y, source, sourceRect, d, s)) return;
    const ColumnSpans* spans = GetKeptColumns();
    if (!spans) {
        for (int32_t r = 0; r < d.Height(); ++r)
            row(dest.Row(d.top + r) + d.left, source.Row(s.top + r) + s.left, d.Width(), weight);
        return;
    }
    // The kept pieces are the same on every row: found once. Narrow pieces
    // of a plain copy (blinds' slats) are copied in place rather than each
    // handed to the row loop, unless the pictures share pixels, where the
    // row loop's order is the one that counts.
    thread_local std::vector<int32_t> t_pieces;
    std::vector<int32_t>& pieces = t_pieces;
    pieces.clear();
    ForEachKeptPiece(spans, d.left, d.right, [&](int32_t at, int32_t n) {
        pieces.push_back(at);
        pieces.push_back(n);
    });
    const bool copy = row == GetRowFn(RowKernel::CopyOpaque) && !SharePixels(source, dest);
    for (int32_t r = 0; r < d.Height(); ++r) {
        uint32_t* dst = dest.Row(d.top + r) + d.left;
        const uint32_t* src = source.Row(s.top + r) + s.left;
        if (copy)
            for (size_t i = 0; i < pieces.size(); i += 2) CopyPiece(dst + pieces[i], src + pieces[i], pieces[i + 1]);
        else
            for (size_t i = 0; i < pieces.size(); i += 2) row(dst + pieces[i], src + pieces[i], pieces[i + 1], weight);
    }
}

namespace {
thread_local const ColumnSpans* t_keptColumns = nullptr;
} // namespace

CKeptColumns::CKeptColumns(const ColumnSpans& spans) : m_previous(t_keptColumns), m_spans(spans) {
    t_keptColumns = &m_spans;
}
CKeptColumns::~CKeptColumns() { t_keptColumns = m_previous; }
const ColumnSpans* GetKeptColumns() { return t_keptColumns; }

void ColumnCopyPlain(uint32_t* dst, const uint32_t* src, const int32_t* columns, int32_t n, int32_t) {
    for (int32_t i = 0; i < n; ++i) dst[i] = src[columns[i]];
}

void ColumnTablePlain(int32_t* columns, int32_t n, int64_t left, int64_t start, int64_t step, int32_t lastColumn) {
    int64_t position = start;
    for (int32_t i = 0; i < n; ++i, position += step) columns[i] = Clamp(left + (position >> 16), lastColumn);
}

ColumnTableFn GetColumnTable(VectorLevel level) {
    const ColumnTableFn table = level >= VectorLevel::Avx2 ? GetColumnTableAvx2() : nullptr;
    return table ? table : &ColumnTablePlain;
}

ColumnCopyFn GetColumnCopy(VectorLevel level) {
    const ColumnCopyFn copy = level >= VectorLevel::Avx2 ? GetColumnCopyAvx2() : nullptr;
    return copy ? copy : &ColumnCopyPlain;
}

namespace {
constexpr int32_t kNearColumns = 256;
} // namespace

void RunScaled(RowFn row, uint32_t weight, const DoubleRect* destRect, const IntRect* sourceRect,
               const PixelSurface& dest, const PixelSurface& source, const IntRect* clip) {
    ScaledBlit b;
    if (!SetupScaledBlit(destRect, sourceRect, dest, source, clip, b)) return;
    // Every row samples the same columns: find them once, into the stack
    // for small draws (such as the cells of a mesh) and for wider ones into
    // a table each thread keeps, grown to the widest seen (nothing here
    // calls back into another scaled blit).
    const int32_t width = b.dest.Width();
    int32_t near[kNearColumns];
    thread_local std::vector<int32_t> far;
    if (width > kNearColumns && far.size() < static_cast<size_t>(width)) far.resize(static_cast<size_t>(width));
    int32_t* const columns = width > kNearColumns ? far.data() : near;
    // Column i samples source.left + (startX + i stepX) >> 16 (startX is a
    // fraction), each column on its own.
    GetColumnTable(GetVectorLevel())(columns, width, b.source.left, b.startX, b.stepX, source.width - 1);
    // A plain copy takes the samples straight into the destination, unless
    // it would overwrite source pixels still to be sampled.
    const bool direct = row == GetRowFn(RowKernel::CopyOpaque) && !SharePixels(source, dest);
    const ColumnCopyFn copyColumns = GetColumnCopy(GetVectorLevel());
    uint32_t samples[kGatherChunk];
    int32_t y = b.startY;
    const uint32_t* lastSrc = nullptr;
    const uint32_t* lastDst = nullptr;
    for (int32_t r = b.dest.top; r < b.dest.bottom; ++r, y += b.stepY) {
        const uint32_t* src = source.Row(Clamp(y >> 16, source.height - 1));
        uint32_t* dst = dest.Row(r) + b.dest.left;
        if (direct) {
            // A row that samples the same source row as the one above it
            // (every row of an enlargement but the first of each run) is
            // that row again.
            if (src == lastSrc) std::memcpy(dst, lastDst, size_t(width) * 4);
            else copyColumns(dst, src, columns, width, source.width);
            lastSrc = src;
            lastDst = dst;
            continue;
        }
        for (int32_t x = 0; x < width; x += kGatherChunk) {
            const int32_t n = std::min(kGatherChunk, width - x);
            for (int32_t i = 0; i < n; ++i) samples[i] = src[columns[x + i]];
            row(dst + x, samples, n, weight);
        }
    }
}

bool BeginPolyTex(const PolyRequest& request, IntRect& clip, int32_t& first, int32_t& last) {
    if (!PolygonClip(request.dest, request.clip, clip) || request.source.width <= 0 || request.source.height <= 0)
        return false;
    return BuildPolygonEdgesTex(clip, request.corners, request.texture, first, last);
}

namespace {
// Walks every span of a textured polygon, gathers the samples `sample`(u, v)
// in runs of at most kGatherChunk and hands each run to the row kernel.
template <class Sample>
void RunPolyGathered(RowFn row, uint32_t weight, const PolyRequest& request, Sample sample) {
    uint32_t samples[kGatherChunk];
    ForEachSpanTex(request, [&](int32_t r, const PolySpan& span) {
        int64_t u = span.u, v = span.v;
        uint32_t* dst = request.dest.Row(r);
        for (int32_t x = span.x; x < span.end;) {
            const int32_t n = std::min(kGatherChunk, span.end - x);
            for (int32_t i = 0; i < n; ++i, u += span.du, v += span.dv) samples[i] = sample(u, v);
            row(dst + x, samples, n, weight);
            x += n;
        }
    });
}
} // namespace

void RunPoly(RowFn row, uint32_t weight, const PolyRequest& request) {
    const PixelSurface& src = request.source;
    RunPolyGathered(row, weight, request, [&](int64_t u, int64_t v) {
        return src.At(Clamp(u >> 16, src.width - 1), Clamp(v >> 16, src.height - 1));
    });
}

uint32_t Bilinear2(uint32_t p0, uint32_t p1, uint32_t f) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) out |= (((p0 >> sh & 255) * (256 - f) + (p1 >> sh & 255) * f) >> 8) << sh;
    return out;
}

uint32_t Bilinear4(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy, bool mmx) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const uint32_t h0 = (p00 >> sh & 255) * (256 - fx) + (p01 >> sh & 255) * fx;
        const uint32_t h1 = (p10 >> sh & 255) * (256 - fx) + (p11 >> sh & 255) * fx;
        const uint32_t c = mmx ? (((h0 >> 8) * (256 - fy) + (h1 >> 8) * fy) >> 8) : ((h0 * (256 - fy) + h1 * fy) >> 16);
        out |= c << sh;
    }
    return out;
}

uint32_t SampleScaledSmooth(const PixelSurface& source, const IntRect& limits, int32_t x, int32_t y, bool mmx) {
    const int32_t k = y >> 16, j = x >> 16;
    const uint32_t fy = uint32_t(y >> 8) & 255, fx = uint32_t(x >> 8) & 255;
    const bool rowInside = limits.top <= k && k < limits.bottom;
    const bool colInside = limits.left <= j && j < limits.right;
    const int32_t c = j < limits.left ? limits.left : limits.right;
    if (rowInside) {
        const uint32_t* r0 = source.Row(k);
        const uint32_t* r1 = source.Row(k + 1);
        if (colInside) return Bilinear4(r0[j], r0[j + 1], r1[j], r1[j + 1], fx, fy, mmx);
        return Bilinear2(r0[c], r1[c], fy);
    }
    const uint32_t* rr = source.Row(k < limits.top ? limits.top : limits.bottom);
    if (colInside) return Bilinear2(rr[j], rr[j + 1], fx);
    return rr[c];
}

uint32_t SamplePolySmooth(const PixelSurface& source, int32_t u, int32_t v, bool mmx) {
    const int64_t uu = int64_t(u) - 32767, vv = int64_t(v) - 32767;
    const int64_t x0 = uu >> 16, y0 = vv >> 16;
    const uint32_t fx = uint32_t(uu >> 8) & 255, fy = uint32_t(vv >> 8) & 255;
    int64_t left = x0 < 0 ? x0 + 1 : x0, right = x0 + 1 >= source.width ? x0 : x0 + 1;
    int64_t top = y0 < 0 ? y0 + 1 : y0, bottom = y0 + 1 >= source.height ? y0 : y0 + 1;
    // Coordinates the caller let stray outside the picture are held at its edge.
    const int32_t l = Clamp(left, source.width - 1), r = Clamp(right, source.width - 1);
    const int32_t t = Clamp(top, source.height - 1), b = Clamp(bottom, source.height - 1);
    const uint32_t* rt = source.Row(t);
    const uint32_t* rb = source.Row(b);
    return Bilinear4(rt[l], rt[r], rb[l], rb[r], fx, fy, mmx);
}

namespace {
// Two channels (bytes 0 and 2, or 1 and 3) in the halves of a 64-bit word: a
// horizontal mix stays below 2^16 and a vertical one below 2^24 per half.
inline uint64_t SpreadPair(uint32_t p) { return (p & 0xFFu) | (uint64_t(p & 0xFF0000u) << 16); }

inline uint32_t MixPair(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy, bool mmx) {
    constexpr uint64_t kLow = 0x000000FF000000FFull;
    const uint64_t h0 = SpreadPair(p00) * (256 - fx) + SpreadPair(p01) * fx;
    const uint64_t h1 = SpreadPair(p10) * (256 - fx) + SpreadPair(p11) * fx;
    const uint64_t c = mmx ? ((((h0 >> 8) & kLow) * (256 - fy) + ((h1 >> 8) & kLow) * fy) >> 8) & kLow
                           : ((h0 * (256 - fy) + h1 * fy) >> 16) & kLow;
    return uint32_t(c) | uint32_t(c >> 16);
}

int32_t HeldFixed(int64_t p) { return int32_t(std::clamp<int64_t>(p, INT32_MIN / 2, INT32_MAX / 2)); }

bool NeighboursInside(const PixelSurface& source, int64_t u, int64_t v) {
    const int64_t x0 = (u - 32767) >> 16, y0 = (v - 32767) >> 16;
    return x0 >= 0 && x0 + 1 < source.width && y0 >= 0 && y0 + 1 < source.height;
}
} // namespace

uint32_t PolySmoothPixel(const PixelSurface& source, int64_t u, int64_t v, bool mmx) {
    if (!NeighboursInside(source, u, v)) return SamplePolySmooth(source, HeldFixed(u), HeldFixed(v), mmx);
    // Inside the picture the edge rules change nothing: Bilinear4 of the four
    // neighbours, two channels per product.
    const int64_t uu = u - 32767, vv = v - 32767;
    const uint32_t* top = source.Row(int32_t(vv >> 16)) + (uu >> 16);
    const uint32_t* bottom = top + source.width;
    const uint32_t fx = uint32_t(uu >> 8) & 255, fy = uint32_t(vv >> 8) & 255;
    return MixPair(top[0], top[1], bottom[0], bottom[1], fx, fy, mmx) |
           MixPair(top[0] >> 8, top[1] >> 8, bottom[0] >> 8, bottom[1] >> 8, fx, fy, mmx) << 8;
}

bool PolyBlockInside(const PixelSurface& source, int64_t u, int64_t v, int32_t du, int32_t dv, int32_t n) {
    return source.width < 32768 && source.height < 32768 && NeighboursInside(source, u, v) &&
           NeighboursInside(source, u + int64_t(du) * (n - 1), v + int64_t(dv) * (n - 1));
}

void PolySmoothRunPlain(const PixelSurface& source, int64_t u, int64_t v, int32_t du, int32_t dv, int32_t n, bool mmx,
                        uint32_t* out) {
    for (int32_t i = 0; i < n; ++i, u += du, v += dv) out[i] = PolySmoothPixel(source, u, v, mmx);
}

PolySmoothRunFn GetPolySmoothRun(VectorLevel level) {
    PolySmoothRunFn run = nullptr;
    if (level >= VectorLevel::Avx2) run = GetPolySmoothRunAvx2();
    if (!run && level >= VectorLevel::Sse2) run = GetPolySmoothRunSse2();
    return run ? run : &PolySmoothRunPlain;
}

void SampleSmoothRow(const PixelSurface& source, const IntRect& limits, int32_t x, int32_t stepX, int32_t y, int32_t n,
                     bool mmx, uint32_t* out) {
    for (int32_t i = 0; i < n; ++i, x += stepX) out[i] = SampleScaledSmooth(source, limits, x, y, mmx);
}

namespace {

// The plain passes, two channels per word: a pixel's blue and red bytes
// (and its green and alpha bytes) mixed by one product each, as no mixed
// value leaves its 16 bits (h <= 65280).
void SmoothHorizontalPlain(const uint32_t* row, const SmoothColumns& columns, uint16_t* out) {
    const int32_t padded = (columns.count + 7) & ~7;
    for (int32_t c = 0; c < padded; ++c) {
        const uint32_t p0 = row[columns.index[c]], p1 = row[columns.index[c] + 1];
        const uint32_t f = columns.weight[size_t(c) * 4], g = 256 - f;
        const uint32_t words[2] = {(p0 & 0x00FF00FFu) * g + (p1 & 0x00FF00FFu) * f,
                                   (p0 >> 8 & 0x00FF00FFu) * g + (p1 >> 8 & 0x00FF00FFu) * f};
        std::memcpy(out + size_t(c) * 4, words, sizeof(words));
    }
}

// Two 16-bit lanes of a word spread to the two halves of a 64-bit word,
// where h * 256 cannot reach the other lane.
inline uint64_t Spread(uint32_t w) { return uint64_t(w & 0xFFFFu) | uint64_t(w >> 16) << 32; }

template <bool Mmx>
void SmoothVerticalRowPlain(const uint16_t* upper, const uint16_t* lower, uint32_t fy, int32_t n, uint32_t* out) {
    const uint32_t gy = 256 - fy;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t u[2], l[2];
        std::memcpy(u, upper + size_t(i) * 4, sizeof(u));
        std::memcpy(l, lower + size_t(i) * 4, sizeof(l));
        uint32_t half[2];
        for (int k = 0; k < 2; ++k) {
            if (Mmx) {
                // ((h0 >> 8) * (256 - fy) + (h1 >> 8) * fy) >> 8 per lane.
                half[k] = (((u[k] >> 8 & 0x00FF00FFu) * gy + (l[k] >> 8 & 0x00FF00FFu) * fy) >> 8) & 0x00FF00FFu;
            } else {
                // (h0 * (256 - fy) + h1 * fy) >> 16 per lane.
                const uint64_t v = Spread(u[k]) * gy + Spread(l[k]) * fy;
                half[k] = uint32_t(v >> 16 & 0xFFu) | uint32_t(v >> 48 & 0xFFu) << 16;
            }
        }
        out[i] = half[0] | half[1] << 8;
    }
}

void SmoothVerticalPlain(const uint16_t* upper, const uint16_t* lower, uint32_t fy, int32_t n, bool mmx,
                         uint32_t* out) {
    if (mmx) SmoothVerticalRowPlain<true>(upper, lower, fy, n, out);
    else SmoothVerticalRowPlain<false>(upper, lower, fy, n, out);
}

constexpr SmoothPasses kSmoothPassesPlain{&SmoothHorizontalPlain, &SmoothVerticalPlain};

} // namespace

const SmoothPasses* GetSmoothPassesPlain() { return &kSmoothPassesPlain; }

const SmoothPasses* GetSmoothPasses(VectorLevel level) {
    const SmoothPasses* passes = nullptr;
    if (level >= VectorLevel::Avx2) passes = GetSmoothPassesAvx2();
    if (!passes && level >= VectorLevel::Sse2) passes = GetSmoothPassesSse2();
    return passes ? passes : GetSmoothPassesPlain();
}

bool SharePixels(const PixelSurface& a, const PixelSurface& b) {
    const auto begin = [](const PixelSurface& p) { return reinterpret_cast<uintptr_t>(p.pixels); };
    const auto end = [](const PixelSurface& p) { return reinterpret_cast<uintptr_t>(p.Row(p.height)); };
    return begin(a) < end(b) && begin(b) < end(a);
}

CSmoothSampler::Tables& CSmoothSampler::ThreadTables(bool*& busy) {
    thread_local Tables tables;
    thread_local bool held = false;
    busy = &held;
    return tables;
}

CSmoothSampler::CSmoothSampler() {
    bool* busy = nullptr;
    Tables& tables = ThreadTables(busy);
    if (!*busy) {
        *busy = true;
        m_busy = busy;
        m_tables = &tables;
    }
}

CSmoothSampler::~CSmoothSampler() {
    if (m_busy) *m_busy = false;
}

bool CSmoothSampler::Begin(const PixelSurface& dest, const DoubleRect* destRect, const PixelSurface& source,
                           const IntRect* sourceRect, const IntRect* clip, bool mmx) {
    if (!SetupScaledSmoothBlit(dest, destRect, source, sourceRect, clip, m_blit)) return false;
    m_limits = GetSmoothLimits(source, sourceRect);
    m_source = source;
    m_mmx = mmx;
    m_mixedRow[0] = m_mixedRow[1] = -1;
    // A column pair needs two source columns. A source that is also the
    // destination must be sampled as it stands when each run is sampled,
    // which the mixed rows kept from earlier rows would not be.
    m_passes = source.width >= 2 && !SharePixels(source, dest) ? GetSmoothPasses(GetVectorLevel()) : nullptr;
    if (!m_passes) return true;

    // Every column as a pair (j, j + 1) and the weight f of j + 1. A column
    // outside the limits takes the edge pixel e alone: the pair (e, e + 1)
    // with f = 0, or (e - 1, e) with f = 256 at the picture's last column;
    // either gives h = 256 p[e], as the edge's two-sample mix needs.
    const int32_t count = m_blit.dest.Width();
    const size_t padded = (size_t(count) + 7) & ~size_t(7);
    if (!m_tables) {
        m_own = std::make_unique<Tables>();
        m_tables = m_own.get();
    }
    std::vector<int32_t>& index = m_tables->index;
    std::vector<uint16_t>& weight = m_tables->weight;
    index.assign(padded, 0);
    weight.assign(padded * 4, 0);
    int32_t x = m_blit.startX;
    for (int32_t c = 0; c < count; ++c, x += m_blit.stepX) {
        int32_t j = x >> 16;
        uint16_t f = uint16_t((x >> 8) & 255);
        if (j < m_limits.left || j >= m_limits.right) {
            const int32_t e = j < m_limits.left ? m_limits.left : m_limits.right;
            const bool last = e + 1 >= source.width;
            j = last ? e - 1 : e;
            f = last ? 256 : 0;
        }
        index[size_t(c)] = j;
        for (size_t lane = 0; lane < 4; ++lane) weight[size_t(c) * 4 + lane] = f;
    }
    m_halving = true;
    for (int32_t c = 1; c < count && m_halving; ++c) m_halving = index[size_t(c)] == index[0] + 2 * c;
    for (std::vector<uint16_t>& mixed : m_tables->mixed) mixed.resize(padded * 4);
    return true;
}

int CSmoothSampler::FetchRow(int32_t k, int32_t keep) {
    for (int slot = 0; slot < 2; ++slot)
        if (m_mixedRow[slot] == k) return slot;
    const int slot = m_mixedRow[0] == keep ? 1 : 0;
    const SmoothColumns columns{m_tables->index.data(), m_tables->weight.data(), m_blit.dest.Width(), m_halving};
    m_passes->horizontal(m_source.Row(k), columns, m_tables->mixed[slot].data());
    m_mixedRow[slot] = k;
    return slot;
}

void CSmoothSampler::SetRow(int32_t r) {
    // The positions step by whole rows from the start; the blit's set-up
    // keeps every one of them inside 16.16.
    m_y = int32_t(int64_t(m_blit.startY) + int64_t(m_blit.stepY) * (r - m_blit.dest.top));
    if (!m_passes) return;
    // A row outside the limits is its edge row alone: both rows the same.
    const int32_t k = m_y >> 16;
    int32_t upper = k, lower = k + 1;
    m_fy = uint32_t(m_y >> 8) & 255;
    if (k < m_limits.top || k >= m_limits.bottom) {
        upper = lower = k < m_limits.top ? m_limits.top : m_limits.bottom;
        m_fy = 0;
    }
    const int upperSlot = FetchRow(upper, lower);
    const int lowerSlot = FetchRow(lower, upper);
    m_upper = m_tables->mixed[upperSlot].data();
    m_lower = m_tables->mixed[lowerSlot].data();
}

void CSmoothSampler::Sample(int32_t from, int32_t n, uint32_t* out) const {
    if (!m_passes) {
        const int32_t x = int32_t(int64_t(m_blit.startX) + int64_t(m_blit.stepX) * from);
        SampleSmoothRow(m_source, m_limits, x, m_blit.stepX, m_y, n, m_mmx, out);
        return;
    }
    m_passes->vertical(m_upper + size_t(from) * 4, m_lower + size_t(from) * 4, m_fy, n, m_mmx, out);
}

void RunScaledSmooth(RowFn row, uint32_t weight, bool mmxSample, const PixelSurface& dest, const DoubleRect* destRect,
                     const PixelSurface& source, const IntRect* sourceRect, const IntRect* clip) {
    CSmoothSampler sampler;
    if (!sampler.Begin(dest, destRect, source, sourceRect, clip, mmxSample)) return;
    const IntRect& area = sampler.Dest();
    // A plain copy takes the samples straight into the destination, unless
    // it would overwrite source pixels still to be sampled.
    const bool direct = row == GetRowFn(RowKernel::CopyOpaque) && !SharePixels(source, dest);
    uint32_t samples[kGatherChunk];
    for (int32_t r = area.top; r < area.bottom; ++r) {
        sampler.SetRow(r);
        uint32_t* dst = dest.Row(r) + area.left;
        if (direct) {
            sampler.Sample(0, area.Width(), dst);
            continue;
        }
        for (int32_t c = 0; c < area.Width(); c += kGatherChunk) {
            const int32_t n = std::min(kGatherChunk, area.Width() - c);
            sampler.Sample(c, n, samples);
            row(dst + c, samples, n, weight);
        }
    }
}

void RunPolySmooth(RowFn row, uint32_t weight, bool mmxSample, const PolyRequest& request) {
    const PolySmoothRunFn run = GetPolySmoothRun(GetVectorLevel());
    // A plain copy takes the samples straight into the destination, unless
    // it would overwrite source pixels still to be sampled.
    const bool direct = row == GetRowFn(RowKernel::CopyOpaque) && !SharePixels(request.source, request.dest);
    uint32_t samples[kGatherChunk];
    ForEachSpanTex(request, [&](int32_t r, const PolySpan& span) {
        int64_t u = span.u, v = span.v;
        uint32_t* dst = request.dest.Row(r);
        for (int32_t x = span.x; x < span.end;) {
            const int32_t n = direct ? span.end - x : std::min(kGatherChunk, span.end - x);
            run(request.source, u, v, span.du, span.dv, n, mmxSample, direct ? dst + x : samples);
            if (!direct) row(dst + x, samples, n, weight);
            u += int64_t(span.du) * n;
            v += int64_t(span.dv) * n;
            x += n;
        }
    });
}
