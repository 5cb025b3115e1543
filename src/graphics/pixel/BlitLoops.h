/*
 * Declares the free functions that draw one surface onto another, where the choice of function
 * fixes blend, geometry and weighting, and the arguments carry the rest. Nothing is returned, so a
 * caller can't tell a draw that was clipped away entirely from one that wrote pixels. The set is
 * not a full grid: Half exists for unscaled draws only, and the bilinear loops exist only for the
 * composition family and for Add. Argument order changes with the geometry while the types stay
 * much alike, so moving a call from one geometry to another means rereading the signature.
 */
#pragma once

// The specialised blit loops: one per family (blend mode or composition),
// geometry and weighting. Names: Blit, the family word, the geometry word
// (none for unscaled, Scaled, Poly; Smooth for bilinear), the weighting
// (none for opaque, Fade, Half, Alpha, AlphaFade).
//
// Arguments by geometry:
//   unscaled: source, source rectangle or null, destination, x, y, clip
//   scaled:   destination rectangle (doubles) or null, source rectangle or
//             null, destination, source, clip
//   bilinear scaled: destination, destination rectangle or null, source,
//             source rectangle or null, clip
//   polygon:  the polygon-mapped request
// The Fade and AlphaFade loops take the opacity 1..254 last. Each loop
// clips first and touches nothing when nothing is left; it runs the plain,
// MMX or SSE arithmetic as the pixel switches select among its paths.

#include "graphics/pixel/PixelTypes.h"

#include <cstdint>

void BlitCopy(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x, int32_t y,
              const IntRect* clip);
// Opacity is unsigned, so a negative int does not arrive as a small value: -1 becomes 4294967295,
// far outside the range. Full opacity, 255, is outside the range as well and belongs to BlitCopy.
void BlitCopyFade(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                  int32_t y, const IntRect* clip, uint32_t opacity);
// Half has no opacity argument because the weight is fixed by the choice of function. A caller
// that varies the strength needs the Fade loop instead.
void BlitCopyHalf(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                  int32_t y, const IntRect* clip);
// Has the same parameter list as BlitCopy, so one can replace the other in a call or a function
// pointer without a compile error; only the weighting of the pixels differs.
void BlitCopyAlpha(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                   int32_t y, const IntRect* clip);
// Two weights meet here, the alpha of each source pixel and the opacity of the whole draw. The
// opacity is no substitute for the per-pixel alpha, so a source without useful alpha belongs with
// BlitCopyFade.
void BlitCopyAlphaFade(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                       int32_t y, const IntRect* clip, uint32_t opacity);
// The surfaces come as destination, then source, the reverse of the unscaled loops. Both have the
// same type, so a swapped pair compiles and draws the wrong way round.
void BlitCopyScaled(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                    const PixelSurface& source, const IntRect* clip);
// sourceRect and clip are both IntRect pointers and can be exchanged unnoticed: the second
// argument selects what is read, the last rectangle limits what is written. destRect has its own
// type, so a mix-up with it is caught unless the argument is null.
void BlitCopyScaledFade(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                        const PixelSurface& source, const IntRect* clip, uint32_t opacity);
// The destination rectangle is in doubles, so an edge such as 10.5 reaches the loop intact, where
// the unscaled loops would have received 10.
void BlitCopyScaledAlpha(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                         const PixelSurface& source, const IntRect* clip);
// The opacity follows the clip, as in the unscaled Fade loops, so adding a fade to a scaled call
// appends one argument and leaves the others in place.
void BlitCopyScaledAlphaFade(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                             const PixelSurface& source, const IntRect* clip, uint32_t opacity);
// No surface, rectangle or clip stands beside the request, so whatever the loop needs of them has
// to be set in it before the call. It is passed as const, which lets one request serve several
// calls.
void BlitCopyPoly(const PolyRequest& request);
// The opacity is kept out of the request, so the same polygon can be drawn again at another
// strength without rebuilding it.
void BlitCopyPolyFade(const PolyRequest& request, uint32_t opacity);
// Alpha weighting is chosen by the function and not by an argument, so a caller must decide before
// the call whether the source alpha counts.
void BlitCopyPolyAlpha(const PolyRequest& request);
void BlitCopyPolyAlphaFade(const PolyRequest& request, uint32_t opacity);
// The composition family has no family word in its names, and it spells out Opaque where the
// others leave the weighting blank. Its plain member therefore is BlitOpaque, with the parameters
// of BlitCopy; the two are different families and not two names for one loop.
void BlitOpaque(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                int32_t y, const IntRect* clip);
// Pairs with BlitOpaque as BlitCopyFade does with BlitCopy: the word Opaque speaks of the source
// alpha, while the opacity still weakens the whole draw.
void BlitOpaqueFade(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                    int32_t y, const IntRect* clip, uint32_t opacity);
// With source alpha the word Opaque drops out and nothing takes the place of the family word.
// BlitAlpha is thus the composition counterpart of BlitCopyAlpha, and the two are interchangeable
// as far as the compiler can see.
void BlitAlpha(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x, int32_t y,
               const IntRect* clip);
