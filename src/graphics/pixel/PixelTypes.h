#pragma once

#include <cstdint>

// Rectangles of the pixel engine. Right and bottom are exclusive.
struct IntRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool IsEmpty() const { return right <= left || bottom <= top; }
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

struct DoubleRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    bool IsEmpty() const { return !(left < right) || !(top < bottom); }
};

class CImage;

// What a pixel loop sees of a picture: its first pixel and its size. Rows
// follow each other without a gap. A picture without pixel memory (or one
// not created) is seen as 0 × 0, so every clip against it comes out empty.
struct PixelSurface {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;

    PixelSurface() = default;
    PixelSurface(uint32_t* p, int32_t w, int32_t h) : pixels(p), width(p ? w : 0), height(p ? h : 0) {}
    // A picture seen by a loop; one that is not created is seen as 0 × 0.
    // Loops never write a source, so a const picture may be viewed as one.
    PixelSurface(CImage& image);
    PixelSurface(const CImage& image);

    uint32_t* Row(int32_t y) const { return pixels + static_cast<intptr_t>(y) * width; }
    uint32_t& At(int32_t x, int32_t y) const { return Row(y)[x]; }
    IntRect Bounds() const { return IntRect{0, 0, width, height}; }
};

// A point of a polygon corner or texture coordinate, both in 16.16.
struct FixedPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The polygon-mapped request: four destination corners (16.16 destination
// pixels), an optional clip, the source and one texture point per corner
// (16.16 source pixels).
struct PolyRequest {
    PixelSurface dest;
    const FixedPoint* corners = nullptr;
    const IntRect* clip = nullptr;
    PixelSurface source;
    const FixedPoint* texture = nullptr;
};
