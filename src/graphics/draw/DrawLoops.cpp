/*
 * Maps a blend family to its concrete pixel loops and calls the right one. A caller turns a mode
 * into a family with FastFamilyOf, fetches that family's table line, and passes the part for its
 * geometry to the matching Run function together with the prepared set-up. The Run functions
 * choose by source alpha and opacity through RunWeighted, apart from a shortcut for half opacity,
 * and Run then records the loop's name and calls it. The tables are constant; the recorded name is
 * the one piece of state changed outside the destination pixels.
 */
#include "graphics/draw/DrawLoops.h"

#include "graphics/pixel/BlitLoops.h"

#include <iterator>

namespace {
// One line per DrawFamily, in its order.
const FamilyLoops kFamilies[] = {
    // Normal
    {{{&BlitCopy, "BlitCopy"}, {&BlitCopyFade, "BlitCopyFade"}, {&BlitCopyHalf, "BlitCopyHalf"}, {&BlitCopyAlpha, "BlitCopyAlpha"}, {&BlitCopyAlphaFade, "BlitCopyAlphaFade"}},
     {{&BlitCopyScaled, "BlitCopyScaled"}, {&BlitCopyScaledFade, "BlitCopyScaledFade"}, {&BlitCopyScaledAlpha, "BlitCopyScaledAlpha"}, {&BlitCopyScaledAlphaFade, "BlitCopyScaledAlphaFade"}},
     {{&BlitCopyPoly, "BlitCopyPoly"}, {&BlitCopyPolyFade, "BlitCopyPolyFade"}, {&BlitCopyPolyAlpha, "BlitCopyPolyAlpha"}, {&BlitCopyPolyAlphaFade, "BlitCopyPolyAlphaFade"}}},
    // Add
    {{{&BlitAdd, "BlitAdd"}, {&BlitAddFade, "BlitAddFade"}, {&BlitAddHalf, "BlitAddHalf"}, {&BlitAddAlpha, "BlitAddAlpha"}, {&BlitAddAlphaFade, "BlitAddAlphaFade"}},
     {{&BlitAddScaled, "BlitAddScaled"}, {&BlitAddScaledFade, "BlitAddScaledFade"}, {&BlitAddScaledAlpha, "BlitAddScaledAlpha"}, {&BlitAddScaledAlphaFade, "BlitAddScaledAlphaFade"}},
     {{&BlitAddPoly, "BlitAddPoly"}, {&BlitAddPolyFade, "BlitAddPolyFade"}, {&BlitAddPolyAlpha, "BlitAddPolyAlpha"}, {&BlitAddPolyAlphaFade, "BlitAddPolyAlphaFade"}}},
    // Sub
    {{{&BlitSub, "BlitSub"}, {&BlitSubFade, "BlitSubFade"}, {&BlitSubHalf, "BlitSubHalf"}, {&BlitSubAlpha, "BlitSubAlpha"}, {&BlitSubAlphaFade, "BlitSubAlphaFade"}},
     {{&BlitSubScaled, "BlitSubScaled"}, {&BlitSubScaledFade, "BlitSubScaledFade"}, {&BlitSubScaledAlpha, "BlitSubScaledAlpha"}, {&BlitSubScaledAlphaFade, "BlitSubScaledAlphaFade"}},
     {{&BlitSubPoly, "BlitSubPoly"}, {&BlitSubPolyFade, "BlitSubPolyFade"}, {&BlitSubPolyAlpha, "BlitSubPolyAlpha"}, {&BlitSubPolyAlphaFade, "BlitSubPolyAlphaFade"}}},
    // Multiply
    {{{&BlitMultiply, "BlitMultiply"}, {&BlitMultiplyFade, "BlitMultiplyFade"}, {&BlitMultiplyHalf, "BlitMultiplyHalf"}, {&BlitMultiplyAlpha, "BlitMultiplyAlpha"}, {&BlitMultiplyAlphaFade, "BlitMultiplyAlphaFade"}},
     {{&BlitMultiplyScaled, "BlitMultiplyScaled"}, {&BlitMultiplyScaledFade, "BlitMultiplyScaledFade"}, {&BlitMultiplyScaledAlpha, "BlitMultiplyScaledAlpha"}, {&BlitMultiplyScaledAlphaFade, "BlitMultiplyScaledAlphaFade"}},
     {{&BlitMultiplyPoly, "BlitMultiplyPoly"}, {&BlitMultiplyPolyFade, "BlitMultiplyPolyFade"}, {&BlitMultiplyPolyAlpha, "BlitMultiplyPolyAlpha"}, {&BlitMultiplyPolyAlphaFade, "BlitMultiplyPolyAlphaFade"}}},
    // Screen
    {{{&BlitScreen, "BlitScreen"}, {&BlitScreenFade, "BlitScreenFade"}, {&BlitScreenHalf, "BlitScreenHalf"}, {&BlitScreenAlpha, "BlitScreenAlpha"}, {&BlitScreenAlphaFade, "BlitScreenAlphaFade"}},
     {{&BlitScreenScaled, "BlitScreenScaled"}, {&BlitScreenScaledFade, "BlitScreenScaledFade"}, {&BlitScreenScaledAlpha, "BlitScreenScaledAlpha"}, {&BlitScreenScaledAlphaFade, "BlitScreenScaledAlphaFade"}},
     {{&BlitScreenPoly, "BlitScreenPoly"}, {&BlitScreenPolyFade, "BlitScreenPolyFade"}, {&BlitScreenPolyAlpha, "BlitScreenPolyAlpha"}, {&BlitScreenPolyAlphaFade, "BlitScreenPolyAlphaFade"}}},
    // Overlay
    {{{&BlitOverlay, "BlitOverlay"}, {&BlitOverlayFade, "BlitOverlayFade"}, {&BlitOverlayHalf, "BlitOverlayHalf"}, {&BlitOverlayAlpha, "BlitOverlayAlpha"}, {&BlitOverlayAlphaFade, "BlitOverlayAlphaFade"}},
     {{&BlitOverlayScaled, "BlitOverlayScaled"}, {&BlitOverlayScaledFade, "BlitOverlayScaledFade"}, {&BlitOverlayScaledAlpha, "BlitOverlayScaledAlpha"}, {&BlitOverlayScaledAlphaFade, "BlitOverlayScaledAlphaFade"}},
     {{&BlitOverlayPoly, "BlitOverlayPoly"}, {&BlitOverlayPolyFade, "BlitOverlayPolyFade"}, {&BlitOverlayPolyAlpha, "BlitOverlayPolyAlpha"}, {&BlitOverlayPolyAlphaFade, "BlitOverlayPolyAlphaFade"}}},
    // HardLight
    {{{&BlitHardLight, "BlitHardLight"}, {&BlitHardLightFade, "BlitHardLightFade"}, {}, {&BlitHardLightAlpha, "BlitHardLightAlpha"}, {&BlitHardLightAlphaFade, "BlitHardLightAlphaFade"}},
     {{&BlitHardLightScaled, "BlitHardLightScaled"}, {&BlitHardLightScaledFade, "BlitHardLightScaledFade"}, {&BlitHardLightScaledAlpha, "BlitHardLightScaledAlpha"}, {&BlitHardLightScaledAlphaFade, "BlitHardLightScaledAlphaFade"}},
     {{&BlitHardLightPoly, "BlitHardLightPoly"}, {&BlitHardLightPolyFade, "BlitHardLightPolyFade"}, {&BlitHardLightPolyAlpha, "BlitHardLightPolyAlpha"}, {&BlitHardLightPolyAlphaFade, "BlitHardLightPolyAlphaFade"}}},
    // Darken
    {{{&BlitDarken, "BlitDarken"}, {&BlitDarkenFade, "BlitDarkenFade"}, {}, {&BlitDarkenAlpha, "BlitDarkenAlpha"}, {&BlitDarkenAlphaFade, "BlitDarkenAlphaFade"}},
     {{&BlitDarkenScaled, "BlitDarkenScaled"}, {&BlitDarkenScaledFade, "BlitDarkenScaledFade"}, {&BlitDarkenScaledAlpha, "BlitDarkenScaledAlpha"}, {&BlitDarkenScaledAlphaFade, "BlitDarkenScaledAlphaFade"}},
     {{&BlitDarkenPoly, "BlitDarkenPoly"}, {&BlitDarkenPolyFade, "BlitDarkenPolyFade"}, {&BlitDarkenPolyAlpha, "BlitDarkenPolyAlpha"}, {&BlitDarkenPolyAlphaFade, "BlitDarkenPolyAlphaFade"}}},
    // Lighten
    {{{&BlitLighten, "BlitLighten"}, {&BlitLightenFade, "BlitLightenFade"}, {}, {&BlitLightenAlpha, "BlitLightenAlpha"}, {&BlitLightenAlphaFade, "BlitLightenAlphaFade"}},
     {{&BlitLightenScaled, "BlitLightenScaled"}, {&BlitLightenScaledFade, "BlitLightenScaledFade"}, {&BlitLightenScaledAlpha, "BlitLightenScaledAlpha"}, {&BlitLightenScaledAlphaFade, "BlitLightenScaledAlphaFade"}},
     {{&BlitLightenPoly, "BlitLightenPoly"}, {&BlitLightenPolyFade, "BlitLightenPolyFade"}, {&BlitLightenPolyAlpha, "BlitLightenPolyAlpha"}, {&BlitLightenPolyAlphaFade, "BlitLightenPolyAlphaFade"}}},
    // Over
    {{{&BlitOpaque, "BlitOpaque"}, {&BlitOpaqueFade, "BlitOpaqueFade"}, {}, {&BlitAlpha, "BlitAlpha"}, {&BlitAlphaFade, "BlitAlphaFade"}},
     {{&BlitScaledOpaque, "BlitScaledOpaque"}, {&BlitScaledOpaqueFade, "BlitScaledOpaqueFade"}, {&BlitScaledAlpha, "BlitScaledAlpha"}, {&BlitScaledAlphaFade, "BlitScaledAlphaFade"}},
     {{&BlitPolyOpaque, "BlitPolyOpaque"}, {&BlitPolyOpaqueFade, "BlitPolyOpaqueFade"}, {&BlitPolyAlpha, "BlitPolyAlpha"}, {&BlitPolyAlphaFade, "BlitPolyAlphaFade"}}},
};
// The enum value is the index into the table, so a family without a line would read past its end.
// Over is 9, hence ten lines are required, and it must stay the last enumerator for this to hold.
// The assert checks the count but not the order: two swapped lines would still compile and draw
// with each other's loops.
static_assert(std::size(kFamilies) == static_cast<size_t>(DrawFamily::Over) + 1);

// One line per SmoothFamily; whole positions use the family's exact loops.
const SmoothLoops kSmooth[] = {
    // Normal
    {{{&BlitCopy, "BlitCopy"}, {&BlitCopyFade, "BlitCopyFade"}, {}, {&BlitCopyAlpha, "BlitCopyAlpha"}, {&BlitCopyAlphaFade, "BlitCopyAlphaFade"}},
     {{&BlitScaledSmooth, "BlitScaledSmooth"}, {&BlitScaledSmoothFade, "BlitScaledSmoothFade"}, {&BlitScaledSmoothAlpha, "BlitScaledSmoothAlpha"}, {&BlitScaledSmoothAlphaFade, "BlitScaledSmoothAlphaFade"}},
     {{&BlitPolySmooth, "BlitPolySmooth"}, {&BlitPolySmoothFade, "BlitPolySmoothFade"}, {&BlitPolySmoothAlpha, "BlitPolySmoothAlpha"}, {&BlitPolySmoothAlphaFade, "BlitPolySmoothAlphaFade"}}},
    // Add
    {{{&BlitAdd, "BlitAdd"}, {&BlitAddFade, "BlitAddFade"}, {}, {&BlitAddAlpha, "BlitAddAlpha"}, {&BlitAddAlphaFade, "BlitAddAlphaFade"}},
     {{&BlitAddScaledSmooth, "BlitAddScaledSmooth"}, {&BlitAddScaledSmoothFade, "BlitAddScaledSmoothFade"}, {&BlitAddScaledSmoothAlpha, "BlitAddScaledSmoothAlpha"}, {&BlitAddScaledSmoothAlphaFade, "BlitAddScaledSmoothAlphaFade"}},
     {{&BlitAddPolySmooth, "BlitAddPolySmooth"}, {&BlitAddPolySmoothFade, "BlitAddPolySmoothFade"}, {&BlitAddPolySmoothAlpha, "BlitAddPolySmoothAlpha"}, {&BlitAddPolySmoothAlphaFade, "BlitAddPolySmoothAlphaFade"}}},
};
// Same guard for the smooth table: Add is 1, so two lines. Again the order is left to whoever
// edits the table.
static_assert(std::size(kSmooth) == static_cast<size_t>(SmoothFamily::Add) + 1);

// Calls through the pointer without a null test. In the tables the half slot is the one that may
// be empty, and RunUnscaledLoop checks it before coming here; every other slot has to be filled.
template <class F, class... Args>
void Run(const CNamedLoop<F>& loop, Args&&... args) {
    // Set before the call, so the name already identifies the loop while it is running.
    SetLastDrawLoop(loop.name);
    loop.fn(args...);
}

// Takes two callables because a fade loop has an extra weight parameter, which makes its function
// type different from that of a full loop. Loops can be any structure with members full, fade,
// alpha and alphaFade, which is how UnscaledLoops fits without being a WeightedLoops. The
// parameter alpha is the opacity weight, while loops.alpha is the loop for sources with
// significant alpha.
template <class Loops, class Call, class CallFade>
void RunWeighted(const Loops& loops, bool sourceAlpha, uint32_t alpha, Call call, CallFade callFade) {
    // From 255 up the weight is dropped and the plain loop runs; below that the fade loop receives
    // it. An opaque source at 200 takes fade, one with alpha at 200 takes alphaFade, and one with
    // alpha at 255 takes alpha.
    if (sourceAlpha)
        alpha >= 255 ? call(loops.alpha) : callFade(loops.alphaFade);
    else
        alpha >= 255 ? call(loops.full) : callFade(loops.fade);
}
} // namespace

