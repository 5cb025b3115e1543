#include "WipeFixtures.h"
#include "support/BoundedCost.h"

#include <climits>
#include <cstdlib>

namespace {

// Source rectangles a script can ask for: reaching the ends of the int
// range, wider than the range itself, empty, turned inside out.
const CIntRect kExtremeSourceRects[] = {
    {INT_MIN, 0, -1, 10},           // left at the range's end, 2^31 - 1 wide
    {0, INT_MIN, 10, -1},           // the same downwards
    {0, 0, INT_MAX, 10},
    {0, 0, 10, INT_MAX},
    {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, // wider than int32 can say
    {-1000000, -1000000, 1000000, 1000000},
    {5, 5, 5, 5},                   // empty
    {10, 10, 0, 0},                 // negative size
    {3, 2, 12, 7},                  // an ordinary one among them
};

// Draws every case of one pattern: picture and colour wipes, with and
// without a clip, placed plainly, far away and scaled, at two progresses.
int DrawExtremeCases(const char* name) {
    InitSineTable();
    const WipeFunc pattern = WipeFromName(name);
    if (!pattern) return 1;
    CImage source, dest;
    MakePositionPicture(source, 16, 8);
    if (dest.Create(64, 48) != 0) return 2;
    CTransformBlock zoom(3, 2, 1, 2.5, 0.5, 0);
    CTransformBlock turned(20, 20, 1, 1, 1, 30);
    const CDrawState states[] = {CDrawState{}, Translated(-1e9, 5), Translated(2147483647.0, -2147483648.0),
                                 zoom.GetDrawState(), turned.GetDrawState()};
    const std::optional<CIntRect> clips[] = {std::nullopt, CIntRect{4, 4, 60, 44},
                                             CIntRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}};
    for (const CIntRect& rect : kExtremeSourceRects)
        for (const CDrawState& state : states)
            for (const std::optional<CIntRect>& clip : clips)
                for (const bool colour : {false, true})
                    for (const double progress : {0.0, 0.3, 0.7, 1.0}) {
                        WipeParams params;
                        params.destination = &dest;
                        params.source = colour ? nullptr : &source;
                        params.colour = 0xFF336699u;
                        params.sourceRect = rect;
                        params.clip = clip;
                        params.state = state;
                        params.progress = progress;
                        WipeContext context(777);
                        pattern(context, params);
                    }
    return 0;
}

} // namespace

// However large the rectangle a script names, a wipe plans no more pieces
// than the destination has pixels: every pattern draws every extreme case
// in bounded time and memory.
TEST(WipeBounds, EveryPatternOverExtremeRectangles) {
    const char* only = std::getenv("QM_WIPE_ONLY");
    for (int i = 0; i < WipePatternCount(); ++i) {
        const char* name = WipePatternName(i);
        if (only && std::string(only) != name) continue;
        ExpectBoundedCost(name, [name] { return DrawExtremeCases(name); }, size_t{64} << 20, 2.0);
    }
}
