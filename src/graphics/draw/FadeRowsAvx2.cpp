/*
 * Instantiates the shared row templates over the AVX2 lanes and hands out each row as a function
 * pointer for the choosers in FadeLoops.cpp.
 */
#include "graphics/draw/FadeRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include "graphics/draw/FadeRowsSimd.h"
#include "graphics/pixel/PixelLanes.h"

using Rows = CFadeRows<PixelsAvx2>;

// No processor check happens here, so the vector level must be compared before the row is run.
CrossFadeRowFn GetCrossFadeRowAvx2() { return &Rows::CrossFade; }
CrossFadeOpacityRowFn GetCrossFadeOpacityRowAvx2() { return &Rows::CrossFadeOpacity; }
RuleMixRowFn GetRuleMixRowAvx2() { return &Rows::RuleMix; }
RuleBlendRowFn GetRuleBlendRowAvx2() { return &Rows::RuleBlend; }
WeightBlendRowFn GetWeightBlendRowAvx2() { return &Rows::WeightBlend; }
MixThreeRowFn GetMixThreeRowAvx2() { return &Rows::MixThree; }
#else
// Null sends a chooser on to the SSE2 getter, then to the plain row.
CrossFadeRowFn GetCrossFadeRowAvx2() { return nullptr; }
CrossFadeOpacityRowFn GetCrossFadeOpacityRowAvx2() { return nullptr; }
RuleMixRowFn GetRuleMixRowAvx2() { return nullptr; }
RuleBlendRowFn GetRuleBlendRowAvx2() { return nullptr; }
WeightBlendRowFn GetWeightBlendRowAvx2() { return nullptr; }
MixThreeRowFn GetMixThreeRowAvx2() { return nullptr; }
#endif
