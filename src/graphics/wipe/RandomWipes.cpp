// Dither, shave, slash, scratch and shake wipes: the noise comes from the
// context's generator, reseeded at every draw so a progress drawn again gives
// the same picture.
#include "graphics/wipe/WipePatterns.h"
#include "graphics/wipe/WipeDrawing.h"

#include <algorithm>
#include <cmath>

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

// A 4 x 2 block: marked for the one-draw route when the context allows it,
// else drawn as a piece.
void DrawBlock(WipeContext& c, bool pick, int32_t x, int32_t y) {
    if (!pick) {
        DrawWipeSpan(c, x, y, 4, 2);
        return;
    }
    const int32_t areaW = c.areaRight - c.areaLeft;
    const int32_t left = std::max(x, c.areaLeft), right = std::min({x + 4, c.areaRight, c.width});
    const int32_t top = std::max(y, c.areaTop), bottom = std::min({y + 2, c.areaBottom, c.height});
    for (int32_t row = top; row < bottom; ++row)
        for (int32_t col = left; col < right; ++col)
            c.picked[size_t(row - c.areaTop) * size_t(areaW) + size_t(col - c.areaLeft)] = 1;
}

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

enum class Edge { Up, Down, Left, Right };

// A fringe 127 lines deep with random blocks between the drawn and the
// erased part.
void DrawShaveEdge(WipeContext& c, const WipeParams& p, Edge edge) {
    c.Reseed(p.progress);
    CRandom& random = c.generator;
    const bool rows = edge == Edge::Up || edge == Edge::Down;
    const int64_t length = rows ? c.height : c.width;
    const int64_t e = Trunc(double(length + 127) * p.progress - 127);
    const int32_t step = rows ? 2 : 4;
    const bool pick = StartBlocks(c);
    for (int64_t pos = 0; pos <= length; pos += step) {
        const int64_t d = (edge == Edge::Up || edge == Edge::Left) ? length - pos - e : pos - e;
        if (d >= 127) {
            if (rows) DrawWipeSpan(c, c.areaLeft, int32_t(pos), c.areaRight - c.areaLeft, 2);
            else DrawWipeSpan(c, int32_t(pos), c.areaTop, 4, c.areaBottom - c.areaTop);
        } else if (d > 0) {
            if (rows) {
                for (int32_t x = 0; x <= c.width; x += 4)
                    if ((random.Next() & 127) < d) DrawBlock(c, pick, x, int32_t(pos));
            } else {
                for (int32_t y = 0; y <= c.height; y += 2)
                    if ((random.Next() & 127) <= d) DrawBlock(c, pick, int32_t(pos), y);
            }
        }
    }
    FinishBlocks(c, pick);
}

void DrawShaveRound(WipeContext& c, const WipeParams& p, bool hole) {
    c.Reseed(p.progress);
    CRandom& random = c.generator;
    const int64_t reach = Trunc(std::hypot(double(c.width), double(c.height)) + 255);
    const int64_t r = Trunc((hole ? p.progress : 1 - p.progress) * double(reach));
    const bool pick = StartBlocks(c);
    for (int32_t y = 0; y <= c.height; y += 2)
        for (int32_t x = 0; x <= c.width; x += 4) {
            if (BlockOutsideArea(c, x, y)) {
                random.Skip();
                continue;
            }
            const int32_t level = random.Next() & 255;
            const double dist = std::hypot(2.0 * x - c.width, 2.0 * y - c.height);
            const double margin = double(r) - dist;
            if (hole ? margin < level : margin >= level) DrawBlock(c, pick, x, y);
        }
    FinishBlocks(c, pick);
}

// Rows (or columns) seeded once per transition: each keeps its value, so
// they vanish one by one in a fixed order.
void DrawSlash(WipeContext& c, const WipeParams& p, bool rows) {
    c.generator.Seed(uint32_t(c.seed));
    const int32_t threshold = int32_t(Trunc(65535 * p.progress));
    const int32_t count = rows ? c.height : c.width;
    const CUnmovedPieces draw(c, !rows);
    for (int32_t j = 0; j < count; ++j) {
        if ((c.generator.Next() & 65535) <= threshold) continue;
        if (rows && j >= c.areaTop && j < c.areaBottom) draw(0, j, c.width, j + 1);
        else if (!rows && j >= c.areaLeft && j < c.areaRight) draw(j, 0, j + 1, c.height);
    }
    draw.Finish();
}

