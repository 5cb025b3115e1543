#pragma once
#include "core/FunctionView.h"
#include "core/Rect.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"
#include "graphics/wipe/WipeRandom.h"

#include <cstdint>
#include <optional>
#include <vector>

// One draw handed to a wipe pattern: a picture (or, without a source, a plain
// colour rectangle) drawn only in part, as far as the progress allows.
struct WipeParams {
    CImage* destination = nullptr;
    const CImage* source = nullptr;       // none: a colour wipe
    std::optional<CIntRect> sourceRect;   // a colour wipe carries (0, 0, fill width, fill height)
    std::optional<CIntRect> clip;         // destination pixels
    int mode = 1;                         // blend mode 1..29
    bool smooth = false;                  // always false for a colour wipe
    uint32_t colour = 0;                  // fill colour, or the picture's tint colour
    CDrawState state;
    double progress = 0;                  // 0..1
    int tintMode = 1;                     // 1 for a colour wipe
    int kind = 1;                         // composition kind 1..4

    bool IsColourWipe() const { return source == nullptr; }
};

// Destination columns that each show one column of the source picture,
// stepping through its rows as a scaled draw of that column does: local
// column left + i shows, on its local rows [top[i], bottom[i]) (none when
// equal), row r the source pixel (sourceX[i], clamp((start[i] + (r - top[i])
// * step[i]) >> 16, 0, height - 1)) (source-picture pixels, start and step
// 16.16). Kept in the context, at their largest.
struct CColumnReads {
    int32_t left = 0;
    std::vector<int32_t> top, bottom, sourceX, step, start;
    std::vector<int64_t> offsets; // filled by the draw
    std::vector<int32_t> near; // the offsets in 32 bits, where every one fits
    std::vector<int32_t> runs, position;
    // n columns from `from` on, none of them drawn yet.
    void Reset(int32_t from, size_t n);
    void Set(size_t i, int32_t rowTop, int32_t rowBottom, int32_t column, int32_t rowStart, int32_t rowStep) {
        top[i] = rowTop;
        bottom[i] = rowBottom;
        sourceX[i] = column;
        start[i] = rowStart;
        step[i] = rowStep;
    }
};

// Lives as long as one transition and is reused for all its draws. Patterns
// work in local coordinates: (0, 0) is the top-left of the drawn part of the
// picture, which covers (0, 0, width, height).
struct WipeContext {
    WipeContext() = default;
    explicit WipeContext(int32_t seedValue) : seed(seedValue) {}

    int32_t seed = 0;
    CWipeRandom generator; // the random patterns reseed it at every draw
    const WipeParams* params = nullptr;
    int32_t originX = 0, originY = 0;
    int32_t width = 0, height = 0;
    // The part of (0, 0, width, height) that can reach the clip; patterns that
    // walk rows or columns walk only these.
    int32_t areaLeft = 0, areaTop = 0, areaRight = 0, areaBottom = 0;
    bool unscaled = true;

    // Reused from draw to draw by the patterns that pick single pixels or
    // gather pieces.
    std::vector<uint8_t> picked;
    std::vector<uint32_t> kept;
    std::vector<uint8_t> bandMarks;
    CImage band;
    // The tables the patterns fill per draw (draws of noise, lines of marks,
    // moves of tiles), kept at their largest.
    std::vector<int32_t> words;
    std::vector<uint8_t> lines;
    std::vector<int8_t> moves;
    std::vector<int32_t> columns; // edges of the columns a pattern draws
    // Pieces gathered into a picture of their own (turned columns, mosaic
    // samples), made anew only when its size changes.
    CImage gathered;
    CColumnReads reads;

    // Seeds the generator from the context seed plus the progress in
    // thousandths, so a progress drawn again gives the same noise.
    void Reseed(double progress);
};

// A wipe context whose seed is drawn from the program's rand.
WipeContext MakeWipeContext();

// A pattern: draws the params' picture in part.
using WipeFunc = void (*)(WipeContext&, const WipeParams&);
// Fills `extent` with the local rectangle a distorting pattern may draw into.
using WipeExtentFunc = void (*)(CIntRect& extent, int32_t width, int32_t height, double progress);

// The draw a pattern plans, cut before it plans anything: the clip to the
// destination, a picture's source rectangle to the picture (the state moved
// so that the pixels left keep their places), a colour fill reaching far
// beyond the destination to the part around it. A pattern's pieces, rows and
// noise then never outnumber the pixels of the pictures, however large a
// rectangle a script names. Leaves `out` as `params` where nothing is cut;
// false when nothing can be drawn.
bool ClipWipeParams(const WipeParams& params, WipeParams& out);
// Checks the draw and fills the context; false when nothing is to be drawn.
bool PrepareWipe(WipeContext& context, const WipeParams& params);
// The first step of every pattern: false when the pattern draws nothing more
// (nothing to draw, or progress 0 has just drawn the whole picture).
bool DrawWipe(WipeContext& context, const WipeParams& params);

// The part of the picture inside the local rectangle `piece`, moved by (dx, dy).
void DrawWipeRect(const WipeContext& context, const CIntRect& piece, int32_t dx, int32_t dy);
// The piece scaled to `size` (about the local origin) and moved by (dx, dy);
// without a size, DrawWipeRect with the move truncated.
void DrawWipeRectScaled(const WipeContext& context, const CIntRect& piece, const CIntPoint* size, double dx,
                        double dy);
// The rectangle `part` of the source picture (source-picture pixels) scaled
// to `size` with its top-left corner at local (dx, dy).
void DrawWipeSourceScaled(const WipeContext& context, const CIntPoint& size, const CIntRect& part, double dx,
                          double dy);
