#pragma once
#include "core/Rect.h"
#include "graphics/pixel/PixelTypes.h"

#include <cstdint>

class CDrawState;
class CImage;

// The optional rectangles of the public interfaces as the loops take them:
// null stays null.
struct CLoopRects {
    const IntRect* source = nullptr;
    const IntRect* dest = nullptr;
    const IntRect* local = nullptr;

    CLoopRects(const CIntRect* sourceRect, const CIntRect* destClip, const CIntRect* localClip) {
        source = Keep(sourceRect, m_store[0]);
        dest = Keep(destClip, m_store[1]);
        local = Keep(localClip, m_store[2]);
    }
    CLoopRects(const CLoopRects&) = delete;
    CLoopRects& operator=(const CLoopRects&) = delete;

private:
    static const IntRect* Keep(const CIntRect* r, IntRect& store) {
        if (!r) return nullptr;
        store = {r->left, r->top, r->right, r->bottom};
        return &store;
    }
    IntRect m_store[3];
};

// The geometry set-ups shared by the image and colour dispatchers and the
// transitions. Every one returns false when nothing is to be drawn. Clips are
// in destination pixels; a missing destination clip means the destination's
// bounds, and the result's clip always lies inside the destination.

// An unscaled draw: the part of the source that lands inside the clip, and
// where its top-left pixel lands. Positions far outside the destination are
// cut in 64-bit arithmetic first, so no coordinate leaves the int32 range.
struct CUnscaledDraw {
    uint32_t alpha = 0;   // 1..255
    IntRect sourceRect;   // inside the source picture
    int32_t x = 0, y = 0; // destination of sourceRect's top-left pixel
    IntRect clip;
};

// A scaled draw: the double destination rectangle of the whole drawn part.
struct CScaledDraw {
    uint32_t alpha = 0;
    IntRect sourceRect;
    DoubleRect destRect;
    IntRect clip;
};

// A polygon-mapped draw: corners top-left, top-right, bottom-right,
// bottom-left in 16.16, destination and source in the same order.
struct CQuadDraw {
    uint32_t alpha = 0;
    FixedPoint dest[4];
    FixedPoint source[4];
    IntRect sourceRect; // the source pixels the quad samples (smooth limits)
    IntRect clip;
};

// The clip of a draw: the destination's bounds, cut to the destination clip
// and to the local clip mapped through the state.
bool PrepareDrawClip(const CImage& dest, const CDrawState& state, const IntRect* destClip, const IntRect* localClip,
                     IntRect& clip);

bool PrepareUnscaledDraw(const CImage& dest, const CDrawState& state, const CImage& source, const IntRect* sourceRect,
                         const IntRect* destClip, const IntRect* localClip, CUnscaledDraw& out);
bool PrepareScaledDraw(const CImage& dest, const CDrawState& state, const CImage& source, const IntRect* sourceRect,
                       const IntRect* destClip, const IntRect* localClip, CScaledDraw& out);
// `smooth` chooses the corner convention: nearest sampling maps the first and
// last sampled pixels (right − 1/65536), bilinear sampling the exact edges.
bool PrepareQuadDraw(const CImage& dest, const CDrawState& state, const CImage& source, const IntRect* sourceRect,
                     bool flipX, bool flipY, const IntRect* destClip, const IntRect* localClip, bool smooth,
                     CQuadDraw& out);
inline bool PrepareQuadDrawSmooth(const CImage& dest, const CDrawState& state, const CImage& source,
                                  const IntRect* sourceRect, bool flipX, bool flipY, const IntRect* destClip,
                                  const IntRect* localClip, CQuadDraw& out) {
    return PrepareQuadDraw(dest, state, source, sourceRect, flipX, flipY, destClip, localClip, true, out);
}

// Maps the local rectangle (x, y, x + w, y + h) to four 16.16 corners
// (w, h in 16.16). False when a corner would leave the 16.16 range; callers
// that can draw a part use MapQuadClipped instead.
bool MapQuadFixed(const CDrawState& state, double x, double y, int64_t w, int64_t h, FixedPoint out[4]);

// Maps `local` (local coordinates, doubles) to four 16.16 corners. When a
// corner would leave the 16.16 range, `local` is first cut to the part whose
// image can reach `clip`, so huge zooms and far positions still draw the
// visible part. False when nothing can reach the clip.
bool MapQuadClipped(const CDrawState& state, DoubleRect& local, const IntRect& clip, FixedPoint out[4]);

// The name of the pixel loop the last draw or fill on this thread ran ("" when
// it ran none). For tests and diagnostics; each dispatcher sets it just
// before its loop.
const char* GetLastDrawLoop();
void ResetLastDrawLoop();
void SetLastDrawLoop(const char* name);