// Shares its type with BlitCopyAlphaFade and the AlphaFade loops of the blend modes, so a table of
// pointers can hold them all, but a wrong entry in it raises no error.
void BlitAlphaFade(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                   int32_t y, const IntRect* clip, uint32_t opacity);
// The weighting comes after the geometry, hence BlitScaledOpaque and not BlitOpaqueScaled. A name
// built from parts has to keep that order.
void BlitScaledOpaque(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                      const PixelSurface& source, const IntRect* clip);
// Needs three things moved when a call comes from BlitOpaqueFade: x and y give way to a leading
// rectangle, the surfaces change places, and the opacity stays last.
void BlitScaledOpaqueFade(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                          const PixelSurface& source, const IntRect* clip, uint32_t opacity);
// A null destRect and a null sourceRect are both allowed, so a call with two nulls in front
// compiles even if the caller had them in the wrong order.
void BlitScaledAlpha(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                     const PixelSurface& source, const IntRect* clip);
void BlitScaledAlphaFade(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                         const PixelSurface& source, const IntRect* clip, uint32_t opacity);
// Polygon loops have one parameter shape in every family, so changing the blend mode of a polygon
// draw changes only the function name.
void BlitPolyOpaque(const PolyRequest& request);
void BlitPolyOpaqueFade(const PolyRequest& request, uint32_t opacity);
// Takes the same request as BlitPolyOpaque; a request prepared for one can be handed to the other
// when only the use of the source alpha changes.
void BlitPolyAlpha(const PolyRequest& request);
void BlitPolyAlphaFade(const PolyRequest& request, uint32_t opacity);
// The bilinear loops order their arguments differently again: each surface stands directly before
// its own rectangle, destination first. A call written for BlitScaledOpaque does not compile here,
// since that one begins with a pointer and this one with a reference.
void BlitScaledSmooth(const PixelSurface& dest, const DoubleRect* destRect, const PixelSurface& source,
                      const IntRect* sourceRect, const IntRect* clip);
// The two rectangles differ in type, which exposes an exchange of the destination pair with the
// source pair. With null for both rectangles that protection is gone and the exchange compiles.
void BlitScaledSmoothFade(const PixelSurface& dest, const DoubleRect* destRect, const PixelSurface& source,
                          const IntRect* sourceRect, const IntRect* clip, uint32_t opacity);
// Both clip and sourceRect are integer rectangles even here; only the destination rectangle can
// express a fraction of a pixel.
void BlitScaledSmoothAlpha(const PixelSurface& dest, const DoubleRect* destRect, const PixelSurface& source,
                           const IntRect* sourceRect, const IntRect* clip);
void BlitScaledSmoothAlphaFade(const PixelSurface& dest, const DoubleRect* destRect, const PixelSurface& source,
                               const IntRect* sourceRect, const IntRect* clip, uint32_t opacity);
// The request type is that of the other polygon loops, so bilinear sampling is asked for by
// calling this function and needs no other kind of request.
void BlitPolySmooth(const PolyRequest& request);
void BlitPolySmoothFade(const PolyRequest& request, uint32_t opacity);
// Between them, the four PolySmooth loops cover the same weightings as the four scaled bilinear
// ones, so a caller can choose the weighting first and the geometry afterwards.
void BlitPolySmoothAlpha(const PolyRequest& request);
void BlitPolySmoothAlphaFade(const PolyRequest& request, uint32_t opacity);
// Add is the one blend mode that has bilinear loops too; they are declared further down, after the
// Sub family.
void BlitAdd(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x, int32_t y,
             const IntRect* clip);
