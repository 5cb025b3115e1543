#include "graphics/wipe/WipeRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include "graphics/pixel/PixelLanes.h"
#include "graphics/pixel/TransposeAvx2.h"
#include "graphics/wipe/WipeRowsSimd.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace {

__m256i LoadWords(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// The least and the greatest of eight words, in every lane.
__m256i LeastWord(__m256i v) {
    v = _mm256_min_epi32(v, _mm256_permute2x128_si256(v, v, 1));
    v = _mm256_min_epi32(v, _mm256_shuffle_epi32(v, 0x4E));
    return _mm256_min_epi32(v, _mm256_shuffle_epi32(v, 0xB1));
}
__m256i GreatestWord(__m256i v) {
    v = _mm256_max_epi32(v, _mm256_permute2x128_si256(v, v, 1));
    v = _mm256_max_epi32(v, _mm256_shuffle_epi32(v, 0x4E));
    return _mm256_max_epi32(v, _mm256_shuffle_epi32(v, 0xB1));
}

// How a group of eight lanes reads over a band of rows: lane by lane, not
// at all, or from `rows` neighbouring source rows, the first `low` rows
// from the row lane `lane` reads (a lane that reads on every row of the
// band), `some` where not every lane reads on every row.
struct GroupPlan {
    enum Kind : int8_t { ByLane, Nothing, Rows };
    Kind kind = ByLane;
    bool some = false;
    // Whether the rows loaded, read or not, may lie outside the picture.
    bool held = false;
    int8_t lane = 0;
    int8_t rows = 0;
    int32_t low = 0;
    // The pixel of row 0 in the group's first lane's column.
    const uint32_t* column = nullptr;
};

constexpr int32_t kMostRows = 8;

// A group may read rows whole where its lanes show neighbouring source
// columns of the picture and read inside it, one of them on every row of
// the band. A lane's row less the reference lane's, floor(a) - floor(b)
// for positions a and b, lies between the floor and the ceiling of (a -
// b) / 65536, which changes linearly from row to row: its bounds at the
// first and last rows the lane reads bound it on the rows between.
GroupPlan PlanGroup(const StretchedLanes& lanes, int32_t i, int32_t from, int32_t to, const uint32_t* pixels,
                    int32_t stride, int32_t lastRow) {
    const __m256i lanesUp = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), one = _mm256_set1_epi32(1);
    const __m256i top = LoadWords(lanes.top + i), bottom = LoadWords(lanes.bottom + i);
    const __m256i start = _mm256_set1_epi32(from);
    // The first and last rows of the band each lane reads.
    const __m256i firstIn = _mm256_max_epi32(top, start);
    const __m256i lastIn = _mm256_min_epi32(_mm256_sub_epi32(bottom, one), _mm256_set1_epi32(to - 1));
    const __m256i reads = _mm256_cmpgt_epi32(_mm256_add_epi32(lastIn, one), firstIn);
    const int32_t readMask = _mm256_movemask_ps(_mm256_castsi256_ps(reads));
    if (readMask == 0) return {GroupPlan::Nothing};
    const __m256i every = _mm256_andnot_si256(_mm256_cmpgt_epi32(top, start),
                                              _mm256_cmpgt_epi32(bottom, _mm256_set1_epi32(to - 1)));
    const int32_t everyMask = _mm256_movemask_ps(_mm256_castsi256_ps(every));
    if (everyMask == 0) return {};
    const int32_t r = __builtin_ctz(unsigned(everyMask));
    const int32_t left = lanes.sourceX[i + r] - r;
    if (left < 0 || left > stride - 8) return {};
    const __m256i columns = LoadWords(lanes.sourceX + i);
    const __m256i neighbours = _mm256_cmpeq_epi32(columns, _mm256_add_epi32(_mm256_set1_epi32(left), lanesUp));
    // Positions on the rows read are exact, in 32 bits.
    const __m256i position = LoadWords(lanes.position + i), step = LoadWords(lanes.step + i);
    const __m256i pFirst = _mm256_add_epi32(position, _mm256_mullo_epi32(step, _mm256_sub_epi32(firstIn, start)));
    const __m256i pLast = _mm256_add_epi32(position, _mm256_mullo_epi32(step, _mm256_sub_epi32(lastIn, start)));
    const __m256i lastRows = _mm256_set1_epi32(lastRow);
    auto outside = [&](__m256i p) {
        return _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), p),
                               _mm256_cmpgt_epi32(_mm256_srai_epi32(p, 16), lastRows));
    };
    // Any lane that reads another column or outside the picture: lane by lane.
    const __m256i wrong = _mm256_or_si256(_mm256_andnot_si256(neighbours, _mm256_set1_epi32(-1)),
                                          _mm256_or_si256(outside(pFirst), outside(pLast)));
    if (!_mm256_testz_si256(reads, wrong)) return {};
    // The reference lane's positions on the same rows.
    const __m256i index = _mm256_set1_epi32(r);
    const __m256i refPosition = _mm256_permutevar8x32_epi32(position, index);
    const __m256i refStep = _mm256_permutevar8x32_epi32(step, index);
    const __m256i fraction = _mm256_set1_epi32(0xFFFF);
    __m256i low = _mm256_set1_epi32(INT32_MAX), high = _mm256_set1_epi32(INT32_MIN);
    for (const auto& [p, row] : {std::pair{pFirst, firstIn}, std::pair{pLast, lastIn}}) {
        const __m256i ref = _mm256_add_epi32(refPosition, _mm256_mullo_epi32(refStep, _mm256_sub_epi32(row, start)));
        // Both 0 .. 2^31 - 1: the difference fits.
        const __m256i d = _mm256_sub_epi32(p, ref);
        const __m256i floor = _mm256_srai_epi32(d, 16);
        // -1 where no fraction is left: the ceiling is then the floor.
        const __m256i whole = _mm256_cmpeq_epi32(_mm256_and_si256(d, fraction), _mm256_setzero_si256());
        low = _mm256_min_epi32(low, _mm256_blendv_epi8(_mm256_set1_epi32(INT32_MAX), floor, reads));
        high = _mm256_max_epi32(high, _mm256_blendv_epi8(_mm256_set1_epi32(INT32_MIN),
                                                         _mm256_add_epi32(floor, _mm256_andnot_si256(whole, one)),
                                                         reads));
    }
    const int32_t lowest = _mm256_cvtsi256_si32(LeastWord(low)), highest = _mm256_cvtsi256_si32(GreatestWord(high));
    if (highest - lowest >= kMostRows) return {};
    GroupPlan plan;
    plan.kind = GroupPlan::Rows;
    plan.some = everyMask != 0xFF;
    plan.lane = int8_t(r);
    plan.rows = int8_t(highest - lowest + 1);
    plan.low = lowest;
    plan.column = pixels + left;
    // The reference lane's rows grow from the band's first row to its last
    // (steps are positive): the rows loaded for it, from `lowest` on, lie
    // in the picture on every row where they do at both ends.
    const int32_t refFirst = lanes.position[i + r] >> 16;
    const int32_t refLast = int32_t(uint32_t(lanes.position[i + r]) +
                                    uint32_t(to - 1 - from) * uint32_t(lanes.step[i + r])) >> 16;
    const int32_t loaded = plan.rows <= 2 ? 2 : plan.rows <= 4 ? 4 : 8;
    plan.held = lanes.step[i + r] < 0 || refFirst + lowest < 0 || refLast + lowest + loaded - 1 > lastRow;
    return plan;
}