// There is no range check, so family must be one of the declared enumerators. The reference is to
// a static table and stays valid after the call.
const FamilyLoops& GetFamilyLoops(DrawFamily family) { return kFamilies[static_cast<int>(family)]; }
// Indexed by SmoothFamily, whose values do not match DrawFamily beyond Normal and Add.
const SmoothLoops& GetSmoothLoops(SmoothFamily family) { return kSmooth[static_cast<int>(family)]; }

// On false the output is left untouched, so a caller must not read family unless it has set it
// itself.
bool FastFamilyOf(int mode, DrawFamily& family) {
    // Mode numbers are not enum values and cannot simply be cast: mode 8 is HardLight, which is 6
    // in the enum, and mode 18 is Darken, which is 7. Over has no mode here because DrawImage
    // selects it by kind.
    switch (mode) {
    case 1: family = DrawFamily::Normal; return true;
    case 2: family = DrawFamily::Add; return true;
    case 3: family = DrawFamily::Sub; return true;
    case 4: family = DrawFamily::Multiply; return true;
    case 5: family = DrawFamily::Screen; return true;
    case 6: family = DrawFamily::Overlay; return true;
    case 8: family = DrawFamily::HardLight; return true;
    case 18: family = DrawFamily::Darken; return true;
    case 19: family = DrawFamily::Lighten; return true;
    default: return false;
    }
}