void BlitAddFade(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                 int32_t y, const IntRect* clip, uint32_t opacity);
// Add, like Copy, has five weightings unscaled but four when scaled or polygon-mapped, because
// Half stops at this geometry. Code that scales a half-strength draw has to change to a Fade loop
// with an opacity.
void BlitAddHalf(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                 int32_t y, const IntRect* clip);
void BlitAddAlpha(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                  int32_t y, const IntRect* clip);
void BlitAddAlphaFade(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                      int32_t y, const IntRect* clip, uint32_t opacity);
// Same parameters as BlitCopyScaled, with the destination surface before the source, so a switch
// of blend mode leaves the arguments untouched.
void BlitAddScaled(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                   const PixelSurface& source, const IntRect* clip);
void BlitAddScaledFade(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                       const PixelSurface& source, const IntRect* clip, uint32_t opacity);
// Source alpha weighs the blend per pixel here, while BlitAddScaled has no such weight; the
// signatures are equal and do not show the difference.
void BlitAddScaledAlpha(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                        const PixelSurface& source, const IntRect* clip);
void BlitAddScaledAlphaFade(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                            const PixelSurface& source, const IntRect* clip, uint32_t opacity);
// The polygon loops of Add that end in Poly, with or without a weighting, have their bilinear
// partners under PolySmooth.
void BlitAddPoly(const PolyRequest& request);
void BlitAddPolyFade(const PolyRequest& request, uint32_t opacity);
void BlitAddPolyAlpha(const PolyRequest& request);
void BlitAddPolyAlphaFade(const PolyRequest& request, uint32_t opacity);
// Sub mirrors Add in the unscaled, Scaled and Poly loops but has no Smooth ones. A caller that
// offers smoothing for each blend mode must fall back to BlitSubScaled or BlitSubPoly here.
void BlitSub(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x, int32_t y,
             const IntRect* clip);
void BlitSubFade(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                 int32_t y, const IntRect* clip, uint32_t opacity);
// The position and clip work as in BlitSub; since the weight is built in, this loop fits the
// pointer type of the loops without opacity and not that of the Fade loops.
void BlitSubHalf(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                 int32_t y, const IntRect* clip);
void BlitSubAlpha(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                  int32_t y, const IntRect* clip);
void BlitSubAlphaFade(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                      int32_t y, const IntRect* clip, uint32_t opacity);
// Whatever smoothing the caller wants, this is the only scaled opaque loop of the family.
void BlitSubScaled(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                   const PixelSurface& source, const IntRect* clip);
void BlitSubScaledFade(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                       const PixelSurface& source, const IntRect* clip, uint32_t opacity);
void BlitSubScaledAlpha(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                        const PixelSurface& source, const IntRect* clip);
void BlitSubScaledAlphaFade(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                            const PixelSurface& source, const IntRect* clip, uint32_t opacity);
// Takes no opacity, so it cannot share a pointer type with BlitSubPolyFade; tables of polygon
// loops need one column type with and one without it.
void BlitSubPoly(const PolyRequest& request);
void BlitSubPolyFade(const PolyRequest& request, uint32_t opacity);
void BlitSubPolyAlpha(const PolyRequest& request);
void BlitSubPolyAlphaFade(const PolyRequest& request, uint32_t opacity);
// Follows the order of BlitScaledSmooth and not that of BlitAddScaled. Turning smoothing on for an
// additive draw therefore means rearranging the arguments as well as changing the name.
void BlitAddScaledSmooth(const PixelSurface& dest, const DoubleRect* destRect, const PixelSurface& source,
                         const IntRect* sourceRect, const IntRect* clip);
void BlitAddScaledSmoothFade(const PixelSurface& dest, const DoubleRect* destRect, const PixelSurface& source,
                             const IntRect* sourceRect, const IntRect* clip, uint32_t opacity);
// Source alpha and bilinear sampling are combined in one loop, so no separate smoothing pass over
// the source is called for.
void BlitAddScaledSmoothAlpha(const PixelSurface& dest, const DoubleRect* destRect, const PixelSurface& source,
                              const IntRect* sourceRect, const IntRect* clip);
void BlitAddScaledSmoothAlphaFade(const PixelSurface& dest, const DoubleRect* destRect, const PixelSurface& source,
                                  const IntRect* sourceRect, const IntRect* clip, uint32_t opacity);