// One line of the scratch band: moved sideways when the generator says so.
void DrawScratchLine(WipeContext& c, bool rows, int64_t line, int32_t t, int64_t multiplier) {
    CRandom& random = c.generator;
    const CIntRect piece = rows ? CIntRect{0, int32_t(line), c.width, int32_t(line + 1)}
                                : CIntRect{int32_t(line), 0, int32_t(line + 1), c.height};
    if (random.Next() % 64 < t) {
        const int64_t s = (random.Next() & 1) ? -1 : 1;
        const int64_t m = random.Next() % 10;
        const int64_t move = ((s * m * multiplier) / 10) / (64 - t) / 4;
        if (rows) DrawWipeRect(c, piece, int32_t(move), 0);
        else DrawWipeRect(c, piece, 0, int32_t(move));
    } else {
        DrawWipeRect(c, piece, 0, 0);
    }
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
    for (int32_t t = 0; t < 64; ++t) {
        const int64_t line = fromStart ? base - 64 + t : base - t;
        if (line >= 0 && line < length) DrawScratchLine(c, rows, line, t, multiplier);
    }
}

void DrawShakeLines(WipeContext& c, const WipeParams& p, bool rows) {
    c.Reseed(p.progress);
    const int32_t span = int32_t(Trunc(64 * p.progress + 1));
    const int32_t count = rows ? c.height : c.width;
    for (int32_t j = 0; j < count; ++j) {
        const int32_t offset = c.generator.Next() % span - span / 2;
        if (rows) {
            if (j >= c.areaTop && j < c.areaBottom) DrawWipeRect(c, CIntRect{0, j, c.width, j + 1}, offset, 0);
        } else if (j >= c.areaLeft && j < c.areaRight) {
            DrawWipeRect(c, CIntRect{j, 0, j + 1, c.height}, 0, offset);
        }
    }
}

} // namespace

namespace wipe_body {

void DitherRegular(WipeContext& c, const WipeParams& p) {
    const int32_t threshold = int32_t(Trunc(256 * p.progress));
    const bool pick = StartBlocks(c);
    for (int32_t y = c.areaTop; y < c.areaBottom; ++y)
        for (int32_t x = c.areaLeft; x < c.areaRight; ++x)
            if (DitherThreshold(x, y) > threshold) PickPixel(c, pick, x, y);
    FinishBlocks(c, pick);
}

void DitherRandom(WipeContext& c, const WipeParams& p) {
    c.Reseed(p.progress);
    const int32_t threshold = int32_t(Trunc(65535 * p.progress));
    const bool pick = StartBlocks(c);
    if (pick) {
        // Every area pixel's mark is its draw's outcome, without a branch
        // on a random bit.
        uint8_t* mark = c.picked.data();
        for (int32_t y = c.areaTop; y < c.areaBottom; ++y)
            for (int32_t x = c.areaLeft; x < c.areaRight; ++x) *mark++ = (c.generator.Next() & 65535) > threshold;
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
    const bool pick = StartBlocks(c);
    for (int32_t y = 0; y < c.height; y += 2)
        for (int32_t x = 0; x < c.width; x += 4) {
            if (BlockOutsideArea(c, x, y)) {
                c.generator.Skip();
                continue;
            }
            if ((c.generator.Next() & 65535) > threshold) DrawBlock(c, pick, x, y);
        }
    FinishBlocks(c, pick);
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
    CRandom& random = c.generator;
    const int32_t r = int32_t(Trunc(15 * p.progress));
    const int32_t range = 2 * r + 1;
    for (int32_t ty = 0; ty < c.height; ty += 4) {
        const bool rowOutside = r + 4 + ty < c.areaTop || c.areaBottom < ty - r;
        for (int32_t tx = 0; tx < c.width; tx += 4) {
            if (rowOutside || r + 4 + tx < c.areaLeft || c.areaRight < tx - r) {
                random.Skip();
                random.Skip();
                continue;
            }
            const int32_t ox = random.Next() % range - r;
            const int32_t oy = random.Next() % range - r;
            const CIntRect piece{std::max(0, tx + ox), std::max(0, ty + oy), std::min(c.width, tx + ox + 4),
                                 std::min(c.height, ty + oy + 4)};
            if (!piece.IsEmpty()) DrawWipeRect(c, piece, -ox, -oy);
        }
    }
}

} // namespace wipe_body