// Serves both tables: the family dispatcher passes useHalf as true, the smooth one as false.
void RunUnscaledLoop(const UnscaledLoops& loops, bool sourceAlpha, bool useHalf, const CUnscaledDraw& u,
                     const PixelSurface& dest, const PixelSurface& source) {
    // Needs exactly 128; 127 and 129 use the fade loop. HardLight, Darken, Lighten and Over have
    // an empty half slot, so their null pointer fails the last test and an opaque draw at 128 goes
    // on to fade with weight 128.
    if (!sourceAlpha && useHalf && u.alpha == 128 && loops.half.fn) {
        // The half loop has its weight built in and therefore gets no alpha argument.
        Run(loops.half, source, &u.sourceRect, dest, u.x, u.y, &u.clip);
        return;
    }
    // The lambdas are generic because the plain and fade entries are different CNamedLoop types.
    // Capturing by reference is fine, as RunWeighted calls them before it returns. This signature
    // puts source before dest, and both are PixelSurface, so a swap would compile and blend in the
    // wrong direction.
    RunWeighted(
        loops, sourceAlpha, u.alpha, [&](const auto& l) { Run(l, source, &u.sourceRect, dest, u.x, u.y, &u.clip); },
        [&](const auto& l) { Run(l, source, &u.sourceRect, dest, u.x, u.y, &u.clip, u.alpha); });
}

