/*
 * Holds the table of named wipe patterns and answers lookups in it by name, by function pointer
 * and by index. A name leads through kPatterns to the runner of the same index in kRunners; that
 * runner cuts the draw, prepares it and calls the entry's body. Going back, a function pointer is
 * searched for in kRunners to find the entry's class and extent. The extent functions work out,
 * for a picture of w by h at progress p, the rectangle the pattern may draw in. The tables are
 * constant, so lookups share no changing state.
 */
#include "graphics/wipe/WipeTable.h"
#include "core/ErrorBox.h"
#include "graphics/wipe/WipePatterns.h"
#include "graphics/wipe/WipeDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

using namespace wipe_detail;

namespace {

// ---- Extents of the distorting patterns ----

void TurnExtent(CIntRect& e, int32_t w, int32_t h, double p, bool columns) {
    if (w <= 0 || h <= 0) {
        e = CIntRect{}; // nothing of no size is drawn
        return;
    }
    const double c = (columns ? w : h) * 0.5;
    // Progress becomes one of 4096 steps; the mask takes p = 1 (step 4096) back to step 0, so both
    // ends of the wipe give the same extent.
    const double d = c * CosAt(int32_t(Trunc(4096 * p)) & 4095);
    // Both edges lie d from the centre and are rounded with halves going up: for w = 101 and d = c
    // = 50.5, a = 0 and b = 101.
    const int32_t a = int32_t(Trunc(std::floor(c - d + 0.5))), b = int32_t(Trunc(std::floor(c + d + 0.5)));
    const int32_t across = columns ? h : w;
    // A negative d swaps the two edges, so they are put in order before they become a rectangle.
    const int32_t lo = std::min(a, b), hi = std::max(a, b);
    const int32_t lo2 = std::min(0, across), hi2 = std::max(0, across);
    e = columns ? CIntRect{lo, lo2, hi, hi2} : CIntRect{lo2, lo, hi2, hi};
}
void TurnHExtent(CIntRect& e, int32_t w, int32_t h, double p) { TurnExtent(e, w, h, p, true); }
void TurnVExtent(CIntRect& e, int32_t w, int32_t h, double p) { TurnExtent(e, w, h, p, false); }

int32_t Ceil(double v) { return int32_t(Trunc(std::ceil(v))); }
// Clamps before narrowing, so a side beyond the int range stops at the nearer end instead of
// wrapping to the other sign.
int32_t Saturated(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// The picture's rectangle widened by `byX` at the left and right and `byY`
// at the top and bottom. A script may name a source rectangle as wide as the
// int range, so the sides are worked out in 64 bits and kept in range; one
// turned inside out or of no size draws nothing (the draw cut leaves
// nothing of it), so neither does its extent.
void Widen(CIntRect& e, int32_t w, int32_t h, int32_t byX, int32_t byY) {
    if (w <= 0 || h <= 0) {
        e = CIntRect{};
        return;
    }
    // Sums are made in 64 bits before Saturated cuts them: w = 100, h = 50, byX = 25, byY = 0
    // gives -25, 0, 125, 50.
    e = {Saturated(-int64_t(byX)), Saturated(-int64_t(byY)), Saturated(int64_t(w) + byX), Saturated(int64_t(h) + byY)};
}
void WidenX(CIntRect& e, int32_t w, int32_t h, int32_t by) { Widen(e, w, h, by, 0); }
void WidenY(CIntRect& e, int32_t w, int32_t h, int32_t by) { Widen(e, w, h, 0, by); }

// The margin grows from 1 pixel at p = 0 (0.5 rounded up) to 33 at p = 1 (32.5 rounded up).
void ShakeHExtent(CIntRect& e, int32_t w, int32_t h, double p) { WidenX(e, w, h, Ceil((64 * p + 1) * 0.5)); }
void ShakeVExtent(CIntRect& e, int32_t w, int32_t h, double p) { WidenY(e, w, h, Ceil((64 * p + 1) * 0.5)); }
void ShakeRectExtent(CIntRect& e, int32_t w, int32_t h, double p) {
    // Rounded up, so a part of a pixel still counts: p = 0.5 gives 7.5 and so 8 pixels on all four
    // sides.
    const int32_t by = Ceil(15 * p);
    Widen(e, w, h, by, by);
}
// Does not depend on the progress: a picture 10 wide gets 3 pixels at either side throughout the
// wipe.
void ScratchRowsExtent(CIntRect& e, int32_t w, int32_t h, double) { WidenX(e, w, h, Ceil(w * 0.25)); }
// The width's quarter also for the columns.
void ScratchColumnsExtent(CIntRect& e, int32_t w, int32_t h, double) { WidenY(e, w, h, Ceil(w * 0.25)); }
// Half of the growth goes to either side: w = 101 at p = 0.5 gives 25.25, so 26 pixels left and
// right.
void FatHExtent(CIntRect& e, int32_t w, int32_t h, double p) { WidenX(e, w, h, Ceil(w * p * 0.5)); }
void FatVExtent(CIntRect& e, int32_t w, int32_t h, double p) { WidenY(e, w, h, Ceil(h * p * 0.5)); }
void WaveExtent(CIntRect& e, int32_t w, int32_t h, double p) { WidenX(e, w, h, Ceil(255 * p)); }
// The stretched side is not worked out from the progress but set to the far end of the 16-bit
// range; the other three sides are the picture's own.
void TensileLeftExtent(CIntRect& e, int32_t w, int32_t h, double) {
    e = w <= 0 || h <= 0 ? CIntRect{} : CIntRect{-32768, 0, w, h};
}
// Empty at progress 1, where RunPattern returns before the body because the entry's drawsAtOne is
// false.
void TensileRightExtent(CIntRect& e, int32_t w, int32_t h, double p) {
    e = p == 1 || w <= 0 || h <= 0 ? CIntRect{} : CIntRect{0, 0, 32767, h};
}
void TensileDownExtent(CIntRect& e, int32_t w, int32_t h, double p) {
    e = p == 1 || w <= 0 || h <= 0 ? CIntRect{} : CIntRect{0, 0, w, 32767};
}
void TensileUpExtent(CIntRect& e, int32_t w, int32_t h, double p) {
    e = p == 1 || w <= 0 || h <= 0 ? CIntRect{} : CIntRect{0, -32768, w, h};
}
// Gives SlimH, SlimV and Mosaic a real extent function equal to the picture, so WipeSpanInit does
// not answer null for them as it does for the plain shapes.
void PictureExtent(CIntRect& e, int32_t w, int32_t h, double) { e = {0, 0, w, h}; }

// ---- The one table of named patterns ----

using WipeBody = void (*)(WipeContext&, const WipeParams&);

// One row of the table. The extent is null for a pattern that does not distort, and the partner is
// null for one that cannot be reversed.
struct WipeEntry {
    const char* name;
    WipeBody body;
    int wipeClass;
    WipeExtentFunc extent;
    // Must be the name of another row whose partner is this one, so that reversing twice gives
    // back the first name.
    const char* partner;
    // True keeps the body running at progress 1, where the other patterns draw nothing.
    bool drawsAtOne;
};

// Builds the name and the body from one identifier so the two cannot drift apart; the row gets
// class 1, no extent and nothing drawn at progress 1.
#define QM_SHAPE(name, partner) {#name, &wipe_body::name, 1, nullptr, partner, false}
// A row's position is its index in kRunners and in WipePatternName, so moving a row renumbers the
// names for callers that go by index.
constexpr WipeEntry kPatterns[] = {
    QM_SHAPE(LinearUp, "LinearDown"),
    QM_SHAPE(LinearDown, "LinearUp"),
    QM_SHAPE(LinearLeft, "LinearRight"),
    QM_SHAPE(LinearRight, "LinearLeft"),
    QM_SHAPE(LinearTopLeft, "LinearBottomRight"),
    QM_SHAPE(LinearTopRight, "LinearBottomLeft"),
    QM_SHAPE(LinearBottomLeft, "LinearTopRight"),
    QM_SHAPE(LinearBottomRight, "LinearTopLeft"),
    QM_SHAPE(RectCenter, "BoxCenter"),
    QM_SHAPE(RectTopLeft, "BoxTopLeft"),
    QM_SHAPE(RectTopRight, "BoxTopRight"),
    QM_SHAPE(RectBottomLeft, "BoxBottomLeft"),
    QM_SHAPE(RectBottomRight, "BoxBottomRight"),
    QM_SHAPE(BoxCenter, "RectCenter"),
    QM_SHAPE(BoxTopLeft, "RectTopLeft"),
    QM_SHAPE(BoxTopRight, "RectTopRight"),
    QM_SHAPE(BoxBottomLeft, "RectBottomLeft"),
    QM_SHAPE(BoxBottomRight, "RectBottomRight"),
    QM_SHAPE(CircleTop, "HoleTop"),
    QM_SHAPE(CircleBottom, "HoleBottom"),
    QM_SHAPE(CircleLeft, "HoleLeft"),
    QM_SHAPE(CircleRight, "HoleRight"),
    QM_SHAPE(CircleCenter, "HoleCenter"),
    QM_SHAPE(HoleTop, "CircleTop"),
    QM_SHAPE(HoleBottom, "CircleBottom"),
    QM_SHAPE(HoleLeft, "CircleLeft"),
    QM_SHAPE(HoleRight, "CircleRight"),
    QM_SHAPE(HoleCenter, "CircleCenter"),
    QM_SHAPE(FanCenter, nullptr),
    QM_SHAPE(FanCenterDouble, nullptr),
    QM_SHAPE(FanTop, nullptr),
    QM_SHAPE(FanBottom, nullptr),
    QM_SHAPE(FanLeft, nullptr),
    QM_SHAPE(FanRight, nullptr),
    QM_SHAPE(BlindLeft, "BlindRight"),
    QM_SHAPE(BlindRight, "BlindLeft"),
    QM_SHAPE(BlindUp, "BlindDown"),
    QM_SHAPE(BlindDown, "BlindUp"),
    QM_SHAPE(BlindSlant, nullptr),
    QM_SHAPE(CurtainLeft, "CurtainRight"),
    QM_SHAPE(CurtainRight, "CurtainLeft"),
    QM_SHAPE(CurtainUp, "CurtainDown"),
    QM_SHAPE(CurtainDown, "CurtainUp"),
    QM_SHAPE(TerecoH, nullptr),
    QM_SHAPE(TerecoV, nullptr),
    QM_SHAPE(TerecoHDouble, nullptr),
    QM_SHAPE(TerecoVDouble, nullptr),
    QM_SHAPE(TileLeftTop, nullptr),
    {"DitherRegular", &wipe_body::DitherRegular, 1, nullptr, nullptr, false},
    {"DitherRandom", &wipe_body::DitherRandom, 2, nullptr, nullptr, false},
    {"ShaveAll", &wipe_body::ShaveAll, 2, nullptr, nullptr, false},
    {"ShaveUp", &wipe_body::ShaveUp, 2, nullptr, nullptr, false},
    {"ShaveDown", &wipe_body::ShaveDown, 2, nullptr, nullptr, false},
    {"ShaveLeft", &wipe_body::ShaveLeft, 2, nullptr, nullptr, false},
    {"ShaveRight", &wipe_body::ShaveRight, 2, nullptr, nullptr, false},
    {"ShaveCircle", &wipe_body::ShaveCircle, 2, nullptr, nullptr, false},
    {"ShaveHole", &wipe_body::ShaveHole, 2, nullptr, nullptr, false},
    {"SlashH", &wipe_body::SlashH, 1, nullptr, nullptr, false},
    {"SlashV", &wipe_body::SlashV, 1, nullptr, nullptr, false},
    {"ScratchUp", &wipe_body::ScratchUp, 2, &ScratchRowsExtent, nullptr, false},
    {"ScratchDown", &wipe_body::ScratchDown, 2, &ScratchRowsExtent, nullptr, false},
    {"ScratchLeft", &wipe_body::ScratchLeft, 2, &ScratchColumnsExtent, nullptr, false},
    {"ScratchRight", &wipe_body::ScratchRight, 2, &ScratchColumnsExtent, nullptr, false},
    {"TensileLeft", &wipe_body::TensileLeft, 1, &TensileLeftExtent, "TensileRight", false},
    {"TensileRight", &wipe_body::TensileRight, 1, &TensileRightExtent, "TensileLeft", false},
    {"TensileUp", &wipe_body::TensileUp, 1, &TensileUpExtent, "TensileDown", false},
    {"TensileDown", &wipe_body::TensileDown, 1, &TensileDownExtent, "TensileUp", false},
    {"TurnH", &wipe_body::TurnH, 1, &TurnHExtent, nullptr, true},
    {"TurnV", &wipe_body::TurnV, 1, &TurnVExtent, nullptr, true},
    {"FatH", &wipe_body::FatH, 1, &FatHExtent, nullptr, true},
    {"FatV", &wipe_body::FatV, 1, &FatVExtent, nullptr, true},
    {"SlimH", &wipe_body::SlimH, 1, &PictureExtent, nullptr, true},
    {"SlimV", &wipe_body::SlimV, 1, &PictureExtent, nullptr, true},
    {"ShakeHLine", &wipe_body::ShakeHLine, 3, &ShakeHExtent, nullptr, true},
    {"ShakeVLine", &wipe_body::ShakeVLine, 3, &ShakeVExtent, nullptr, true},
    {"ShakeRect", &wipe_body::ShakeRect, 3, &ShakeRectExtent, nullptr, true},
    {"Wave", &wipe_body::Wave, 1, &WaveExtent, nullptr, true},
    {"WaveSmall", &wipe_body::WaveSmall, 1, &WaveExtent, nullptr, true},
    {"Mosaic", &wipe_body::Mosaic, 1, &PictureExtent, nullptr, true},
};
#undef QM_SHAPE

constexpr int kPatternCount = int(std::size(kPatterns));
// Adding or removing a row stops the build until this number is changed as well.
static_assert(kPatternCount == 79);

// Every pattern starts alike: nothing at progress 1 unless it keeps drawing
// there, then the draw cut to the pictures, then the common preparation
// (which draws progress 0 whole).
template <int Index> void RunPattern(WipeContext& context, const WipeParams& params) {
    // The index is a template argument, so every row gets a plain function of its own that needs
    // no lookup while drawing.
    constexpr const WipeEntry& entry = kPatterns[Index];
    if (!entry.drawsAtOne && params.progress == 1) return;
    WipeParams clipped;
    // The caller's parameters stay untouched; the cut goes into a local copy, and a draw with
    // nothing left ends here.
    if (!ClipWipeParams(params, clipped)) return;
    // The body runs only if the preparation leaves it work; at progress 0 the picture has been
    // drawn already.
    if (DrawWipe(context, clipped)) entry.body(context, clipped);
    // The cut draw lives only as long as this call.
    context.params = &params;
}

// Expands to RunPattern<0>, RunPattern<1> and so on, which is what makes kRunners[i] the runner of
// kPatterns[i].
template <int... Indices> constexpr std::array<WipeFunc, kPatternCount> MakeRunners(std::integer_sequence<int, Indices...>) {
    return {&RunPattern<Indices>...};
}
constexpr std::array<WipeFunc, kPatternCount> kRunners = MakeRunners(std::make_integer_sequence<int, kPatternCount>{});

int IndexOfName(std::string_view name) {
    for (int i = 0; i < kPatternCount; ++i)
        if (name == kPatterns[i].name) return i;
    return -1;
}
// Works because each instantiation of RunPattern has its own address. A null pattern fails the
// loop's test at once and gives -1.
int IndexOfPattern(WipeFunc pattern) {
    for (int i = 0; pattern && i < kPatternCount; ++i)
        if (kRunners[i] == pattern) return i;
    return -1;
}

} // namespace

WipeFunc WipeFromName(std::string_view name) {
    const int i = IndexOfName(name);
    return i < 0 ? nullptr : kRunners[i];
}

void ReverseWipeName(std::string& name, float& begin, float& end) {
    // The lines after the check rely on ThrowFatalError not returning: with i = -1 they would read
    // before the table.
    const int i = IndexOfName(name);
    if (i < 0 || !kPatterns[i].partner)
        ThrowFatalError(20182, 337, 0, "Internal Error", "内部で不正な処理を行いました");
    name = kPatterns[i].partner;
    // A LinearUp from 30 to 80 becomes a LinearDown from 70 to 20.
    begin = 100 - begin;
    end = 100 - end;
}

int WipeClass(WipeFunc pattern) {
    const int i = IndexOfPattern(pattern);
    // A null or unknown pattern counts as class 1, redrawn when its progress changes.
    return i < 0 ? 1 : kPatterns[i].wipeClass;
}

WipeExtentFunc WipeSpanInit(WipeFunc pattern) {
    const int i = IndexOfPattern(pattern);
    // Null has two meanings here: the pattern is not in the table, or its row has no extent.
    return i < 0 ? nullptr : kPatterns[i].extent;
}

int WipePatternCount() { return kPatternCount; }
// An index outside the table, negative ones included, gives null instead of reading past the rows.
const char* WipePatternName(int index) { return index >= 0 && index < kPatternCount ? kPatterns[index].name : nullptr; }