// Eight rows of eight words turned about their diagonal, in place.
[[gnu::always_inline]] inline void TransposeWords(__m256i (&v)[8]) { TransposeWords8(v); }

// The most source rows a turned group holds (see TurnedStretchGroup): a
// band of 64 rows shrunk to half reads 128 of them and a few more.
constexpr int32_t kTurnedRows = 144;

// A group of eight neighbouring source columns, each drawn at least half its
// own length, read down its columns: the source rows its lanes read are
// turned into columns (each lane's pixels one after another), and since a
// lane moves on by at most two source rows a row, eight of its rows come
// from sixteen neighbouring pixels of its column (eight where no lane moves
// on by more than one), picked by permutes; the lanes' eight rows are turned
// back into rows, a lane's pixels kept where it draws nothing. False
// (nothing done) for any other group or where its rows reach past the
// picture.
bool TurnedStretchGroup(const StretchedLanes& lanes, int32_t i, int32_t from, int32_t to, const uint32_t* pixels,
                        int32_t stride, int32_t lastRow, uint32_t* out, size_t outStride) {
    const int32_t x0 = lanes.sourceX[i];
    if (x0 < 0 || int64_t(x0) + 8 > stride) return false;
    int32_t lowest = INT32_MAX, highest = INT32_MIN, widest = 0;
    bool partial = false;
    for (int32_t k = 0; k < 8; ++k) {
        const int32_t lane = i + k;
        if (lanes.sourceX[lane] != x0 + k || lanes.step[lane] < 0 || lanes.step[lane] > 2 * 65536) return false;
        widest = std::max(widest, lanes.step[lane]);
        // The rows the lane draws, where its positions are exact.
        const int32_t first = std::max(from, lanes.top[lane]), end = std::min(to, lanes.bottom[lane]);
        partial = partial || first != from || end != to;
        if (first >= end) continue;
        auto rowAt = [&](int32_t y) {
            return int32_t(uint32_t(lanes.position[lane]) + uint32_t(y - from) * uint32_t(lanes.step[lane])) >> 16;
        };
        lowest = std::min(lowest, rowAt(first));
        highest = std::max(highest, rowAt(end - 1));
    }
    if (lowest > highest) return true;
    if (lowest < 0 || highest > lastRow || highest - lowest + 1 > kTurnedRows) return false;
    const int32_t low = lowest, count = highest - lowest + 1;
    // The rows [low, low + count) of the eight columns, turned; the places
    // past them (read by the last loads, never picked) cleared.
    alignas(32) uint32_t turned[8][kTurnedRows + 24];
    const uint32_t* top = pixels + ptrdiff_t(low) * stride + x0;
    int32_t r = 0;
    for (; r + 8 <= count; r += 8) {
        __m256i v[8];
        for (int32_t k = 0; k < 8; ++k)
            v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + ptrdiff_t(r + k) * stride));
        TransposeWords(v);
        for (int32_t k = 0; k < 8; ++k) _mm256_store_si256(reinterpret_cast<__m256i*>(&turned[k][r]), v[k]);
    }
    for (int32_t k = 0; k < 8; ++k) {
        for (int32_t clear = r; clear < r + 24; clear += 8)
            _mm256_store_si256(reinterpret_cast<__m256i*>(&turned[k][clear]), _mm256_setzero_si256());
        for (int32_t row = r; row < count; ++row) turned[k][row] = top[ptrdiff_t(row) * stride + k];
    }
    // Per lane its position (less the first row held) at the block's first
    // row, wrapping round in 32 bits as the positions do, and its positions
    // the block's rows on from there. On the rows a lane draws the rows
    // come out exact and inside those held; elsewhere they are held inside
    // too, and their pixels not used.
    const __m256i ramp = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), seven = _mm256_set1_epi32(7);
    const __m256i tops = LoadWords(lanes.top + i), bottoms = LoadWords(lanes.bottom + i);
    __m256i apart[8];
    uint32_t at[8];
    for (int32_t k = 0; k < 8; ++k) {
        apart[k] = _mm256_mullo_epi32(_mm256_set1_epi32(lanes.step[i + k]), ramp);
        at[k] = uint32_t(lanes.position[i + k]) - (uint32_t(low) << 16);
    }
    // The loop made for each kind of group, so that the common one (every
    // lane drawing every row, none moving on by more than a row) does no
    // more than it needs.
    auto read = [&](auto wide, auto someLanes) {
        for (int32_t y = from; y < to; y += 8) {
            __m256i v[8];
            for (int32_t k = 0; k < 8; ++k) {
                int32_t base = int32_t(at[k]) >> 16;
                if constexpr (someLanes) base = std::clamp(base, 0, count - 1);
                const __m256i rowsOn =
                    _mm256_srai_epi32(_mm256_add_epi32(_mm256_set1_epi32(int32_t(at[k])), apart[k]), 16);
                const __m256i pick = _mm256_sub_epi32(rowsOn, _mm256_set1_epi32(base));
                const __m256i* column = reinterpret_cast<const __m256i*>(&turned[k][base]);
                v[k] = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(column), pick);
                if constexpr (wide)
                    v[k] = _mm256_blendv_epi8(v[k], _mm256_permutevar8x32_epi32(_mm256_loadu_si256(column + 1), pick),
                                              _mm256_cmpgt_epi32(pick, seven));
                at[k] += 8 * uint32_t(lanes.step[i + k]);
            }
            TransposeWords(v);
            const int32_t rows = std::min(8, to - y);
            uint32_t* row = out + size_t(y - from) * outStride + size_t(i);
            for (int32_t k = 0; k < rows; ++k) {
                __m256i* into = reinterpret_cast<__m256i*>(row + size_t(k) * outStride);
                if constexpr (someLanes) {
                    const __m256i here = _mm256_set1_epi32(y + k);
                    const __m256i draws =
                        _mm256_andnot_si256(_mm256_cmpgt_epi32(tops, here), _mm256_cmpgt_epi32(bottoms, here));
                    v[k] = _mm256_blendv_epi8(_mm256_loadu_si256(into), v[k], draws);
                }
                _mm256_storeu_si256(into, v[k]);
            }
        }
    };
    using Yes = std::true_type;
    using No = std::false_type;
    if (widest > 65536) {
        if (partial) read(Yes{}, Yes{});
        else read(Yes{}, No{});
    } else if (partial) {
        read(No{}, Yes{});
    } else {
        read(No{}, No{});
    }
    return true;
}