// There is no half loop for scaled draws, so an opaque source at alpha 128 goes through fade here.
void RunScaledLoop(const ScaledLoops& loops, bool sourceAlpha, const CScaledDraw& s, const PixelSurface& dest,
                   const PixelSurface& source) {
    // In this signature the two rectangles lead and dest comes before source, the reverse of the
    // unscaled loops. The compiler cannot catch the surfaces being exchanged.
    RunWeighted(
        loops, sourceAlpha, s.alpha, [&](const auto& l) { Run(l, &s.destRect, &s.sourceRect, dest, source, &s.clip); },
        [&](const auto& l) { Run(l, &s.destRect, &s.sourceRect, dest, source, &s.clip, s.alpha); });
}

// Separate from RunScaledLoop because the smooth loops order their parameters differently,
// although the set-up structure is the same.
void RunSmoothScaledLoop(const SmoothScaledLoops& loops, bool sourceAlpha, const CScaledDraw& s,
                         const PixelSurface& dest, const PixelSurface& source) {
    // Each surface is followed by its own rectangle, destination first. The source rectangle and
    // the clip are neighbours of the same pointer type, so their order needs care.
    RunWeighted(
        loops, sourceAlpha, s.alpha, [&](const auto& l) { Run(l, dest, &s.destRect, source, &s.sourceRect, &s.clip); },
        [&](const auto& l) { Run(l, dest, &s.destRect, source, &s.sourceRect, &s.clip, s.alpha); });
}

// Shared by the exact and the smooth dispatchers, since both tables store their polygon loops as
// PolyLoops; smoothing depends on which table line is passed in.
void RunPolyLoop(const PolyLoops& loops, bool sourceAlpha, uint32_t alpha, const PolyRequest& request) {
    // Surfaces, corners and clip travel inside the request, while the weight is a separate
    // argument that just the fade loops receive.
    RunWeighted(
        loops, sourceAlpha, alpha, [&](const auto& l) { Run(l, request); },
        [&](const auto& l) { Run(l, request, alpha); });
}