// A polygon draw, unlike a scaled one, keeps its argument list when smoothing is turned on:
// BlitAddPoly and this loop take the same request.
void BlitAddPolySmooth(const PolyRequest& request);
void BlitAddPolySmoothFade(const PolyRequest& request, uint32_t opacity);
void BlitAddPolySmoothAlpha(const PolyRequest& request);
void BlitAddPolySmoothAlphaFade(const PolyRequest& request, uint32_t opacity);
// From here on the blend modes have no bilinear loops, only unscaled, Scaled and Poly.
void BlitMultiply(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                  int32_t y, const IntRect* clip);
void BlitMultiplyFade(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                      int32_t y, const IntRect* clip, uint32_t opacity);
// Multiply, Screen and Overlay each have a Half loop; HardLight, Darken and Lighten do not, so a
// selection by blend mode must not assume one.
void BlitMultiplyHalf(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                      int32_t y, const IntRect* clip);
void BlitMultiplyAlpha(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                       int32_t y, const IntRect* clip);
void BlitMultiplyAlphaFade(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest,
                           int32_t x, int32_t y, const IntRect* clip, uint32_t opacity);
// destRect may be null, but x and y do not exist in this geometry; a draw at a chosen place needs
// a rectangle that also gives the size.
void BlitMultiplyScaled(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                        const PixelSurface& source, const IntRect* clip);
void BlitMultiplyScaledFade(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                            const PixelSurface& source, const IntRect* clip, uint32_t opacity);
void BlitMultiplyScaledAlpha(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                             const PixelSurface& source, const IntRect* clip);
void BlitMultiplyScaledAlphaFade(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                                 const PixelSurface& source, const IntRect* clip, uint32_t opacity);
// The clip is not an argument here as it is in BlitMultiplyScaled, so a caller can't narrow the
// area without going through the request.
void BlitMultiplyPoly(const PolyRequest& request);
void BlitMultiplyPolyFade(const PolyRequest& request, uint32_t opacity);
void BlitMultiplyPolyAlpha(const PolyRequest& request);
void BlitMultiplyPolyAlphaFade(const PolyRequest& request, uint32_t opacity);
// Parameter for parameter the same as BlitMultiply, which makes the blend mode a matter of which
// pointer is called.
void BlitScreen(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                int32_t y, const IntRect* clip);
void BlitScreenFade(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                    int32_t y, const IntRect* clip, uint32_t opacity);
// Fits the slot of BlitMultiplyHalf in a table by blend mode.
void BlitScreenHalf(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                    int32_t y, const IntRect* clip);
void BlitScreenAlpha(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                     int32_t y, const IntRect* clip);
void BlitScreenAlphaFade(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                         int32_t y, const IntRect* clip, uint32_t opacity);
// Source and destination change places against BlitScreen, as they do between the two geometries
// in the other families.
void BlitScreenScaled(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                      const PixelSurface& source, const IntRect* clip);
void BlitScreenScaledFade(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                          const PixelSurface& source, const IntRect* clip, uint32_t opacity);
void BlitScreenScaledAlpha(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                           const PixelSurface& source, const IntRect* clip);
void BlitScreenScaledAlphaFade(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                               const PixelSurface& source, const IntRect* clip, uint32_t opacity);
void BlitScreenPoly(const PolyRequest& request);
void BlitScreenPolyFade(const PolyRequest& request, uint32_t opacity);
void BlitScreenPolyAlpha(const PolyRequest& request);
void BlitScreenPolyAlphaFade(const PolyRequest& request, uint32_t opacity);
// The last family in this list that has a Half loop.
void BlitOverlay(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                 int32_t y, const IntRect* clip);
void BlitOverlayFade(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                     int32_t y, const IntRect* clip, uint32_t opacity);
void BlitOverlayHalf(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                     int32_t y, const IntRect* clip);
void BlitOverlayAlpha(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                      int32_t y, const IntRect* clip);
void BlitOverlayAlphaFade(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                          int32_t y, const IntRect* clip, uint32_t opacity);
// Of the two integer rectangles, the one before the surfaces belongs to the source and the one
// after them to the clip.
void BlitOverlayScaled(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                       const PixelSurface& source, const IntRect* clip);
void BlitOverlayScaledFade(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                           const PixelSurface& source, const IntRect* clip, uint32_t opacity);
void BlitOverlayScaledAlpha(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                            const PixelSurface& source, const IntRect* clip);
void BlitOverlayScaledAlphaFade(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                                const PixelSurface& source, const IntRect* clip, uint32_t opacity);
void BlitOverlayPoly(const PolyRequest& request);
void BlitOverlayPolyFade(const PolyRequest& request, uint32_t opacity);
void BlitOverlayPolyAlpha(const PolyRequest& request);
void BlitOverlayPolyAlphaFade(const PolyRequest& request, uint32_t opacity);
// HardLight has no Half loop. The nearest replacement is BlitHardLightFade with an opacity in the
// middle of the range, which takes one argument more.
void BlitHardLight(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                   int32_t y, const IntRect* clip);
void BlitHardLightFade(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                       int32_t y, const IntRect* clip, uint32_t opacity);
void BlitHardLightAlpha(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                        int32_t y, const IntRect* clip);
void BlitHardLightAlphaFade(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest,
                            int32_t x, int32_t y, const IntRect* clip, uint32_t opacity);