// The most rows a planned group loads for every row before its columns are
// better turned: up to six loads and blends a row, read along the rows a
// strip at a time, cost less than turning the rows there and back (a
// shrinking stretch's groups mostly need three to five; a widening one's
// two or three).
constexpr int32_t kRowsBeforeTurning = 6;

// A planned group between strips of rows: its lanes' positions and steps,
// and those of its reference lane, whose row places the rows it loads (see
// GroupPlan).
struct PlannedGroup {
    __m256i position;
    __m256i step;
    const uint32_t* column;
    uint32_t reference;
    uint32_t referenceStep;
    int32_t low;
    // The group's first lane.
    int32_t lane;
};

PlannedGroup StartPlannedGroup(const StretchedLanes& lanes, const GroupPlan& plan, int32_t i) {
    return {LoadWords(lanes.position + i), LoadWords(lanes.step + i), plan.column,
            uint32_t(lanes.position[i + plan.lane]), uint32_t(lanes.step[i + plan.lane]), plan.low, i};
}

// Rows [from, to) of a group planned to read `Rows` source rows (see
// GroupPlan): on each row it loads its rows whole and every lane takes its
// own, kept where it draws nothing (Some), the rows held to the picture
// (Held); lane i's pixel of row `from` goes to row[i]. The positions
// stay in registers down the strip and are kept moved on past it.
template <int32_t Rows, bool Held, bool Some>
[[gnu::always_inline]] inline void PlannedStrip(PlannedGroup& group, const StretchedLanes& lanes, int32_t from,
                                                int32_t to, int32_t stride, int32_t lastRow, uint32_t* row,
                                                size_t outStride) {
    const ptrdiff_t rowStep = stride;
    __m256i position = group.position;
    const __m256i step = group.step;
    uint32_t reference = group.reference;
    const __m256i tops = LoadWords(lanes.top + group.lane), bottoms = LoadWords(lanes.bottom + group.lane);
    row += group.lane;
    for (int32_t y = from; y < to; ++y, row += outStride) {
        const int32_t base = (int32_t(reference) >> 16) + group.low;
        // Each lane's row counted from the first row loaded.
        const __m256i apart = _mm256_sub_epi32(_mm256_srai_epi32(position, 16), _mm256_set1_epi32(base));
        const uint32_t* first = group.column + ptrdiff_t(base) * rowStep;
        // Rows no lane reads may lie outside the picture: held to it.
        auto rowAt = [&](int32_t k) {
            const uint32_t* at = Held ? group.column + ptrdiff_t(std::clamp(base + k, 0, lastRow)) * rowStep
                                      : first + k * rowStep;
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        };
        __m256i v = rowAt(0);
        for (int32_t k = 1; k < Rows; ++k)
            v = _mm256_blendv_epi8(v, rowAt(k), _mm256_cmpeq_epi32(apart, _mm256_set1_epi32(k)));
        __m256i* into = reinterpret_cast<__m256i*>(row);
        if constexpr (Some) {
            const __m256i at = _mm256_set1_epi32(y);
            const __m256i inside = _mm256_andnot_si256(_mm256_cmpgt_epi32(tops, at), _mm256_cmpgt_epi32(bottoms, at));
            v = _mm256_blendv_epi8(_mm256_loadu_si256(into), v, inside);
        }
        _mm256_storeu_si256(into, v);
        position = _mm256_add_epi32(position, step);
        reference += group.referenceStep;
    }
    group.position = position;
    group.reference = reference;
}

