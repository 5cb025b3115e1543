/*
 * Wraps both pictures as pixel surfaces and passes the double-precision rectangle and the clip to
 * one of two scaled blits, chosen by the smooth flag.
 */
#include "graphics/pixel/CPixelFrameScaler.h"

#include "graphics/pixel/BlitLoops.h"
#include "graphics/pixel/PixelTypes.h"

void CPixelFrameScaler::Scale(CImage& dest, double left, double top, double right, double bottom,
                              const CImage& source, const CFrameRect& clip, bool smooth) const {
    const PixelSurface to(dest), from(source);
    const DoubleRect rect{left, top, right, bottom};
    const IntRect within{clip.left, clip.top, clip.right, clip.bottom};
    // The two loops order their arguments differently; nullptr selects the whole source in both.
    if (smooth)
        BlitScaledSmooth(to, &rect, from, nullptr, &within);
    else
        BlitCopyScaled(&rect, nullptr, to, from, &within);
}
