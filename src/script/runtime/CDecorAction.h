#pragma once
#include "graphics/draw/FillColor.h"

#include <cstdint>

class CDecor;
class CDrawState;
class CImage;
struct CIntRect;

// The running form of a motion command (opacity, zoom, position, rotation,
// enter/exit, colour, tempo). A decor owns it from the moment its command
// makes it until it stops running, is replaced or the decor is released; the
// decor calls End exactly once before deleting it.
class CDecorAction {
public:
    virtual ~CDecorAction() = default;
    // Answers false when the action refuses to start (enter/exit effects on
    // a decor that is already in that state).
    virtual bool Begin(CDecor& decor) = 0;
    virtual void Step(CDecor& decor, uint32_t milliseconds) = 0;
    virtual void End(CDecor& decor) = 0;
    virtual bool IsRunning() const = 0;
    virtual bool IsStarted() const = 0;
    // kEndlessActionTime for an action without a known end.
    virtual uint32_t GetRestTime() const = 0;
    // Whether its decor may keep it once ended, for the next command of its
    // class to fill again (CCodeNode::ReuseDecorAction): it holds plain
    // values only, so keeping it keeps nothing else alive.
    virtual bool IsReusable() const { return false; }
};

// A transition that draws a surface's picture in place of the plain draw
// (cross-fades, wipes, blurs). Owned by the surface like an action.
class CDecorTransition {
public:
    virtual ~CDecorTransition() = default;
    virtual void Begin(CDecor& decor) = 0;
    virtual void Step(uint32_t milliseconds) = 0;
    virtual bool IsFinished() const = 0;
    virtual void End(CDecor& decor) = 0;
    // Called once per frame before drawing with the state the decor paints in.
    virtual void Prepare(const CDrawState& state) = 0;
    // Whether anything is painted under the state.
    virtual bool Accepts(const CDrawState& state) const = 0;
    // Whether the painted rectangle is covered fully opaque.
    virtual bool Covers(const CImage& picture, const CIntRect* sourceRect, const CDrawState& state) const = 0;
    virtual bool IsShown() const = 0;
    // The rectangle painted for a picture of width x height.
    virtual void GetDrawRect(CIntRect& rect, int32_t width, int32_t height) const = 0;
    // The rectangle painted for this picture and source rectangle (the
    // picture's own rectangle without one).
    virtual void GetPictureDrawRect(CIntRect& rect, const CImage& picture, const CIntRect* sourceRect) const = 0;
    virtual void Paint(CImage& target, const CImage& picture, const CDrawState& state, const CIntRect* sourceRect,
                       const CIntRect& clip, int32_t blendMode, bool smooth, uint32_t tintColor, int32_t tintMode,
                       int32_t composition) = 0;
    virtual bool IsRunning() const = 0;
    virtual bool IsStarted() const = 0;
    virtual uint32_t GetRestTime() const = 0;
    // Colour decors: paints the rectangle (0, 0, width, height) of one colour
    // in place of the plain fill; a transition that cannot paint colours
    // fills plainly.
    virtual void PaintColor(CImage& target, uint32_t colour, const CDrawState& state, int32_t width, int32_t height,
                            const CIntRect& clip, int32_t blendMode, int32_t composition) {
        FillColor(target, state, width, height, colour, blendMode, composition, &clip);
    }
    // Colour decors: whether the painted rectangle is covered fully opaque.
    virtual bool CoversRect(const CIntRect& rect, const CDrawState& state) const {
        (void)rect, (void)state;
        return false;
    }
    // The decor's picture changed its content (a buffer after rendering).
    virtual void SourceChanged() {}
};

// Turns a surface towards the direction its target last moved in; applied at
// every step of the surface.
class CDirectionFlipper {
public:
    virtual ~CDirectionFlipper() = default;
    virtual void Apply(CDecor& decor) = 0;
};
