#pragma once

#include "graphics/pixel/PixelTypes.h"

// Scan conversion of four-cornered polygons into one span per pixel row,
// with texture coordinates and colours interpolated linearly. One table
// serves the whole process: a loop builds it for its polygon and consumes
// it before another polygon is built (main thread only).

// Capacity of at least n rows; grows, never shrinks.
void EnsureEdgeTableRows(int32_t n);
// Rows first..last (inclusive) become empty: left x 0x7FFFFFFF, right x −1.
void ResetEdgeRows(int32_t first, int32_t last);

void AddEdge(FixedPoint a, FixedPoint b, const IntRect& clip);
void AddEdgeTex(FixedPoint a, FixedPoint texA, FixedPoint b, FixedPoint texB, const IntRect& clip);
void AddEdgeColor(uint32_t colorA, FixedPoint a, FixedPoint b, uint32_t colorB, const IntRect& clip);
void AddEdgeTexColor(uint32_t colorA, FixedPoint a, FixedPoint b, FixedPoint texA, FixedPoint texB, uint32_t colorB,
                     const IntRect& clip);

// Each build returns false (and leaves the table alone) when no row is left
// inside the clip; otherwise first and last are the rows to walk, inclusive.
bool BuildPolygonEdges(const IntRect& clip, const FixedPoint* corners, int32_t& first, int32_t& last);
bool BuildPolygonEdgesTex(const IntRect& clip, const FixedPoint* corners, const FixedPoint* texture, int32_t& first,
                          int32_t& last);
bool BuildPolygonEdgesColor(const IntRect& clip, const FixedPoint* corners, const uint32_t* colors, int32_t& first,
                            int32_t& last);
bool BuildPolygonEdgesTexColor(const IntRect& clip, const FixedPoint* corners, const FixedPoint* texture,
                               const uint32_t* colors, int32_t& first, int32_t& last);

// One row's clipped span. Channel values are 16.16, in the order alpha, red,
// green, blue.
struct PolySpan {
    int32_t x = 0;     // first column
    int32_t end = 0;   // column end (exclusive)
    int32_t count = 0; // end − x
    int32_t u = 0, v = 0, du = 0, dv = 0;
    int32_t channel[4] = {};
    int32_t channelStep[4] = {};
};

bool GetSpan(int32_t row, const IntRect& clip, PolySpan& span);
bool GetSpanTex(int32_t row, const IntRect& clip, PolySpan& span);
bool GetSpanColor(int32_t row, const IntRect& clip, PolySpan& span);
bool GetSpanTexColor(int32_t row, const IntRect& clip, PolySpan& span);

// The clip of a polygon draw: the picture's bounds, cut to the caller's clip
// when one is given. False when nothing is left.
bool PolygonClip(const PixelSurface& dest, const IntRect* clip, IntRect& out);