// The kinds of planned groups: rows 1 to kMostRows, each held or not, with
// some lanes drawing nothing or not.
constexpr int32_t kPlanKinds = kMostRows * 2 * 2;
int32_t PlanKindOf(const GroupPlan& plan) { return (plan.rows - 1) * 4 + plan.held * 2 + plan.some; }

// A run of neighbouring planned groups of one kind, one after another down
// the strip: neighbouring groups mostly share their kind (the lanes' steps
// change slowly across a stretch), and one call takes them all.
template <int32_t Rows, bool Held, bool Some>
void PlannedStrips(PlannedGroup* groups, int32_t count, const StretchedLanes& lanes, int32_t from, int32_t to,
                   int32_t stride, int32_t lastRow, uint32_t* row, size_t outStride) {
    for (int32_t g = 0; g < count; ++g)
        PlannedStrip<Rows, Held, Some>(groups[g], lanes, from, to, stride, lastRow, row, outStride);
}

using PlannedStripFn = void (*)(PlannedGroup*, int32_t, const StretchedLanes&, int32_t, int32_t, int32_t, int32_t,
                                uint32_t*, size_t);
template <int32_t... Kinds>
constexpr std::array<PlannedStripFn, sizeof...(Kinds)> PlannedStripsOf(std::integer_sequence<int32_t, Kinds...>) {
    return {&PlannedStrips<Kinds / 4 + 1, (Kinds & 2) != 0, (Kinds & 1) != 0>...};
}
constexpr std::array<PlannedStripFn, kPlanKinds> kPlannedStrips =
    PlannedStripsOf(std::make_integer_sequence<int32_t, kPlanKinds>{});

// The groups planned at once, and the rows of a strip that each of them
// reads before the next.
constexpr int32_t kAcrossGroups = 128;
constexpr int32_t kStripRows = 8;

// Groups of eight lanes, each planned over the band: a planned group loads
// its source rows whole and each lane takes its own. The planned groups are
// read a strip of rows at a time across all of them, so that the source
// rows are read along their length (as the processor fetches ahead) and the
// rows drawn are written whole, a strip at a time. Read a group at a time
// down the band, every row of a column lies on a page of its own and the
// rows a group shares with its neighbour fall in a few of the first cache's
// sets, to be fetched again; across the strip the band may be longer, and
// the groups planned fewer times. A group that would need more rows is read
// down its columns where it can be (TurnedStretchGroup); the rest go lane
// by lane.
void StretchedRowsAvx2(const StretchedLanes& lanes, int32_t from, int32_t to, int32_t n, const uint32_t* pixels,
                       int32_t stride, int32_t lastRow, uint32_t* out, size_t outStride) {
    const int32_t groups = n / 8;
    PlannedGroup planned[kAcrossGroups];
    int8_t kinds[kAcrossGroups];
    for (int32_t g0 = 0; g0 < groups; g0 += kAcrossGroups) {
        const int32_t g1 = std::min(groups, g0 + kAcrossGroups);
        int32_t count = 0;
        for (int32_t g = g0; g < g1; ++g) {
            const int32_t i = 8 * g;
            const GroupPlan plan = PlanGroup(lanes, i, from, to, pixels, stride, lastRow);
            if (plan.kind == GroupPlan::Nothing) continue;
            const bool isPlanned = plan.kind == GroupPlan::Rows;
            if (!isPlanned || plan.rows > kRowsBeforeTurning) {
                if (TurnedStretchGroup(lanes, i, from, to, pixels, stride, lastRow, out, outStride)) continue;
                // Rows the turn could not take loaded all the same; any other
                // group lane by lane.
                if (!isPlanned) {
                    const StretchedLanes group{lanes.top + i, lanes.bottom + i, lanes.sourceX + i, lanes.step + i,
                                               lanes.position + i};
                    StretchedRowsPlain(group, from, to, 8, pixels, stride, lastRow, out + i, outStride);
                    continue;
                }
            }
            kinds[count] = int8_t(PlanKindOf(plan));
            planned[count++] = StartPlannedGroup(lanes, plan, i);
        }
        // The runs of neighbouring groups of one kind: runs[r] is where run
        // r starts, runs[r + 1] where it ends.
        int32_t runs[kAcrossGroups + 1];
        int32_t runCount = 0;
        for (int32_t k = 0; k < count; ++k)
            if (k == 0 || kinds[k] != kinds[k - 1]) runs[runCount++] = k;
        runs[runCount] = count;
        for (int32_t y = from; y < to; y += kStripRows) {
            const int32_t end = std::min(to, y + kStripRows);
            uint32_t* row = out + size_t(y - from) * outStride;
            for (int32_t r = 0; r < runCount; ++r) {
                const int32_t k = runs[r];
                kPlannedStrips[size_t(kinds[k])](planned + k, runs[r + 1] - k, lanes, y, end, stride, lastRow, row,
                                                 outStride);
            }
        }
    }
    const int32_t i = 8 * groups;
    if (i == n) return;
    const StretchedLanes rest{lanes.top + i, lanes.bottom + i, lanes.sourceX + i, lanes.step + i, lanes.position + i};
    StretchedRowsPlain(rest, from, to, n - i, pixels, stride, lastRow, out + i, outStride);
}

