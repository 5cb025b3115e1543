// Dither, shave, slash, scratch and shake wipes: the noise comes from the
// context's generator, reseeded at every draw so a progress drawn again gives
// the same picture.
#include "graphics/wipe/WipePatterns.h"
#include "graphics/wipe/WipeDrawing.h"
#include "graphics/wipe/WipeRows.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstddef>
#include <cstring>
#include <vector>

using namespace wipe_detail;

namespace {

// The ordered-dither matrix, row-major 4 x 4; two levels of it give each
// pixel of a 16 x 16 block its own threshold 0..255.
constexpr int32_t kDither[16] = {0, 8, 3, 11, 12, 4, 15, 7, 2, 10, 1, 9, 14, 6, 13, 5};

int32_t DitherThreshold(int32_t x, int32_t y) {
    return kDither[(x & 3) + 4 * (y & 3)] * 16 + kDither[((x >> 2) & 3) + 4 * ((y >> 2) & 3)];
}

// Whether the 4 x 2 block at (x, y) cannot reach the area.
bool BlockOutsideArea(const WipeContext& c, int64_t x, int64_t y) {
    return y + 2 < c.areaTop || c.areaBottom < y || x + 4 < c.areaLeft || c.areaRight < x;
}

// A 4 x 2 block drawn as a piece (the route of states that cannot pick
// pixels).
void DrawBlock(WipeContext& c, int32_t x, int32_t y) { DrawWipeSpan(c, x, y, 4, 2); }

// Starts the pick route when the context allows it.
bool StartBlocks(WipeContext& c) {
    const bool pick = CanPickPixels(c);
    if (pick) StartPickedPixels(c);
    return pick;
}
void FinishBlocks(WipeContext& c, bool pick) {
    if (pick) DrawPickedPixels(c);
}

// A single pixel of a dither pattern.
void PickPixel(WipeContext& c, bool pick, int32_t x, int32_t y) {
    if (pick) c.picked[size_t(y - c.areaTop) * size_t(c.areaRight - c.areaLeft) + size_t(x - c.areaLeft)] = 1;
    else DrawWipePixel(c, x, y);
}

// The draws of rows of blocks, one draw per block and row after row: row k's
// draws follow row k - 1's. Rows are asked for in increasing order; the
// draws of rows never asked for are skipped.
class CBlockRowDraws {
public:
    CBlockRowDraws(CWipeRandom& random, int32_t perRow, std::vector<int32_t>& words)
        : m_random(random), m_words(words) {
        m_words.resize(size_t(std::max(perRow, 0)));
    }
    const int32_t* Row(int64_t k) {
        if (k != m_row) {
            const int64_t perRow = int64_t(m_words.size());
            m_random.Skip((k - m_next) * perRow);
            m_random.Read(m_words.data(), perRow);
            m_row = k;
            m_next = k + 1;
        }
        return m_words.data();
    }

private:
    CWipeRandom& m_random;
    std::vector<int32_t>& m_words;
    int64_t m_row = -1, m_next = 0;
};

// Band marks from one line of marks per row of 4 x 2 blocks: build(k, line)
// fills the line of block row k (local rows 2k and 2k + 1), 4 bytes a block
// from column 0, for `perRow` blocks; both rows point at it. A row of blocks
// split between two bands is built for each (its draws are read once).
class CBlockRowLines {
public:
    CBlockRowLines(int32_t perRow, std::vector<uint8_t>& lines)
        : m_lineSize(size_t(std::max(perRow, 0)) * 4), m_lines(lines) {}
    template <class Build>
    void Fill(int32_t top, int32_t bottom, int32_t left, const uint8_t** rows, Build build) {
        const int32_t first = top >> 1, last = (bottom - 1) >> 1;
        m_lines.resize(size_t(last - first + 1) * m_lineSize);
        for (int32_t k = first; k <= last; ++k) build(k, m_lines.data() + size_t(k - first) * m_lineSize);
        for (int32_t y = top; y < bottom; ++y)
            rows[y - top] = m_lines.data() + size_t((y >> 1) - first) * m_lineSize + size_t(left);
    }

private:
    size_t m_lineSize;
    std::vector<uint8_t>& m_lines;
};

// A's floor and ceiling over 8.
int64_t FloorEighth(int64_t a) { return a >= 0 ? a / 8 : -((-a + 7) / 8); }
int64_t CeilEighth(int64_t a) { return -FloorEighth(-a); }

// floor(sqrt(v)) for v >= 0, exact.
int64_t WholeSqrt(int64_t v) {
    int64_t s = int64_t(std::sqrt(double(v)));
    while (s > 0 && s * s > v) --s;
    while ((s + 1) * (s + 1) <= v) ++s;
    return s;
}

// The blocks k of a row, 0 <= k < count, with (8k - w)^2 <= limit: [first, last), empty when limit < 0.
struct BlockRange {
    int64_t first = 0, last = 0;
};
BlockRange BlocksWithin(int64_t limit, int64_t w, int64_t count) {
    if (limit < 0) return {};
    const int64_t s = WholeSqrt(limit);
    const int64_t first = std::max<int64_t>(0, CeilEighth(w - s)), last = std::min(count, FloorEighth(w + s) + 1);
    return first < last ? BlockRange{first, last} : BlockRange{};
}

enum class Edge { Up, Down, Left, Right };

// Under the pick route, the fringe of ShaveUp / ShaveDown a band at a time:
// fringe row k (local rows first + 2k and the next) draws the blocks whose
// draw falls below its depth.
void DrawShaveFringeRowsMarked(WipeContext& c, int64_t first, int64_t count, bool up, int64_t e) {
    const int32_t perRow = c.width / 4 + 1;
    const int64_t length = c.height;
    CBlockRowDraws draws(c.generator, perRow, c.words);
    CBlockRowLines lines(perRow, c.lines);
    auto build = [&](int32_t k, uint8_t* line) {
        const int64_t fringe = k - first / 2, pos = 2 * int64_t(k);
        const int64_t d = up ? length - pos - e : pos - e;
        if (fringe < 0 || fringe >= count) {
            std::memset(line, 0, size_t(perRow) * 4);
            return;
        }
        const int32_t* words = draws.Row(fringe);
        for (int32_t bx = 0; bx < perRow; ++bx) std::memset(line + bx * 4, (words[bx] & 127) < d, 4);
    };
    DrawMarkedArea(c, CIntRect{0, int32_t(first), c.width, int32_t(first + 2 * count)},
                   [&](int32_t top, int32_t bottom, int32_t left, int32_t, const uint8_t** rows) {
                       lines.Fill(top, bottom, left, rows, build);
                       return MarkGap{};
                   });
}

// The same for ShaveLeft / ShaveRight, whose draws come a fringe column of
// blocks after another (column first + 4j): all of them (at most 32
// columns) are read first.
void DrawShaveFringeColumnsMarked(WipeContext& c, int64_t first, int64_t count, bool left, int64_t e) {
    const int32_t perRow = c.width / 4 + 1;
    const int64_t perColumn = c.height / 2 + 1, length = c.width;
    std::vector<int32_t>& words = c.words;
    words.resize(size_t(count) * size_t(perColumn));
    c.generator.Read(words.data(), int64_t(words.size()));
    CBlockRowLines lines(perRow, c.lines);
    auto build = [&](int32_t k, uint8_t* line) {
        std::memset(line, 0, size_t(perRow) * 4);
        for (int64_t j = 0; j < count; ++j) {
            const int64_t pos = first + 4 * j, d = left ? length - pos - e : pos - e;
            std::memset(line + pos, (words[size_t(j * perColumn + k)] & 127) <= d, 4);
        }
    };
    DrawMarkedArea(c, CIntRect{int32_t(first), 0, int32_t(first + 4 * count), c.height},
                   [&](int32_t top, int32_t bottom, int32_t leftColumn, int32_t, const uint8_t** rows) {
                       lines.Fill(top, bottom, leftColumn, rows, build);
                       return MarkGap{};
                   });
}

// A fringe 127 lines deep with random blocks between the drawn and the
// erased part.
void DrawShaveEdge(WipeContext& c, const WipeParams& p, Edge edge) {
    c.Reseed(p.progress);
    CWipeRandom& random = c.generator;
    const bool rows = edge == Edge::Up || edge == Edge::Down;
    const bool fromEnd = edge == Edge::Up || edge == Edge::Left;
    const int64_t length = rows ? c.height : c.width;
    const int64_t e = Trunc(double(length + 127) * p.progress - 127);
    const int32_t step = rows ? 2 : 4;
    // Where pixels can be picked, the fringe's blocks are marked a band at
    // a time after the loop.
    const bool mark = CanPickPixels(c);
    // The lines beyond the fringe, drawn whole, lie side by side: one piece.
    int64_t wholeFrom = -1, wholeTo = -1, fringeFrom = -1, fringeCount = 0;
    for (int64_t pos = 0; pos <= length; pos += step) {
        const int64_t d = fromEnd ? length - pos - e : pos - e;
        if (d >= 127) {
            if (wholeFrom < 0) wholeFrom = pos;
            wholeTo = pos + step;
        } else if (d > 0) {
            if (mark) {
                // The fringe's lines follow each other (d moves by the step).
                if (fringeFrom < 0) fringeFrom = pos;
                ++fringeCount;
            } else if (rows) {
                for (int32_t x = 0; x <= c.width; x += 4)
                    if ((random.Next() & 127) < d) DrawBlock(c, x, int32_t(pos));
            } else {
                for (int32_t y = 0; y <= c.height; y += 2)
                    if ((random.Next() & 127) <= d) DrawBlock(c, int32_t(pos), y);
            }
        }
    }
    if (wholeFrom >= 0) {
        const int64_t to = std::min<int64_t>(wholeTo, length);
        if (rows) DrawPiece(c, c.areaLeft, wholeFrom, c.areaRight, to);
        else DrawPiece(c, wholeFrom, c.areaTop, to, c.areaBottom);
    }
    if (fringeCount == 0) return;
    if (rows) DrawShaveFringeRowsMarked(c, fringeFrom, fringeCount, fromEnd, e);
    else DrawShaveFringeColumnsMarked(c, fringeFrom, fringeCount, fromEnd, e);
}

// Under the pick route, the round shaves a band at a time: per row of blocks
// the blocks drawn at every level and those drawn at none follow from the
// distances alone, so only the blocks of the ring between need their draw.
void DrawShaveRoundMarked(WipeContext& c, int64_t r, bool hole) {
    const int32_t perRow = c.width / 4 + 1;
    const int64_t w = c.width, h = c.height;
    CBlockRowDraws draws(c.generator, perRow, c.words);
    CBlockRowLines lines(perRow, c.lines);
    const uint8_t outside = hole, inside = !hole;
    // Block row k: the blocks within reach at every level (r - 255 >= |d|)
    // and at some level (r >= |d|).
    auto ranges = [&](int64_t k, BlockRange& always, BlockRange& some) {
        const int64_t dy = 4 * k - h;
        always = r >= 255 ? BlocksWithin((r - 255) * (r - 255) - dy * dy, w, perRow) : BlockRange{};
        some = r >= 0 ? BlocksWithin(r * r - dy * dy, w, perRow) : BlockRange{};
        if (always.first >= always.last) always = {some.last, some.last};
    };
    auto build = [&](int32_t k, uint8_t* line) {
        BlockRange always, some;
        ranges(k, always, some);
        std::memset(line, outside, size_t(some.first) * 4);
        std::memset(line + always.first * 4, inside, size_t(always.last - always.first) * 4);
        std::memset(line + some.last * 4, outside, size_t(perRow - some.last) * 4);
        if (some.first == always.first && always.last == some.last) return;
        const int32_t* words = draws.Row(k);
        const int64_t dy = 4 * int64_t(k) - h;
        // The test of the piece-by-piece route, r - |(2x - w, 2y - h)| >=
        // level, in whole numbers (see DrawShaveRound).
        auto mark = [&](int64_t bx) {
            const int64_t dx = 8 * bx - w, reachLeft = r - (words[bx] & 255);
            const bool within = reachLeft >= 0 && dx * dx + dy * dy <= reachLeft * reachLeft;
            std::memset(line + bx * 4, hole != within, 4);
        };
        for (int64_t bx = some.first; bx < always.first; ++bx) mark(bx);
        for (int64_t bx = always.last; bx < some.last; ++bx) mark(bx);
    };
    DrawMarkedArea(c, CIntRect{0, 0, c.width, c.height},
                   [&](int32_t top, int32_t bottom, int32_t left, int32_t, const uint8_t** rows) {
                       lines.Fill(top, bottom, left, rows, build);
                       if (!hole) return MarkGap{};
                       // The hole's blocks within reach at every level, on
                       // every row of the band, are left out of its draws.
                       int64_t first = INT64_MIN, last = INT64_MAX;
                       for (int32_t k = top >> 1; k <= (bottom - 1) >> 1; ++k) {
                           BlockRange always, some;
                           ranges(k, always, some);
                           first = std::max(first, always.first * 4);
                           last = std::min(last, always.last * 4);
                       }
                       return first < last ? MarkGap{int32_t(std::min<int64_t>(first, w)),
                                                     int32_t(std::min<int64_t>(last, w))}
                                           : MarkGap{};
                   });
}

void DrawShaveRound(WipeContext& c, const WipeParams& p, bool hole) {
    c.Reseed(p.progress);
    CWipeRandom& random = c.generator;
    const int64_t reach = Trunc(std::hypot(double(c.width), double(c.height)) + 255);
    const int64_t r = Trunc((hole ? p.progress : 1 - p.progress) * double(reach));
    if (CanPickPixels(c)) {
        DrawShaveRoundMarked(c, r, hole);
        return;
    }
    for (int32_t y = 0; y <= c.height; y += 2) {
        const int64_t dy = 2 * int64_t(y) - c.height;
        for (int32_t x = 0; x <= c.width; x += 4) {
            if (BlockOutsideArea(c, x, y)) {
                random.Skip();
                continue;
            }
            const int32_t level = random.Next() & 255;
            // r - |(2x - w, 2y - h)| >= level, in whole numbers: the
            // distance is an integer exactly when its square is one, and
            // otherwise lies too far from one for the rounding to matter.
            const int64_t dx = 2 * int64_t(x) - c.width, reachLeft = r - level;
            const bool within = reachLeft >= 0 && dx * dx + dy * dy <= reachLeft * reachLeft;
            if (hole != within) DrawBlock(c, x, y);
        }
    }
}

// Rows (or columns) seeded once per transition: each keeps its value, so
// they vanish one by one in a fixed order.
void DrawSlash(WipeContext& c, const WipeParams& p, bool rows) {
    c.generator.Seed(uint32_t(c.seed));
    const int32_t threshold = int32_t(Trunc(65535 * p.progress));
    const int32_t count = rows ? c.height : c.width;
    if (!rows && CanPickPixels(c)) {
        // Whole columns: every row has the same marks.
        std::vector<uint8_t>& line = c.lines;
        line.assign(size_t(count), 0);
        for (int32_t j = 0; j < count; ++j)
            if ((c.generator.Next() & 65535) > threshold) line[size_t(j)] = 1;
        DrawMarkedLines(c, [&](int32_t) { return line.data(); });
        return;
    }
    const CUnmovedPieces draw(c, !rows);
    for (int32_t j = 0; j < count; ++j) {
        if ((c.generator.Next() & 65535) <= threshold) continue;
        if (rows && j >= c.areaTop && j < c.areaBottom) draw(0, j, c.width, j + 1);
        else if (!rows && j >= c.areaLeft && j < c.areaRight) draw(j, 0, j + 1, c.height);
    }
    draw.Finish();
}

// How far a line of the scratch band moves sideways: the generator says
// whether, which way and how far.
int32_t ScratchMove(CWipeRandom& random, int32_t t, int64_t multiplier) {
    if (random.Next() % 64 >= t) return 0;
    const int64_t s = (random.Next() & 1) ? -1 : 1;
    const int64_t m = random.Next() % 10;
    return int32_t(((s * m * multiplier) / 10) / (64 - t) / 4);
}

void DrawScratch(WipeContext& c, const WipeParams& p, Edge edge) {
    c.Reseed(p.progress);
    const bool rows = edge == Edge::Up || edge == Edge::Down;
    const int64_t length = rows ? c.height : c.width;
    const int64_t multiplier = edge == Edge::Right ? c.height : c.width;
    const bool fromStart = edge == Edge::Up || edge == Edge::Left;
    int64_t base;
    if (fromStart) {
        base = Trunc(double(length + 64) * (1 - p.progress));
        if (rows) DrawRows(c, 0, base - 64);
        else DrawColumns(c, 0, base - 64);
    } else {
        base = Trunc(double(length + 64) * p.progress);
        if (rows) DrawRows(c, base + 1, length);
        else DrawColumns(c, base + 1, length);
    }
    // One-pixel columns drawn one by one cost a call per pixel of height:
    // where allowed the band's columns are gathered.
    const int64_t first = fromStart ? base - 64 : base - 63;
    const bool gather = !rows && c.height > 0 && CanGatherPieces(c, p);
    if (gather) c.reads.Reset(int32_t(std::clamp<int64_t>(first, 0, length)), 64);
    for (int32_t t = 0; t < 64; ++t) {
        const int64_t line = fromStart ? base - 64 + t : base - t;
        if (line < 0 || line >= length) continue;
        const int32_t move = ScratchMove(c.generator, t, multiplier);
        const int32_t at = int32_t(line);
        if (gather)
            c.reads.Set(size_t(at - c.reads.left), move, move + c.height, c.originX + at, c.originY * 65536, 65536);
        else if (rows)
            DrawWipeRect(c, CIntRect{0, at, c.width, at + 1}, move, 0);
        else
            DrawWipeRect(c, CIntRect{at, 0, at + 1, c.height}, 0, move);
    }
    if (gather) DrawColumnReads(c);
}

// The shaken columns gathered: column j of the area shows source column j
// moved down by offsets[j].
void DrawShakenColumnsGathered(WipeContext& c, const std::vector<int32_t>& offsets) {
    CColumnReads& reads = c.reads;
    reads.Reset(c.areaLeft, size_t(c.areaRight - c.areaLeft));
    for (int32_t j = c.areaLeft; j < c.areaRight; ++j) {
        const int32_t offset = offsets[size_t(j)];
        reads.Set(size_t(j - c.areaLeft), offset, offset + c.height, c.originX + j, c.originY * 65536, 65536);
    }
    DrawColumnReads(c);
}

void DrawShakeLines(WipeContext& c, const WipeParams& p, bool rows) {
    c.Reseed(p.progress);
    const int32_t span = int32_t(Trunc(64 * p.progress + 1));
    const int32_t count = rows ? c.height : c.width;
    // One-pixel columns drawn one by one cost a call per pixel of height:
    // where allowed they are gathered.
    if (!rows && c.areaLeft < c.areaRight && CanGatherPieces(c, p)) {
        std::vector<int32_t>& offsets = c.words;
        offsets.resize(static_cast<size_t>(count));
        const CDrawModulo modulo(span);
        for (int32_t& offset : offsets) offset = modulo(c.generator.Next()) - span / 2;
        DrawShakenColumnsGathered(c, offsets);
        return;
    }
    for (int32_t j = 0; j < count; ++j) {
        const int32_t offset = c.generator.Next() % span - span / 2;
        if (rows) {
            if (j >= c.areaTop && j < c.areaBottom) DrawWipeRect(c, CIntRect{0, j, c.width, j + 1}, offset, 0);
        } else if (j >= c.areaLeft && j < c.areaRight) {
            DrawWipeRect(c, CIntRect{j, 0, j + 1, c.height}, 0, offset);
        }
    }
}

// The shaken tiles gathered: tile t shows the source moved by its offsets,
// or nothing where kUndrawn.
constexpr int8_t kUndrawn = INT8_MIN;
// A tile that cannot be copied whole (see DrawShakenTilesGathered).
constexpr int32_t kCutTile = INT32_MIN;
void DrawShakenTilesGathered(WipeContext& c, const WipeParams& p, int32_t tilesX, int32_t tilesY, int32_t reach,
                             const std::vector<int8_t>& moves) {
    const CImage& source = *p.source;
    const int32_t w = c.width, h = c.height;
    const ptrdiff_t stride = source.GetWidth();
    const uint32_t* base = source.GetRow(c.originY) + c.originX;
    const int8_t* allMoves = moves.data();
    // Per row of tiles, the tiles that are not whole, in order; kept in the
    // context.
    std::vector<int32_t>& cut = c.words;
    cut.resize(size_t(tilesX) + 1);
    int32_t* cutTiles = cut.data();
    // A row of tiles at a time, row after row: a tile lying inside the band's
    // columns and reading inside the picture is copied a row of four pixels
    // at a time; the others (at the picture's and the band's edges, or not
    // drawn) pixel by pixel.
    DrawGatheredRows(
        c, CIntRect{0, 0, 4 * tilesX, 4 * tilesY}, 4,
        [=](int32_t top, int32_t bottom, int32_t left, int32_t right, uint32_t* pixels, uint8_t* marks,
            size_t width) {
            // Kept in registers: the pixels written cannot change them.
            const ptrdiff_t rowStep = stride;
            const size_t outStep = width;
            const int32_t firstTile = left / 4, endTile = (right + 3) / 4;
            for (int32_t ty = top / 4 * 4; ty < bottom; ty += 4) {
                const int32_t y0 = std::max(ty, top), y1 = std::min(ty + 4, bottom);
                const int8_t* row = allMoves + size_t(ty / 4) * size_t(tilesX) * 2;
                // The whole tiles copied as they are met, tile after tile,
                // each down its rows: the reads sweep the source once per row
                // of tiles, along the few rows the moves reach, rather than
                // once per pixel row. (Every tile writes its own pixels
                // alone, so the order changes nothing drawn.) The others are
                // listed for the rows below.
                // The rows the next row of tiles reads first, ahead of it: the
                // moves scatter their first reads, which the cache would
                // otherwise wait for one by one.
                const int32_t aheadFrom = ty + 4 + reach, aheadTo = std::min(ty + 8 + reach, h);
                // Local column x of row y0 is out[x - left], read from from[x].
                uint32_t* const out = pixels + size_t(y0 - top) * outStep;
                const uint32_t* const from = base + ptrdiff_t(y0) * rowStep;
                const bool fourRows = y1 - y0 == 4;
                int32_t cuts = 0;
                // The tiles that lie inside the band's columns; the others
                // are cut.
                int32_t insideFrom = firstTile, insideTo = endTile;
                while (insideFrom < insideTo && 4 * insideFrom < left) ++insideFrom;
                while (insideTo > insideFrom && 4 * insideTo > right) --insideTo;
                for (int32_t t = firstTile; t < insideFrom; ++t) cutTiles[cuts++] = t;
                // A tile inside them is whole where it is drawn and its
                // source lies inside the picture: one unsigned comparison
                // per axis (none is whole in a picture narrower than a tile).
                const uint32_t lastX = uint32_t(w - 4), lastY = uint32_t(h - 4);
                if (w < 4 || h < 4) insideTo = insideFrom;
                for (int32_t t = insideFrom; t < insideTo; ++t) {
                    if ((t & 3) == 0)
                        for (int32_t y = aheadFrom; y < aheadTo; ++y)
                            __builtin_prefetch(base + ptrdiff_t(y) * rowStep + 4 * t);
                    const int32_t tx = 4 * t, mx = row[2 * t], my = row[2 * t + 1];
                    if (mx == kUndrawn || uint32_t(tx + mx) > lastX || uint32_t(ty + my) > lastY) {
                        cutTiles[cuts++] = t;
                        continue;
                    }
                    uint32_t* to = out + (tx - left);
                    const uint32_t* at = from + ptrdiff_t(my) * rowStep + (tx + mx);
                    if (fourRows) {
                        std::memcpy(to, at, 16);
                        std::memcpy(to + outStep, at + rowStep, 16);
                        std::memcpy(to + 2 * outStep, at + 2 * rowStep, 16);
                        std::memcpy(to + 3 * outStep, at + 3 * rowStep, 16);
                        continue;
                    }
                    for (int32_t y = y0; y < y1; ++y, to += outStep, at += rowStep) std::memcpy(to, at, 16);
                }
                for (int32_t t = insideTo; t < endTile; ++t) cutTiles[cuts++] = t;
                cutTiles[cuts] = endTile;
                for (int32_t y = y0; y < y1; ++y) {
                    // Local column x of this row is out[x - left].
                    uint32_t* out = pixels + size_t(y - top) * width;
                    uint8_t* mark = marks ? marks + size_t(y - top) * width : nullptr;
                    for (int32_t k = 0, t = firstTile; k <= cuts; ++k, ++t) {
                        // The whole tiles up to the next cut one.
                        const int32_t wholeFrom = t;
                        t = cutTiles[k];
                        if (mark && t > wholeFrom) std::memset(mark + (4 * wholeFrom - left), 1, size_t(4 * (t - wholeFrom)));
                        if (k == cuts) break;
                        const int32_t tx = 4 * t, mx = row[2 * t], my = row[2 * t + 1];
                        const int32_t sy = y + my;
                        const bool rowDrawn = mx != kUndrawn && sy >= 0 && sy < h;
                        const uint32_t* sourceRow = base + ptrdiff_t(rowDrawn ? sy : 0) * stride;
                        for (int32_t x = std::max(tx, left); x < std::min(tx + 4, right); ++x) {
                            const int32_t sx = x + mx;
                            const bool drawn = rowDrawn && sx >= 0 && sx < w;
                            if (mark) mark[x - left] = drawn;
                            if (drawn) out[x - left] = sourceRow[sx];
                        }
                    }
                }
            }
        });
}

} // namespace