void BlitHardLightScaled(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                         const PixelSurface& source, const IntRect* clip);
void BlitHardLightScaledFade(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                             const PixelSurface& source, const IntRect* clip, uint32_t opacity);
void BlitHardLightScaledAlpha(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                              const PixelSurface& source, const IntRect* clip);
void BlitHardLightScaledAlphaFade(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                                  const PixelSurface& source, const IntRect* clip, uint32_t opacity);
void BlitHardLightPoly(const PolyRequest& request);
void BlitHardLightPolyFade(const PolyRequest& request, uint32_t opacity);
void BlitHardLightPolyAlpha(const PolyRequest& request);
void BlitHardLightPolyAlphaFade(const PolyRequest& request, uint32_t opacity);
// Darken has the same twelve loops as HardLight: four weightings in each of three geometries.
void BlitDarken(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                int32_t y, const IntRect* clip);
void BlitDarkenFade(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                    int32_t y, const IntRect* clip, uint32_t opacity);
void BlitDarkenAlpha(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                     int32_t y, const IntRect* clip);
void BlitDarkenAlphaFade(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                         int32_t y, const IntRect* clip, uint32_t opacity);
void BlitDarkenScaled(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                      const PixelSurface& source, const IntRect* clip);
void BlitDarkenScaledFade(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                          const PixelSurface& source, const IntRect* clip, uint32_t opacity);
void BlitDarkenScaledAlpha(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                           const PixelSurface& source, const IntRect* clip);
void BlitDarkenScaledAlphaFade(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                               const PixelSurface& source, const IntRect* clip, uint32_t opacity);
void BlitDarkenPoly(const PolyRequest& request);
void BlitDarkenPolyFade(const PolyRequest& request, uint32_t opacity);
void BlitDarkenPolyAlpha(const PolyRequest& request);
void BlitDarkenPolyAlphaFade(const PolyRequest& request, uint32_t opacity);
// Lighten matches Darken loop for loop, so code that handles one can handle the other by changing
// the function alone.
void BlitLighten(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                 int32_t y, const IntRect* clip);
void BlitLightenFade(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                     int32_t y, const IntRect* clip, uint32_t opacity);
void BlitLightenAlpha(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                      int32_t y, const IntRect* clip);
void BlitLightenAlphaFade(const PixelSurface& source, const IntRect* sourceRect, const PixelSurface& dest, int32_t x,
                          int32_t y, const IntRect* clip, uint32_t opacity);
void BlitLightenScaled(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                       const PixelSurface& source, const IntRect* clip);
void BlitLightenScaledFade(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                           const PixelSurface& source, const IntRect* clip, uint32_t opacity);
void BlitLightenScaledAlpha(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                            const PixelSurface& source, const IntRect* clip);
void BlitLightenScaledAlphaFade(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                                const PixelSurface& source, const IntRect* clip, uint32_t opacity);
void BlitLightenPoly(const PolyRequest& request);
void BlitLightenPolyFade(const PolyRequest& request, uint32_t opacity);
void BlitLightenPolyAlpha(const PolyRequest& request);
void BlitLightenPolyAlphaFade(const PolyRequest& request, uint32_t opacity);

// Tinted polygon copies of the 3-D renderer: each colour byte of the
// sample is multiplied by the tint's ((s * c) >> 8); the tint's alpha is 255.
void BlitCopyPolyTint(const PolyRequest& request, uint32_t tint);
// The tint is a packed colour, not an opacity, yet both are uint32_t and BlitCopyPolyAlphaFade has
// the same type. An opacity of 128 passed here would be 0x00000080, with three bytes zero and no
// alpha of 255. A tint byte of 128 turns a sample of 200 into 100, and 255 is not quite neutral:
// 200 * 255 >> 8 is 199.
void BlitCopyPolyTintAlpha(const PolyRequest& request, uint32_t tint);