// The whole-height local columns [edges[2i], edges[2i + 1]) (ascending, not
// overlapping, inside the picture), unmoved: one draw walked row after row
// where the picture is drawn unscaled at a whole position without smoothing,
// else column by column; the pixels are the same either way.
void DrawWipeColumns(const WipeContext& context, const int32_t* edges, int32_t count);
// The local rectangle (x, y, x + width, y + height) cut to the picture, unmoved.
void DrawWipeSpan(const WipeContext& context, int32_t x, int32_t y, int32_t width, int32_t height);
// The one local pixel (x, y), unmoved.
void DrawWipePixel(const WipeContext& context, int32_t x, int32_t y);
// The route for patterns that pick many single pixels or small blocks: under
// a translation without smoothing (CanPickPixels) the pattern marks its
// pixels in context.picked (one byte per area pixel, row by row, 1 for a
// picked pixel, sized by StartPickedPixels), and DrawPickedPixels draws the
// area in bands of rows, each cut to its marked columns, and puts back the
// destination pixels not picked. The result is that of drawing each picked
// pixel as a piece of its own, at the cost of a few draws. Other states draw
// piece by piece.
bool CanPickPixels(const WipeContext& context);
void StartPickedPixels(WipeContext& context);
void DrawPickedPixels(WipeContext& context);
// Marks the pixels of a local rectangle (cut to the picture and the area).
void MarkPickedPiece(WipeContext& context, int64_t left, int64_t top, int64_t right, int64_t bottom);

// Local columns [first, last) that a band of marks leaves unmarked on every
// one of its rows (none when first >= last).
struct MarkGap {
    int32_t first = 0, last = 0;
};
// The most rows a band of marks holds.
constexpr int32_t kMaxBandRows = 64;
// Points rows[i] at the marks (1 picked, 0 not) of local row top + i for
// columns [left, right), for the rows [top, bottom) of a band; rows may
// share their marks. The marks must stay until the next call. May return a
// gap it knows of, which is then neither drawn nor put back.
using MarkBandFn = FunctionView<MarkGap(int32_t top, int32_t bottom, int32_t left, int32_t right,
                                         const uint8_t** rows)>;
// Under CanPickPixels: the route of DrawPickedPixels with the marks of each
// band (at most kMaxBandRows rows) made by `mark` just before the band is
// drawn, so they stay in the cache and no marks exist for the whole area. Only the area's pixels
// inside the local rectangle `bound` can be picked. Bands are asked for top
// to bottom, each once.
void DrawMarkedArea(WipeContext& context, const CIntRect& bound, const MarkBandFn& mark);

// The marks of a local row as a line of marks for every local column (from
// column 0 on); rows may share their lines.
using RowLineFn = FunctionView<const uint8_t*(int32_t row)>;
// Under CanPickPixels: DrawMarkedArea of the whole picture, each row's marks
// its line.
void DrawMarkedLines(WipeContext& context, const RowLineFn& lineOf);

// Whether pieces of the picture may be gathered into a picture of their own
// and drawn in one draw with the pattern's state: a picture wipe under a
// whole-pixel translation without smoothing, its area inside the source.
// Each destination pixel then gets the source pixel of its own piece's draw
// through the same loop, as long as the pieces do not overlap.
bool CanGatherPieces(const WipeContext& context, const WipeParams& params);
// Fills the gathered pixels of local rows [top, bottom), columns [left,
// right): for row y and column x, pixels[i] and marks[i] (1 where a piece
// draws that pixel, else 0) with i = (y - top) * stride + x - left. A pixel
// not marked must be left as it is: where the draw would copy the pixels
// unchanged, `pixels` are the destination's own, and `marks` null.
using GatherBandFn = FunctionView<void(int32_t top, int32_t bottom, int32_t left, int32_t right, uint32_t* pixels,
                                        uint8_t* marks, size_t stride)>;
// Under CanGatherPieces: the local rectangle `grid` (which may reach past the
// picture where moved pieces do) drawn band by band from the pixels `fill`
// gathers, the destination pixels not marked put back: the result of drawing
// every piece where it lands. Bands start on local rows that are multiples
// of `rowStep` (so that a band holds whole rows of tiles that tall). Where
// the pixels are gathered straight into the destination the region comes
// in one band, any number of rows tall.
void DrawGatheredRows(WipeContext& context, const CIntRect& grid, int32_t rowStep, const GatherBandFn& fill);

// Under CanGatherPieces: the context's column reads drawn, each destination
// pixel given the source pixel its column's own draw would give it.
void DrawColumnReads(WipeContext& context);

// One row (column) stretched by `scale` about the picture's centre line.
void StretchWipeRow(const WipeContext& context, int32_t row, double scale);
void StretchWipeColumn(const WipeContext& context, int32_t column, double scale);
// What a row (column) stretched by `scale` is drawn as: its length (x) and
// its move along it (y); rows (columns) alike in both are drawn with the
// same state but for where they stand.
CIntPoint StretchedSize(const WipeContext& context, double scale, bool rows);
// The state row (column) `index` of that size is drawn with, the row
// (column) as a piece (its local clip); false when it draws nothing.
bool StretchedState(const WipeContext& context, int32_t index, const CIntPoint& stretch, bool rows, CDrawState& state,
                    CIntRect& piece);

// The integer local bounds of a destination rectangle mapped back through the state.
CIntRect InverseMapRectBounds(const CDrawState& state, const CIntRect& rect);
// Maps (x, y) through the state in place, as CDrawState::TransformPoint.
void TransformPointD(const CDrawState& state, double& x, double& y);

// Sine and cosine looked up in the shared sine table (4096 steps a turn);
// the table must have been filled with InitSineTable.
double FastSin(double angle);
double FastCos(double angle);
// The table index of an angle, reduced to 0..4095.
int32_t SineIndex(double angle);