namespace wipe_body {

void DitherRegular(WipeContext& c, const WipeParams& p) {
    const int32_t threshold = int32_t(Trunc(256 * p.progress));
    const bool pick = StartBlocks(c);
    if (pick) {
        // The thresholds repeat every 16 columns: a row's marks are its
        // 16 marks over and over.
        uint8_t* mark = c.picked.data();
        for (int32_t y = c.areaTop; y < c.areaBottom; ++y) {
            uint8_t pattern[16];
            for (int32_t i = 0; i < 16; ++i) pattern[i] = DitherThreshold(i, y) > threshold;
            for (int32_t x = c.areaLeft; x < c.areaRight; ++x) *mark++ = pattern[x & 15];
        }
    } else {
        for (int32_t y = c.areaTop; y < c.areaBottom; ++y)
            for (int32_t x = c.areaLeft; x < c.areaRight; ++x)
                if (DitherThreshold(x, y) > threshold) PickPixel(c, pick, x, y);
    }
    FinishBlocks(c, pick);
}

void DitherRandom(WipeContext& c, const WipeParams& p) {
    c.Reseed(p.progress);
    const int32_t threshold = int32_t(Trunc(65535 * p.progress));
    const bool pick = StartBlocks(c);
    if (pick) {
        // Every area pixel's mark is its draw's outcome, taken a turn of the
        // generator at a time, without a branch on a random bit.
        uint8_t* mark = c.picked.data();
        for (size_t done = 0, total = c.picked.size(); done < total;) {
            const int32_t* words;
            const int32_t n = c.generator.Take(int32_t(std::min<size_t>(total - done, CWipeRandom::kStateSize)), words);
            for (int32_t i = 0; i < n; ++i) mark[done + size_t(i)] = (words[i] & 65535) > threshold;
            done += size_t(n);
        }
    } else {
        for (int32_t y = c.areaTop; y < c.areaBottom; ++y)
            for (int32_t x = c.areaLeft; x < c.areaRight; ++x)
                if ((c.generator.Next() & 65535) > threshold) PickPixel(c, pick, x, y);
    }
    FinishBlocks(c, pick);
}

void ShaveAll(WipeContext& c, const WipeParams& p) {
    c.Reseed(p.progress);
    const int32_t threshold = int32_t(Trunc(65535 * p.progress));
    if (CanPickPixels(c)) {
        // A band's marks from its rows of blocks, each block its own draw.
        const int32_t perRow = (c.width + 3) / 4;
        CBlockRowDraws draws(c.generator, perRow, c.words);
        CBlockRowLines lines(perRow, c.lines);
        auto build = [&](int32_t k, uint8_t* line) {
            const int32_t* words = draws.Row(k);
            for (int32_t bx = 0; bx < perRow; ++bx) std::memset(line + bx * 4, (words[bx] & 65535) > threshold, 4);
        };
        DrawMarkedArea(c, CIntRect{0, 0, c.width, c.height},
                       [&](int32_t top, int32_t bottom, int32_t left, int32_t, const uint8_t** rows) {
                           lines.Fill(top, bottom, left, rows, build);
                           return MarkGap{};
                       });
        return;
    }
    for (int32_t y = 0; y < c.height; y += 2)
        for (int32_t x = 0; x < c.width; x += 4) {
            if (BlockOutsideArea(c, x, y)) {
                c.generator.Skip();
                continue;
            }
            if ((c.generator.Next() & 65535) > threshold) DrawBlock(c, x, y);
        }
}
void ShaveUp(WipeContext& c, const WipeParams& p) { DrawShaveEdge(c, p, Edge::Up); }
void ShaveDown(WipeContext& c, const WipeParams& p) { DrawShaveEdge(c, p, Edge::Down); }
void ShaveLeft(WipeContext& c, const WipeParams& p) { DrawShaveEdge(c, p, Edge::Left); }
void ShaveRight(WipeContext& c, const WipeParams& p) { DrawShaveEdge(c, p, Edge::Right); }
void ShaveCircle(WipeContext& c, const WipeParams& p) { DrawShaveRound(c, p, false); }
void ShaveHole(WipeContext& c, const WipeParams& p) { DrawShaveRound(c, p, true); }

void SlashH(WipeContext& c, const WipeParams& p) { DrawSlash(c, p, true); }
void SlashV(WipeContext& c, const WipeParams& p) { DrawSlash(c, p, false); }

void ScratchUp(WipeContext& c, const WipeParams& p) { DrawScratch(c, p, Edge::Up); }
void ScratchDown(WipeContext& c, const WipeParams& p) { DrawScratch(c, p, Edge::Down); }
void ScratchLeft(WipeContext& c, const WipeParams& p) { DrawScratch(c, p, Edge::Left); }
void ScratchRight(WipeContext& c, const WipeParams& p) { DrawScratch(c, p, Edge::Right); }

void ShakeHLine(WipeContext& c, const WipeParams& p) { DrawShakeLines(c, p, true); }
void ShakeVLine(WipeContext& c, const WipeParams& p) { DrawShakeLines(c, p, false); }

void ShakeRect(WipeContext& c, const WipeParams& p) {
    c.Reseed(p.progress);
    CWipeRandom& random = c.generator;
    const int32_t r = int32_t(Trunc(15 * p.progress));
    const int32_t range = 2 * r + 1;
    const DrawModuloRowFn modulo = ChooseDrawModuloRow();
    // Each 4 x 4 tile shows the picture moved by its own offsets; where
    // allowed the tiles are gathered (their moves kept, two per tile).
    const bool gather = c.width > 0 && c.height > 0 && CanGatherPieces(c, p);
    const int32_t tilesX = (c.width + 3) / 4, tilesY = (c.height + 3) / 4;
    std::vector<int8_t>& moves = c.moves;
    if (gather) moves.assign(size_t(tilesX) * size_t(tilesY) * 2, kUndrawn);
    // Two draws a tile, a row of tiles at a time (the tiles that cannot
    // reach the area skip theirs).
    std::vector<int32_t>& draws = c.words;
    draws.resize(2 * size_t(tilesX));
    for (int32_t ty = 0; ty < c.height; ty += 4) {
        if (r + 4 + ty < c.areaTop || c.areaBottom < ty - r) {
            random.Skip(2 * int64_t(tilesX));
            continue;
        }
        random.Read(draws.data(), 2 * int64_t(tilesX));
        // The row's draws reduced at once, before the tiles take them.
        modulo(draws.data(), 2 * tilesX, range);
        if (gather) {
            // The tiles that can reach the area lie side by side: from the
            // first with r + 4 + 4t >= areaLeft to the last with 4t - r <=
            // areaRight, their draws made moves in one run.
            auto floorQuarter = [](int64_t a) { return a >= 0 ? a / 4 : -((-a + 3) / 4); };
            const int64_t first = std::max<int64_t>(0, -floorQuarter(int64_t(r) + 4 - c.areaLeft));
            const int64_t end = std::min<int64_t>(tilesX, floorQuarter(int64_t(c.areaRight) + r) + 1);
            // Through pointers that cannot alias, so that the narrowing runs
            // a vector at a time.
            int8_t* __restrict move = moves.data() + size_t(ty / 4) * size_t(tilesX) * 2;
            const int32_t* __restrict drawn = draws.data();
            for (int64_t i = 2 * first; i < 2 * end; ++i) move[i] = int8_t(drawn[i] - r);
            continue;
        }
        for (int32_t t = 0; t < tilesX; ++t) {
            const int32_t tx = 4 * t;
            if (r + 4 + tx < c.areaLeft || c.areaRight < tx - r) continue;
            const int32_t ox = draws[2 * size_t(t)] - r;
            const int32_t oy = draws[2 * size_t(t) + 1] - r;
            const CIntRect piece{std::max(0, tx + ox), std::max(0, ty + oy), std::min(c.width, tx + ox + 4),
                                 std::min(c.height, ty + oy + 4)};
            if (!piece.IsEmpty()) DrawWipeRect(c, piece, -ox, -oy);
        }
    }
    if (gather) DrawShakenTilesGathered(c, p, tilesX, tilesY, r, moves);
}

} // namespace wipe_body
