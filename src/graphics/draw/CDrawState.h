#pragma once
#include "core/CMatrix3.h"

#include <cstdint>
#include <cstring>

struct CIntRect;
struct CRealRect;

// How a picture, colour or line reaches the destination: an affine transform
// from local coordinates to destination pixels (row vectors, translation in
// m[2][0], m[2][1]; the third column stays 0, 0, 1) and an opacity. A plain
// value: built on the stack, copied down the decor tree, and passed by
// reference to the dispatchers, which never change it.
//
// Invariant: when translateOnly is true the linear part is the identity, so
// only the translation is read.
class CDrawState : public CMatrix3 {
public:
    CDrawState() = default; // identity, opaque, translate-only
    CDrawState(const CDrawState&) = default;
    CDrawState& operator=(const CDrawState&) = default;

    // Copies matrix, opacity and flag (the matrix copy is skipped for itself).
    void Assign(const CDrawState& other);
    // This becomes "first other, then this": the decor tree calls it on a copy
    // of the parent's state with the child's local state. Opacities multiply.
    void Compose(const CDrawState& other);

    // Maps a point in place.
    void TransformPoint(double& x, double& y) const;
    void TransformPoint(CVector2& point) const { TransformPoint(point.x, point.y); }
    // The integer rectangle covering the image of `rect`: every mapped bound
    // rounded as floor(v + 0.5); values beyond the int32 range are clamped.
    void TransformRect(CIntRect& rect) const;
    // The bounding box of the image of `rect`, unrounded.
    void TransformRectF(CRealRect& rect) const;

    // floor(alpha x opacity + 0.5), for fading an alpha of 0..255.
    int32_t ScaleAlpha(int32_t alpha) const;
    // The opacity as an alpha: floor(opacity x 255 + 0.5) limited to 0..255
    // (negative and not-a-number opacities give 0).
    uint32_t GetAlpha() const;

    // False when the opacity or the linear part vanishes.
    bool IsVisible() const;
    // The picture can be copied pixel for pixel at a translated position.
    bool IsUnscaled() const;
    // An axis changes direction: rotation, shear or a negative scale.
    bool IsRotated() const;
    // The same bits of matrix, opacity and flag: what a record kept under
    // one state checks before it serves another.
    bool IsSameBits(const CDrawState& other) const {
        return std::memcmp(m, other.m, sizeof m) == 0 &&
               std::memcmp(&opacity, &other.opacity, sizeof opacity) == 0 && translateOnly == other.translateOnly;
    }

    double opacity = 1.0;
    bool translateOnly = true;
};

// The inverse transform with the same opacity and flag: cancels a placement
// when a subtree is rendered into a picture of its own.
CDrawState InvertDrawState(const CDrawState& state);

// Position, scale, rotation (degrees) and opacity of one placement, with the
// draw state built from them cached until one of the first five changes.
// Whoever changes x, y, a scale or the rotation sets `dirty`; the opacity is
// read on every GetDrawState, so changing it alone needs no flag.
class CTransformBlock {
public:
    CTransformBlock(double x = 0, double y = 0, double opacity = 1.0, double scaleX = 1.0, double scaleY = 1.0,
                    double rotation = 0);

    // Resets the six values, marks the block dirty and the cache identity.
    void Set(double x, double y, double opacity, double scaleX, double scaleY, double rotation);
    // The state "scale about the local origin, rotate, translate".
    CDrawState GetDrawState();

    double x, y;
    double scaleX, scaleY;
    double rotation; // degrees, counter-clockwise on screen
    double opacity;
    bool dirty = true;

private:
    CDrawState m_cached;
};
