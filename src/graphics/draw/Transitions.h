#pragma once
#include "core/Rect.h"

#include <cstdint>

class CDrawState;
class CImage;

// Screen transitions drawn in the place of DrawImage or FillColor, with the
// same state, clips (none: the destination's bounds), blend mode, smooth flag
// and composition kind. The progress runs from 0 to 1; at or beyond the ends
// they hand over to DrawImage or FillColor (or draw nothing), so a finished
// transition draws exactly what the plain draw draws. Offsets of further
// pictures are in A's local coordinates, whose origin is the top-left corner
// of A's source rectangle. Nothing is allocated per draw.

// A gives way to B, B's weight growing with the progress. Kinds outside 1..4
// draw nothing.
void DrawCrossFade(CImage& dest, const CImage& imageA, const CIntRect* sourceRectA, const CDrawState& state,
                   const CIntRect* localClip, const CIntRect* destClip, int mode, bool smooth, const CImage& imageB,
                   CIntPoint offsetB, int kind, double progress);

// The picture's (0, 0, width, height) mixed toward the colour, whose alpha
// scales the opacity in between the ends. `point` is accepted and unused.
void DrawFadeColor(CImage& dest, uint32_t colour, const CDrawState& state, int32_t width, int32_t height,
                   const CImage& image, CIntPoint point, double progress, int kind, const CIntRect* destClip, int mode);

// Rule transitions: a rule picture's blue byte decides where the change
// happens first; `vague` (1..255) is the width of the soft band in rule
// values, `invert` turns the rule over.
//
// The picture goes away through the rule (whole at 0, gone at 1).
void DrawRuleFade(CImage& dest, const CImage& image, const CIntRect* sourceRect, const CDrawState& state,
                  const CIntRect* localClip, const CIntRect* destClip, int mode, bool smooth, const CImage& rule,
                  CIntPoint ruleOffset, int32_t vague, bool invert, int kind, double progress);
// A fill of (0, 0, width, height) goes away through the rule picture, which
// is drawn in its place; `point` is accepted and unused.
void DrawRuleFadeColor(CImage& dest, uint32_t colour, const CDrawState& state, int32_t width, int32_t height,
                       const CImage& rule, CIntPoint point, int32_t vague, double progress, int kind,
                       const CIntRect* destClip, int mode);
// A gives way to B through the rule.
void DrawRuleCrossFade(CImage& dest, const CImage& imageA, const CIntRect* sourceRectA, const CDrawState& state,
                       const CIntRect* localClip, const CIntRect* destClip, int mode, bool smooth,
                       const CImage& imageB, CIntPoint offsetB, const CImage& rule, CIntPoint ruleOffset,
                       int32_t vague, bool invert, int kind, double progress);