// Eight draws at a time through their quotient in doubles: draw / divisor
// times the rounded reciprocal is off by less than 2^-52 of itself, which
// is less than 1 / divisor for every draw below 2^52, so the truncated
// product is the quotient but where the draw is a multiple of the divisor
// and the product falls just short: the remainder then comes out as the
// divisor itself, and is taken back to 0.
void DrawModuloRowAvx2(int32_t* words, int32_t n, int32_t divisor) {
    const int32_t d = std::max(divisor, 1);
    const __m256d reciprocal = _mm256_set1_pd(1.0 / d);
    const __m256i by = _mm256_set1_epi32(d), below = _mm256_set1_epi32(d - 1);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i x = LoadWords(words + i);
        const __m128i low = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(x)), reciprocal));
        const __m128i high =
            _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(x, 1)), reciprocal));
        const __m256i q = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        __m256i r = _mm256_sub_epi32(x, _mm256_mullo_epi32(q, by));
        r = _mm256_sub_epi32(r, _mm256_and_si256(_mm256_cmpgt_epi32(r, below), by));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(words + i), r);
    }
    if (i < n) DrawModuloRowPlain(words + i, n - i, divisor);
}

// Each row's lanes eight at a time, gathered from the row by their offsets.
void MovedRowsAvx2(const int32_t* offset, int32_t from, int32_t to, int32_t n, const uint32_t* pixels,
                   int32_t stride, uint32_t* out, size_t outStride) {
    for (int32_t y = from; y < to; ++y, out += outStride) {
        const int* row = reinterpret_cast<const int*>(pixels + ptrdiff_t(y) * stride);
        int32_t i = 0;
        for (; i + 8 <= n; i += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                                _mm256_i32gather_epi32(row, LoadWords(offset + i), 4));
        for (; i < n; ++i) out[i] = uint32_t(row[offset[i]]);
    }
}

// Eight lanes at a time, each gathered only where it draws the row.
void MovedRowPartAvx2(const int32_t* offset, const int32_t* top, const int32_t* bottom, int32_t y, int32_t n,
                      const uint32_t* pixels, int32_t stride, uint32_t* out) {
    const __m256i at = _mm256_set1_epi32(y), rowAt = _mm256_set1_epi32(int32_t(int64_t(y) * stride));
    const int* base = reinterpret_cast<const int*>(pixels);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i draws = _mm256_andnot_si256(_mm256_cmpgt_epi32(LoadWords(top + i), at),
                                                  _mm256_cmpgt_epi32(LoadWords(bottom + i), at));
        const __m256i index = _mm256_add_epi32(LoadWords(offset + i), rowAt);
        __m256i* into = reinterpret_cast<__m256i*>(out + i);
        _mm256_storeu_si256(into, _mm256_mask_i32gather_epi32(_mm256_loadu_si256(into), base, index, draws, 4));
    }
    MovedRowPartPlain(offset + i, top + i, bottom + i, y, n - i, pixels, stride, out + i);
}

// The most rows a group of moved columns turns at once, and the most its
// lanes' moves may differ by for it to be turned (the shakes' reach is 33
// rows); the group's turned rows are kept with eight rows to spare on
// either side.
constexpr int32_t kMovedBand = 128;
constexpr int32_t kMovedSpread = 64;
constexpr int32_t kMovedSpare = 8;
constexpr int32_t kMovedHeld = kMovedBand + kMovedSpread + 3 * kMovedSpare;

