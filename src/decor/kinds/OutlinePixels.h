#pragma once
#include "core/CRandom.h"

#include <cstdint>

class CImage;

// The pixel rules of the outline styles: alphas of the border colour as
// functions of a pixel's distance from the framed rectangle, the noise
// generator shared by one outline's parts, and the flicker runs and corners.
class COutlinePixels {
public:
    // `reach`: the thickness the fades are spread over.
    COutlinePixels(uint32_t colour, int32_t reach);

    // trunc(A x (1 - cos(v x pi / 2 reach))).
    int32_t P(double v) const;
    int32_t Q(double v) const { return P(v); }
    // trunc(A x (1 - sin(v x pi / 2 reach))).
    int32_t S(double v) const;
    uint32_t WithAlpha(int32_t alpha, bool black) const;
    uint32_t Clear() const { return m_rgb; }

    // The styles outside the rectangle ("Round", "Fade", "Noise") at
    // distance d; corners are discs for "Round".
    void StartNoise(uint32_t seed) { m_noise.Seed(seed); }
    uint32_t Outside(int32_t style, double d, bool corner);

    // "Flicker": a solid rectangle, runs along a column or a row, a corner,
    // clear pixels and clear lines. Everything is cut to the picture.
    void FillSolid(CImage& picture, int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    void RunColumn(CImage& picture, int32_t column, uint32_t seed, bool startFlag) const;
    void RunRow(CImage& picture, int32_t row, uint32_t seed, bool startFlag) const;
    void Corner(CImage& picture, uint32_t seed, int32_t x0, int32_t y0, int32_t dx, int32_t dy) const;
    void ClearPixel(CImage* picture, int32_t x, int32_t y) const;
    void ClearLine(CImage& picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;

private:
    // The alphas of one flicker run over `length` pixels.
    template <class Store>
    void Run(int32_t length, uint32_t seed, bool startFlag, Store store) const;

    uint32_t m_colour;
    uint32_t m_rgb;
    int32_t m_alpha;
    int32_t m_reach;
    CRandom m_noise;
};
