// Tensile, turn, stretch, wave and mosaic wipes: the picture drawn displaced
// or stretched rather than cut.
#include "graphics/image/CImage.h"
#include "graphics/wipe/WipePatterns.h"
#include "graphics/wipe/WipeDrawing.h"

#include <cmath>

using namespace wipe_detail;

namespace {

enum class Edge { Up, Down, Left, Right };

// The picture is cut at an edge moving inwards and its last line of pixels
// is stretched over the rest, far past the destination's edge.
void DrawTensile(WipeContext& c, const WipeParams& p, Edge edge) {
    const CImage& dest = *p.destination;
    const int32_t destW = dest.HasPixels() ? dest.GetWidth() : 0;
    const int32_t destH = dest.HasPixels() ? dest.GetHeight() : 0;
    const int32_t w = c.width, h = c.height, ox = c.originX, oy = c.originY;
    const bool across = edge == Edge::Left || edge == Edge::Right;
    const int32_t length = across ? w : h;
    const int32_t kept = int32_t(Trunc((1 - p.progress) * length));
    CIntRect piece, line;
    CIntPoint size;
    double dx = 0, dy = 0;
    switch (edge) {
    case Edge::Right:
        piece = {0, 0, kept, h};
        line = {std::max(kept, 0) + ox, oy, std::min(kept + 1, w) + ox, h + oy};
        size = {destW - kept + 10000, h};
        dx = kept;
        break;
    case Edge::Left: {
        const int32_t e = w - kept;
        piece = {e, 0, w, h};
        line = {std::max(e - 1, 0) + ox, oy, std::min(e, w) + ox, h + oy};
        size = {e + 10000, h};
        dx = -10000;
        break;
    }
    case Edge::Down:
        piece = {0, 0, w, kept};
        line = {ox, std::max(kept, 0) + oy, w + ox, std::min(kept + 1, h) + oy};
        size = {w, destH - kept + 10000};
        dy = kept;
        break;
    case Edge::Up: {
        const int32_t e = h - kept;
        piece = {0, e, w, h};
        line = {ox, std::max(e - 1, 0) + oy, w + ox, std::min(e, h) + oy};
        size = {w, e + 10000};
        dy = -10000;
        break;
    }
    }
    if (!piece.IsEmpty()) DrawWipeRectScaled(c, piece, nullptr, 0, 0);
    DrawWipeSourceScaled(c, size, line, dx, dy);
}

// The picture turning about its centre line: each column (row) of the area
// shows the source column (row) that the turn brings there.
void DrawTurn(WipeContext& c, const WipeParams& p, bool columns) {
    const int32_t length = columns ? c.width : c.height;
    const double centre = (length - 1) * 0.5;
    const double k = -CosAt(int32_t(Trunc(4096 * p.progress)) & 4095);
    // Seen edge-on: the table's cosine there is only about 1e-16.
    if (std::fabs(k) < 1e-9) return;
    const int32_t from = columns ? c.areaLeft : c.areaTop, to = columns ? c.areaRight : c.areaBottom;
    for (int32_t x = from; x < to; ++x) {
        const double s = std::floor((centre - x) / k + centre + 0.5);
        if (!(s >= 0 && s < length)) continue;
        const int32_t source = int32_t(s);
        if (columns) DrawWipeRect(c, CIntRect{source, 0, source + 1, c.height}, x - source, 0);
        else DrawWipeRect(c, CIntRect{0, source, c.width, source + 1}, 0, x - source);
    }
}

void DrawStretch(WipeContext& c, const WipeParams& p, bool rows, double sign) {
    if (rows) {
        for (int32_t y = c.areaTop; y < c.areaBottom; ++y)
            StretchWipeRow(c, y, 1 + sign * p.progress * SinAt(SineIndex(y * M_PI / c.height)));
    } else {
        for (int32_t x = c.areaLeft; x < c.areaRight; ++x)
            StretchWipeColumn(c, x, 1 + sign * p.progress * SinAt(SineIndex(x * M_PI / c.width)));
    }
}

void DrawWave(WipeContext& c, const WipeParams& p, double turns) {
    for (int32_t j = c.areaTop; j < c.areaBottom; ++j) {
        const int32_t i = SineIndex((j * M_PI / 256 + p.progress * M_PI) * turns);
        const int32_t move = int32_t(Trunc(CosAt(i) * p.progress * 255));
        DrawWipeRect(c, CIntRect{0, j, c.width, j + 1}, move, 0);
    }
}

} // namespace

namespace wipe_body {

void TensileLeft(WipeContext& c, const WipeParams& p) { DrawTensile(c, p, Edge::Left); }
void TensileRight(WipeContext& c, const WipeParams& p) { DrawTensile(c, p, Edge::Right); }
void TensileUp(WipeContext& c, const WipeParams& p) { DrawTensile(c, p, Edge::Up); }
void TensileDown(WipeContext& c, const WipeParams& p) { DrawTensile(c, p, Edge::Down); }

void TurnH(WipeContext& c, const WipeParams& p) { DrawTurn(c, p, true); }
void TurnV(WipeContext& c, const WipeParams& p) { DrawTurn(c, p, false); }

void FatH(WipeContext& c, const WipeParams& p) { DrawStretch(c, p, true, 1); }
void FatV(WipeContext& c, const WipeParams& p) { DrawStretch(c, p, false, 1); }
void SlimH(WipeContext& c, const WipeParams& p) { DrawStretch(c, p, true, -1); }
void SlimV(WipeContext& c, const WipeParams& p) { DrawStretch(c, p, false, -1); }

void Wave(WipeContext& c, const WipeParams& p) { DrawWave(c, p, 1); }
void WaveSmall(WipeContext& c, const WipeParams& p) { DrawWave(c, p, 4); }

void Mosaic(WipeContext& c, const WipeParams& p) {
    const int32_t w = c.width, h = c.height, cx = w / 2, cy = h / 2;
    const int32_t b = 2 + int32_t(Trunc(62 * p.progress));
    const int32_t x0 = ((c.areaLeft - cx) / b - 1) * b + cx;
    const int32_t y0 = ((c.areaTop - cy) / b - 1) * b + cy;
    // Blocks from the area's far edge on cannot reach the clip.
    for (int32_t by = y0; by < h && by < c.areaBottom; by += b) {
        const int32_t sy = std::min(std::max(by + b / 2, 0), h - 1);
        for (int32_t bx = x0; bx < w && bx < c.areaRight; bx += b) {
            const int32_t sx = std::min(std::max(bx + b / 2, 0), w - 1);
            const CIntRect block{std::max(bx, 0), std::max(by, 0), std::min(bx + b, w), std::min(by + b, h)};
            if (block.IsEmpty()) continue;
            const CIntRect sample{sx + c.originX, sy + c.originY, sx + c.originX + 1, sy + c.originY + 1};
            DrawWipeSourceScaled(c, CIntPoint{block.right - block.left, block.bottom - block.top}, sample,
                                 block.left, block.top);
        }
    }
}

} // namespace wipe_body