// Rows [from, to) of a group of eight columns moved whole that show eight
// neighbouring source columns from `column` on, lane k moved by move[k]
// rows (row y shows source row y + move[k]): the source rows the lanes
// read are turned into columns once, and every eight rows of the lanes
// are then eight plain loads from them turned back, rather than a gather
// per row. A lane keeps its pixels on the rows it does not draw. False
// (nothing done) where the lanes' moves lie too far apart.
bool TurnedMovedGroup(const int32_t (&move)[8], const int32_t* top, const int32_t* bottom, int32_t from, int32_t to,
                      const uint32_t* column, int32_t stride, uint32_t* out, size_t outStride) {
    // The rows the lanes draw, and the source rows they read.
    int32_t low = INT32_MAX, high = INT32_MIN, allTop = INT32_MIN, allBottom = INT32_MAX;
    for (int32_t k = 0; k < 8; ++k) {
        const int32_t first = std::max(from, top[k]), end = std::min(to, bottom[k]);
        allTop = std::max(allTop, top[k]);
        allBottom = std::min(allBottom, bottom[k]);
        if (first >= end) continue;
        low = std::min(low, first + move[k]);
        high = std::max(high, end + move[k]);
    }
    if (low >= high) return true;
    const int32_t count = high - low;
    if (count > kMovedHeld - 3 * kMovedSpare) return false;
    alignas(32) uint32_t turned[8][kMovedHeld];
    const uint32_t* source = column + ptrdiff_t(low) * stride;
    int32_t r = 0;
    for (; r + 8 <= count; r += 8) {
        __m256i v[8];
        for (int32_t k = 0; k < 8; ++k) {
            const uint32_t* at = source + ptrdiff_t(r + k) * stride;
            v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
            // The next group but one reads on along the same rows: every row
            // lies on a page of its own, where the processor does not fetch
            // ahead by itself.
            _mm_prefetch(reinterpret_cast<const char*>(at + 16), _MM_HINT_T0);
        }
        TransposeWords(v);
        for (int32_t k = 0; k < 8; ++k)
            _mm256_store_si256(reinterpret_cast<__m256i*>(&turned[k][kMovedSpare + r]), v[k]);
    }
    // The spare rows before the first and past the last (the last rows
    // read apart): read by lanes on rows they do not draw.
    for (int32_t k = 0; k < 8; ++k) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(&turned[k][0]), _mm256_setzero_si256());
        for (int32_t clear = r; clear < count + 2 * kMovedSpare; clear += 8)
            _mm256_store_si256(reinterpret_cast<__m256i*>(&turned[k][kMovedSpare + clear]), _mm256_setzero_si256());
        for (int32_t row = r; row < count; ++row) turned[k][kMovedSpare + row] = source[ptrdiff_t(row) * stride + k];
    }
    // Where lane k's eight rows from row y start among the turned rows: on
    // the rows a lane draws always inside them (every lane draws every row
    // of most blocks), elsewhere held inside.
    const __m256i tops = LoadWords(top), bottoms = LoadWords(bottom);
    int32_t start[8];
    for (int32_t k = 0; k < 8; ++k) start[k] = from + move[k] - low + kMovedSpare;
    for (int32_t y = from; y < to; y += 8) {
        const int32_t rows = std::min(8, to - y);
        const bool every = y >= allTop && y + rows <= allBottom;
        __m256i v[8];
        if (every) {
            for (int32_t k = 0; k < 8; ++k)
                v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&turned[k][start[k] + (y - from)]));
        } else {
            for (int32_t k = 0; k < 8; ++k) {
                const int32_t at = std::clamp(start[k] + (y - from), 0, count + kMovedSpare);
                v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&turned[k][at]));
            }
        }
        TransposeWords(v);
        uint32_t* row = out + size_t(y - from) * outStride;
        for (int32_t k = 0; k < rows; ++k) {
            __m256i* into = reinterpret_cast<__m256i*>(row + size_t(k) * outStride);
            if (!every) {
                const __m256i here = _mm256_set1_epi32(y + k);
                const __m256i draws =
                    _mm256_andnot_si256(_mm256_cmpgt_epi32(tops, here), _mm256_cmpgt_epi32(bottoms, here));
                v[k] = _mm256_blendv_epi8(_mm256_loadu_si256(into), v[k], draws);
            }
            _mm256_storeu_si256(into, v[k]);
        }
    }
    return true;
}

// A group of moved columns as TurnedMovedGroup takes it: each lane's move,
// and the source column of its first lane where the lanes show neighbouring
// columns (else -1).
struct MovedGroup {
    int32_t move[8] = {};
    int32_t left = -1;
    bool draws = false;
};

MovedGroup PlanMovedGroup(const int32_t* offset, const int32_t* top, const int32_t* bottom, int32_t from, int32_t to,
                          int32_t stride) {
    // offset = move * stride + column, the column inside the row; lanes
    // that draw nothing are not asked.
    MovedGroup group;
    bool neighbours = stride >= 8;
    int32_t left = 0;
    for (int32_t k = 0; k < 8; ++k) {
        if (std::max(from, top[k]) >= std::min(to, bottom[k])) continue;
        const int32_t sourceX = ((offset[k] % stride) + stride) % stride;
        group.move[k] = int32_t((int64_t(offset[k]) - sourceX) / stride);
        if (!group.draws) left = sourceX - k;
        group.draws = true;
        neighbours = neighbours && sourceX == left + k && left >= 0 && left <= stride - 8;
    }
    group.left = neighbours ? left : -1;
    return group;
}

// Moved columns read along the source rows: a ring of turned rows. Every
// group of a chunk turns each block of eight source rows into columns as
// the rows drawn come to need it, the blocks read along the rows across all
// the groups (as the processor fetches ahead), and every eight rows drawn
// are then read from the ring and turned back, written along the rows
// across all the groups. A source row lies in ring place row & (kRingRows -
// 1); the first eight places are kept again past the last, so that any
// eight places from any place on are read in one load.
constexpr int32_t kRingRows = 128;
constexpr int32_t kRingPlaces = kRingRows + 8;
// The most the chunk's moves may lie apart: the rows a block of eight rows
// drawn needs, and the block of rows turned last, lie inside the ring.
constexpr int32_t kRingSpread = kRingRows - 16;

struct RingGroup {
    int32_t group = 0;
    // The rows every lane of the group draws.
    int32_t allTop = 0, allBottom = 0;
    // Each lane's move, held to those of the lanes that draw: a lane that
    // draws none of the rows reads the ring where its move would lie
    // inside it.
    int32_t held[8] = {};
};

// Reads the groups `ring` lists (whose lanes show neighbouring source
// columns, each lane's move within [low, high] where it draws) through a
// ring of turned rows; `turned` holds count * 8 lanes of kRingPlaces.
void MovedGroupsThroughRing(const MovedGroup* plans, const RingGroup* ring, int32_t count, int32_t low, int32_t high,
                            const int32_t* top, const int32_t* bottom, int32_t from, int32_t to,
                            const uint32_t* pixels, int32_t stride, uint32_t* out, size_t outStride,
                            uint32_t* turned) {
    // The source rows some lane reads: every one between lies inside the
    // picture as well. Rows outside them are turned as zeros (read only by
    // lanes that do not draw there).
    int32_t first = INT32_MAX, end = INT32_MIN;
    for (int32_t r = 0; r < count; ++r) {
        const int32_t i = 8 * ring[r].group;
        const MovedGroup& plan = plans[r];
        for (int32_t k = 0; k < 8; ++k) {
            const int32_t a = std::max(from, top[i + k]), b = std::min(to, bottom[i + k]);
            if (a >= b) continue;
            first = std::min(first, a + plan.move[k]);
            end = std::max(end, b + plan.move[k]);
        }
    }
    auto lane = [&](int32_t r, int32_t k) { return turned + size_t(8 * r + k) * kRingPlaces; };
    // Source rows [8 * block, 8 * block + 8) of every group into the ring.
    auto turnBlock = [&](int32_t block) {
        const int32_t row0 = 8 * block, place = row0 & (kRingRows - 1);
        const bool whole = row0 >= first && row0 + 8 <= end;
        // The block's rows found once for all the groups (held to the rows
        // read: the others are turned as zeros).
        const uint32_t* rowAt[8];
        for (int32_t k = 0; k < 8; ++k)
            rowAt[k] = first < end ? pixels + ptrdiff_t(std::clamp(row0 + k, first, end - 1)) * stride : pixels;
        for (int32_t r = 0; r < count; ++r) {
            const int32_t left = plans[r].left;
            __m256i v[8];
            if (whole) {
                for (int32_t k = 0; k < 8; ++k)
                    v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rowAt[k] + left));
            } else {
                for (int32_t k = 0; k < 8; ++k) {
                    const int32_t row = row0 + k;
                    v[k] = row >= first && row < end
                               ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rowAt[k] + left))
                               : _mm256_setzero_si256();
                }
            }
            TransposeWords(v);
            for (int32_t k = 0; k < 8; ++k) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(lane(r, k) + place), v[k]);
                if (place == 0) _mm256_storeu_si256(reinterpret_cast<__m256i*>(lane(r, k) + kRingRows), v[k]);
            }
        }
    };
    auto floorEighth = [](int32_t a) { return a >= 0 ? a / 8 : -((-a + 7) / 8); };
    int32_t nextBlock = floorEighth(from + low);
    for (int32_t y = from; y < to; y += 8) {
        const int32_t rows = std::min(8, to - y);
        // Every source row the eight rows read turned.
        while (8 * int64_t(nextBlock) < int64_t(y) + 8 + high) turnBlock(nextBlock++);
        uint32_t* row = out + size_t(y - from) * outStride;
        for (int32_t r = 0; r < count; ++r) {
            const RingGroup& group = ring[r];
            const int32_t i = 8 * group.group;
            const bool every = y >= group.allTop && y + rows <= group.allBottom;
            // The lanes' places in the ring, all eight in one step.
            alignas(32) int32_t places[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(places),
                               _mm256_and_si256(_mm256_add_epi32(_mm256_set1_epi32(y), LoadWords(group.held)),
                                                _mm256_set1_epi32(kRingRows - 1)));
            __m256i v[8];
            for (int32_t k = 0; k < 8; ++k)
                v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lane(r, k) + places[k]));
            TransposeWords(v);
            // Most blocks: eight rows that every lane draws, stored whole.
            if (every && rows == 8) {
                for (int32_t k = 0; k < 8; ++k)
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + size_t(k) * outStride + size_t(i)), v[k]);
                continue;
            }
            for (int32_t k = 0; k < rows; ++k) {
                __m256i* into = reinterpret_cast<__m256i*>(row + size_t(k) * outStride + size_t(i));
                if (!every) {
                    const __m256i here = _mm256_set1_epi32(y + k);
                    const __m256i draws = _mm256_andnot_si256(_mm256_cmpgt_epi32(LoadWords(top + i), here),
                                                              _mm256_cmpgt_epi32(LoadWords(bottom + i), here));
                    v[k] = _mm256_blendv_epi8(_mm256_loadu_si256(into), v[k], draws);
                }
                _mm256_storeu_si256(into, v[k]);
            }
        }
    }
}

// The groups a chunk of moved columns plans at once: a screen's row of
// 1280 pixels whole, so that its ring reads every source row along its
// length.
constexpr int32_t kMovedChunk = 160;

// A chunk's groups whose lanes show neighbouring source columns go through
// a ring of turned rows (MovedGroupsThroughRing), read along the source rows
// and written along the rows drawn, where their moves lie close enough
// together. Otherwise such groups are turned (TurnedMovedGroup) band after
// band, every group of a chunk in one band before the next band, so that
// the source rows a group shares with its neighbour are still in the cache;
// other groups, and the rows a group's lanes read too far apart, are
// gathered a row at a time.
void MovedColumnsAvx2(const int32_t* offset, const int32_t* top, const int32_t* bottom, int32_t from, int32_t to,
                      int32_t n, const uint32_t* pixels, int32_t stride, uint32_t* out, size_t outStride) {
    const int32_t groups = n / 8;
    MovedGroup plans[kMovedChunk], ringPlans[kMovedChunk];
    RingGroup ring[kMovedChunk];
    // Kept from call to call, its size fixed.
    static thread_local std::unique_ptr<uint32_t[]> t_turned(new (std::nothrow)
                                                                 uint32_t[size_t(kMovedChunk) * 8 * kRingPlaces]);
    for (int32_t g0 = 0; g0 < groups; g0 += kMovedChunk) {
        const int32_t g1 = std::min(groups, g0 + kMovedChunk);
        for (int32_t g = g0; g < g1; ++g)
            plans[g - g0] = PlanMovedGroup(offset + 8 * g, top + 8 * g, bottom + 8 * g, from, to, stride);
        // The groups the ring can take, and their lanes' moves where they draw.
        int32_t count = 0, low = INT32_MAX, high = INT32_MIN;
        for (int32_t g = g0; g < g1; ++g) {
            const MovedGroup& plan = plans[g - g0];
            if (!plan.draws || plan.left < 0) continue;
            RingGroup& group = ring[count];
            group = RingGroup{g, INT32_MIN, INT32_MAX};
            for (int32_t k = 8 * g; k < 8 * g + 8; ++k) {
                group.allTop = std::max(group.allTop, top[k]);
                group.allBottom = std::min(group.allBottom, bottom[k]);
                if (std::max(from, top[k]) >= std::min(to, bottom[k])) continue;
                low = std::min(low, plan.move[k - 8 * g]);
                high = std::max(high, plan.move[k - 8 * g]);
            }
            ringPlans[count++] = plan;
        }
        const bool throughRing = count > 0 && t_turned && int64_t(high) - low <= kRingSpread;
        for (int32_t r = 0; throughRing && r < count; ++r)
            for (int32_t k = 0; k < 8; ++k) ring[r].held[k] = std::clamp(ringPlans[r].move[k], low, high);
        if (throughRing)
            MovedGroupsThroughRing(ringPlans, ring, count, low, high, top, bottom, from, to, pixels, stride, out,
                                   outStride, t_turned.get());
        for (int32_t y = from; y < to; y += kMovedBand) {
            const int32_t end = std::min(to, y + kMovedBand);
            uint32_t* band = out + size_t(y - from) * outStride;
            for (int32_t g = g0; g < g1; ++g) {
                const MovedGroup& plan = plans[g - g0];
                const int32_t i = 8 * g;
                if (!plan.draws || (throughRing && plan.left >= 0)) continue;
                if (plan.left >= 0 && TurnedMovedGroup(plan.move, top + i, bottom + i, y, end, pixels + plan.left,
                                                       stride, band + i, outStride))
                    continue;
                for (int32_t row = y; row < end; ++row)
                    MovedRowPartAvx2(offset + i, top + i, bottom + i, row, 8, pixels, stride,
                                     band + size_t(row - y) * outStride + i);
            }
        }
    }
    const int32_t i = 8 * groups;
    if (i < n)
        MovedColumnsPlain(offset + i, top + i, bottom + i, from, to, n - i, pixels, stride, out + i, outStride);
}

} // namespace

MovedRowPartFn GetMovedRowPartAvx2() { return &MovedRowPartAvx2; }
MovedColumnsFn GetMovedColumnsAvx2() { return &MovedColumnsAvx2; }
MovedRowsFn GetMovedRowsAvx2() { return &MovedRowsAvx2; }
DrawModuloRowFn GetDrawModuloRowAvx2() { return &DrawModuloRowAvx2; }
NoiseTurnFn GetNoiseTurnAvx2() { return &CWipeRows<PixelsAvx2>::NoiseTurn; }
StretchedRowsFn GetStretchedRowsAvx2() { return &StretchedRowsAvx2; }
KeepUnpickedFn GetKeepUnpickedAvx2() { return &CWipeRows<PixelsAvx2>::KeepUnpicked; }
CopyPickedFn GetCopyPickedAvx2() { return &CWipeRows<PixelsAvx2>::CopyPicked; }
#else
DrawModuloRowFn GetDrawModuloRowAvx2() { return nullptr; }
NoiseTurnFn GetNoiseTurnAvx2() { return nullptr; }
StretchedRowsFn GetStretchedRowsAvx2() { return nullptr; }
MovedRowsFn GetMovedRowsAvx2() { return nullptr; }
MovedRowPartFn GetMovedRowPartAvx2() { return nullptr; }
MovedColumnsFn GetMovedColumnsAvx2() { return nullptr; }
KeepUnpickedFn GetKeepUnpickedAvx2() { return nullptr; }
CopyPickedFn GetCopyPickedAvx2() { return nullptr; }
#endif
